// The help library as the program opens it at start-up, and its first topics shown in the
// help window on an off-screen (scripted) screen, paged through with the keys a user presses.
// Input: the library file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/scripted_screen.h"
#include "tui/qbfbrse.h"
#include "tui/qbfile.h"
#include "tui/screen_script.h"

namespace {

constexpr int kTopicsShown = 6;

void no_status(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("kelpo.hlp", {reinterpret_cast<const char*>(data), size});
  std::string keys;
  for (int i = 0; i < kTopicsShown; ++i) keys += "<PgDn><End><Down><Up><Home><PgUp><Esc>";
  start_scripted_screen(keys);

  HelpBrowser browser;
  if (browser.help_open(scratch.file("kelpo.hlp").c_str())) {
    std::vector<std::string> names;
    {
      HelpLibrary library;
      if (!library.open(scratch.file("kelpo.hlp").c_str())) __builtin_trap();
      for (const HelpEntry& entry : library.directory()) {
        if (names.size() == kTopicsShown) break;
        names.emplace_back(entry.name);
        // Every name of the directory finds a topic, and what it reads fits what find said.
        const int wanted = library.find(entry.name);
        if (wanted <= 0) __builtin_trap();
        std::vector<char> text(static_cast<std::size_t>(wanted) + 1, '\x7f');
        if (library.read(text.data()) && text[static_cast<std::size_t>(wanted) - 1] != '\0')
          __builtin_trap();
        if (text[static_cast<std::size_t>(wanted)] != '\x7f') __builtin_trap();
      }
    }
    try {
      for (const std::string& name : names) browser.view_topic(name.c_str(), no_status);
      browser.view_topic("HELPMAIN", no_status);
    } catch (const ScriptEnded&) {
      // A window that wanted more keys than the script holds.
    }
    browser.help_close();
  }
  scratch.fresh();
  return 0;
}
