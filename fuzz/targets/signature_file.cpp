// The signature file: its blocks found as appending a signature does, each block's text
// expanded, and a block chosen on an off-screen (scripted) screen and written to a message.
// Input: one option byte, then the signature file.
//
// Every block's text stays within the length a signature may have.
// Option bits: 0 QWK.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "tui/screen_script.h"
#include "writer/macro_context.h"
#include "writer/signatures.h"

namespace {

constexpr int kBlocksRead = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("signature.txt", {reinterpret_cast<const char*>(data) + 1, size - 1});
  const std::string path = scratch.file("signature.txt");
  MacroSettings settings;
  settings.user_name = "Demo User";
  settings.packet_kind = (options & 1) ? kPacketQwk : kPacketBluewave;
  MacroContext macros(settings);

  {
    SignatureList list(macros);
    if (!list.load(path)) __builtin_trap();
    for (int b = 0; b < list.block_count() && b < kBlocksRead; ++b)
      if (static_cast<int>(list.block_text(b).size()) > kSignatureMax) __builtin_trap();
    for (int line = 0; line < list.count() && line < kBlocksRead; ++line) {
      const int b = list.block_of_line(line);
      if (b < 0 || (list.block_count() > 0 && b >= list.block_count())) __builtin_trap();
    }
  }

  // Down a few lines, a page, then Enter on the block there.
  start_scripted_screen("<Down><Down><PgDn><Up><Enter>");
  File message = File::create(scratch.file("message.txt").c_str(), 0);
  if (!message) __builtin_trap();
  try {
    append_signature_block(message.get(), macros, path.c_str());
  } catch (const ScriptEnded&) {
    // A window that wanted more keys than the script holds.
  }
  message.close();
  scratch.fresh();
  return 0;
}
