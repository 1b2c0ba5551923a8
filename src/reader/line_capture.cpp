#include "reader/line_capture.h"

#include <algorithm>

#include "reader/shown_text.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

// "\x18,\x19" are the arrows up and down, "\xC4\x10, \x11\xC4" right and left (code page 437).
constexpr char kSelectStatus[] =
    " ~Enter~ - Select line, ~PgUp, PgDn,\x18,\x19~ - Move, ~Esc~ - Quit";
constexpr char kStealStatus[] = " ~Enter~ - Steal line, ~\xC4\x10, \x11\xC4~ - Move, ~Esc~ - Quit";
constexpr int kLastColumn = 79;

// Left and right move the cursor over the row; the column chosen, or -1 on Esc.
int choose_column(int row) {
  status_line(kStealStatus, 0x70);
  int column = 0;
  const int shown = show_cursor(1);
  for (;;) {
    set_cursor(row, column);
    const KeyCode key = read_key();
    if (key == key::kEsc) {
      show_cursor(shown);
      return -1;
    }
    if (key == key::kEnter) {
      show_cursor(shown);
      return column;
    }
    if (key == key::kRight) column = std::min(column + 1, kLastColumn);
    if (key == key::kLeft) column = std::max(column - 1, 0);
  }
}

}  // namespace

bool take_line(TextPageView& view, std::string& out, std::size_t most) {
  out.clear();
  const int keep_line = view.current();
  const int keep_bar = view.bar_row();
  const bool keep_shown = view.bar_shown();
  view.set_bar_shown(true);
  view.set_bar_row(view.top());
  view.draw_page();
  status_line(kSelectStatus, 0x70);
  bool taken = false;
  for (bool done = false; !done;) {
    const KeyCode key = read_key();
    if (view.move_bar(key)) continue;
    switch (key) {
      case key::kEsc:
        done = true;
        break;
      case key::kEnter: {
        const int column = choose_column(view.bar_row());
        if (column >= 0) {
          out = view.line_text_from(view.current(), column);
          std::size_t keep = std::min(out.size(), most);
          // never half a UTF-8 character
          if (view.utf8() && keep < out.size())
            while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
          out.resize(keep);
          // Taglines and addresses are kept in code page 437 files: a decoded line goes there
          // in it when it can.
          if (view.utf8()) utf8_as_cp437(out, out);
          taken = true;
        }
        done = true;
        break;
      }
      default:
        break;
    }
  }
  view.set_bar_shown(keep_shown);
  view.set_list_size(view.line_count(), keep_line);
  view.set_bar_row(keep_bar);
  view.draw_page();
  return taken;
}

}  // namespace kelpo
