// The tagline file as the writer uses it: loaded as the run's list, its lines read (manager
// entries recognised, each formatted both ways), a tagline chosen on an off-screen (scripted)
// screen, expanded and appended to a message, and a line of a viewed message captured into the
// file. Input: one option byte, then the tagline file, the message file and the captured line,
// apart by the file separator.
//
// The capture replaces the file whole: its lines are the old ones and then the new one.
// Option bits: 0 QWK; 1 high-bit characters kept; 2 random start.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/scripted_screen.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/settings.h"
#include "tui/screen_script.h"
#include "writer/kept_text_file.h"
#include "writer/macro_context.h"
#include "writer/taglines.h"

namespace {

constexpr int kLinesRead = 300;

std::vector<std::string> lines_of(const std::string& path) {
  std::string bytes;
  if (!kelpo::read_text_file(path, bytes)) __builtin_trap();
  return kelpo::text_file_lines(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const bool qwk = options & 1;
  const auto parts = fuzz::split_files(data + 1, size - 1, 3);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("taglines.txt", parts[0]);
  scratch.write("message.txt", parts[1]);
  const std::string path = scratch.file("taglines.txt");
  config().Tagline_HighBit = (options & 2) ? 1 : 0;
  config().Tagline_Random = (options & 4) ? 1 : 0;

  TaglineList& list = run_taglines();
  list.load(path);
  if (!list.external()) __builtin_trap();
  for (int n = 0; n < list.count() && n < kLinesRead; ++n) {
    const std::string line = list.line_at(n);
    manager_entry(line.c_str());
    for (const bool high_bit : {false, true})
      if (static_cast<int>(format_tagline(line, qwk, high_bit).size()) > kTaglineMax)
        __builtin_trap();
  }

  // A search for "e" and the next hit, a page down, then Enter.
  start_scripted_screen("<Down>Se<Enter>N<PgDn><Up><Enter>");
  MacroSettings settings;
  settings.user_name = "Demo User";
  settings.packet_kind = qwk ? kPacketQwk : kPacketBluewave;
  MacroContext macros(settings);
  macros.set_tagline_source([] { return random_tagline(); });
  try {
    const TaglineChoice choice = choose_tagline(qwk);
    // A manager entry would run its command: the step stops there.
    if (choice.chosen && !choice.manager) {
      std::string line = choice.text;
      if (line.find('@') != std::string::npos) line = macros.expand(line.c_str());
      if (!append_tagline(scratch.file("message.txt"), line)) __builtin_trap();
    }
  } catch (const ScriptEnded&) {
    // A window that wanted more keys than the script holds.
  }

  const std::vector<std::string> before = lines_of(path);
  // A line of the viewer: no line end in it.
  const std::string captured(parts[2].substr(0, parts[2].find_first_of("\r\n")));
  if (capture_tagline(captured.c_str())) {
    std::vector<std::string> after = lines_of(path);
    if (after.size() != before.size() + 1 ||
        !std::equal(before.begin(), before.end(), after.begin()))
      __builtin_trap();
  } else if (lines_of(path) != before) {
    __builtin_trap();
  }
  list.unload();
  scratch.fresh();
  return 0;
}
