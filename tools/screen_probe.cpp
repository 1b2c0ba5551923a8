// A small program on the real screen for checking a terminal by hand or from the tmux tests:
// draws a box with line glyphs and coloured text, then shows every key it reads in both key
// code sets. "q" ends it; "s" hands the terminal over as to a child program, which reads one
// line in the terminal's normal mode, and takes it back. With KELPO_PROBE_LOG=<file> every key is
// also appended there as "menu=0xXXXX translated=N name=NAME".

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/keyboard.h"
#include "tui/screen.h"

int main() {
  using namespace kelpo;
  if (!screen_open()) return 1;
  fill_screen(0x17, "\xB0");  // a pattern, so that the box's shadow shows
  set_box_title(" Probe ", 1, 0x1E);
  draw_box(1, 2, 8, 60, "", 0x1F);
  put_text(3, 5, "\xDA\xC4\xBF \xB3 \xC0\xC4\xD9 \xC9\xCD\xBB \xB0\xB1\xB2\xDB \x01\x03\x7F", 0x1F);
  put_text(4, 5, "red on grey", 0x74);
  put_text(5, 5, "yellow on blue", 0x1E);
  put_text(6, 5, "bright white on red", 0x4F);
  put_text(11, 0, "keys: q ends", 0x07);
  show_cursor(0);
  const char* log_path = std::getenv("KELPO_PROBE_LOG");
  for (;;) {
    const KeyCode translated = read_key();
    const KeyCode menu = last_menu_key();
    char line[128];
    std::snprintf(line, sizeof line, "menu=0x%04X translated=%d name=%s",
                  static_cast<unsigned>(static_cast<uint16_t>(menu)), translated,
                  key_name(static_cast<uint16_t>(menu)).c_str());
    put_field(12, 0, line, 0x0A, 80);
    if (log_path) {
      if (FILE* f = std::fopen(log_path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
      }
    }
    if (translated == 'q') break;
    if (translated == 's') {
      screen_suspend();
      std::printf("handed over; type a line: ");
      std::fflush(stdout);
      char typed[80] = "";
      if (!std::fgets(typed, sizeof typed, stdin)) typed[0] = 0;
      screen_resume();
      std::string text = typed;
      if (!text.empty() && text.back() == '\n') text.pop_back();
      put_field(13, 0, ("the child read: " + text).c_str(), 0x0E, 80);
    }
  }
  fill_screen(0x07, " ");
  screen_close();
  return 0;
}
