// The text files of a packet that are not messages: the new-files list (whether it announces
// files, and the window in which the user marks some and saves them as file requests), the
// same file shown as a bulletin, and the file-request file turned into "freq.txt" and back.
// Input: one option byte (packet kind, request limit), then the new-files list, the reply
// packet's request file and a "freq.txt", apart by the file separator. Everything runs on an
// off-screen (scripted) screen with the keys a user presses.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "packets/bulletin.h"
#include "packets/file_requests.h"
#include "packets/qnewfile.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "tui/screen_script.h"

namespace {

// The size of a file in the scratch directory, -1 when it is missing.
long size_of(const std::string& path) {
  const kelpo::Handle h = kelpo::file_open(path.c_str(), kelpo::kOpenRead);
  if (h < 0) return -1;
  const long size = kelpo::file_length(h);
  kelpo::file_close(h);
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const auto parts = fuzz::split_files(data + 1, size - 1, 3);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("newfiles.bw", parts[0]);
  const std::string request = scratch.file("DEMO.req");
  if (!parts[1].empty()) scratch.write("DEMO.req", parts[1]);
  scratch.write("freq.txt", parts[2]);
  const std::string list = scratch.file("newfiles.bw");

  has_new_files(list);
  // Marks on the first lines, on a page further and on the last line, then saved.
  start_scripted_screen(
      "<Space><Down><Space><Down><Space><PgDn><Space><End><Space><Up><Space><Esc>y"
      "<PgDn><End><Esc><Esc><Esc>");
  InfHeader header;
  header.max_file_requests = (options & 4) ? 0 : 10;
  const long before = size_of(request);
  try {
    NewFilesOptions o = new_files_options(header, options & 3, list, request);
    const NewFilesEnd end = show_new_files(o);
    const long after = size_of(request);
    // Requests are whole records, appended to what was there.
    if (end == NewFilesEnd::kRequested) {
      if (after < 0 || after <= std::max(before, 0L) ||
          (after - std::max(before, 0L)) % kRequestRecordSize != 0)
        __builtin_trap();
    } else if (end != NewFilesEnd::kSaveFailed && after != before) {
      __builtin_trap();
    }
    show_bulletin(list);
  } catch (const ScriptEnded&) {
    // A window that wanted more keys than the script holds.
  }

  const std::string text = scratch.file("out.txt");
  if (!request_file_to_text(request, text)) __builtin_trap();
  const std::string again = scratch.file("AGAIN.req");
  if (!text_to_request_file(scratch.file("freq.txt"), again)) __builtin_trap();
  if (size_of(again) % kRequestRecordSize != 0) __builtin_trap();
  scratch.fresh();
  return 0;
}
