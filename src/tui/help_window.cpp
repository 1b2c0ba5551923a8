/*
 * Shows a help text in a scrolling window until Enter or Esc. The constructor splits the body into
 * lines once, as views into the caller's text, which must therefore outlive the window. run()
 * turns keys into a new top line, and its movements go through show_line(), which limits the line
 * and redraws; draw_row() then paints one line at a time.
 */
#include "tui/help_window.h"

#include <algorithm>

#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr uint8_t kRule = 0xC4;  // ─

// "a\r\n\r\nb\n" gives "a", "" and "b": blank lines are kept, but a final newline adds none. An
// empty body gives no lines.
std::vector<std::string_view> split_body(std::string_view body) {
  std::vector<std::string_view> lines;
  while (!body.empty()) {
    std::size_t end = body.find('\n');
    std::string_view line = body.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

HelpWindow::HelpWindow(std::string heading, std::string_view body)
    : heading_(std::move(heading)), lines_(split_body(body)) {
  const bool mono = screen_is_mono() != 0;
  const Attribute text = mono ? 0x70 : 0x1B;
  init(5, 4, screen_last_row() - 5, screen_last_col() - 4, text, text, mono ? 0x70 : 0x20);
  set_margins(3, 1, 1, 1);
  set_list_size(line_count(), 0);
  set_bar_row(top());
}

void HelpWindow::draw_title() {
  const Attribute attr = fg_with_bg(ui_colors.flag_fg_third, normal_attr());
  put_field(outer_top() + 1, outer_left(), heading_.c_str(), attr, window_width());
  for (int i = 0; i < window_width(); ++i)
    put_char(outer_top() + 2, outer_left() + 1 + i, kRule, attr);
}

void HelpWindow::draw_border(int top, int left, int bottom, int right) {
  cast_box_shadow(top, left, bottom, right);
}

void HelpWindow::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;
  // Blanks the whole row first, so a short line or a row past the end of the text leaves nothing
  // of the previous page.
  fill_region(row, left(), row, right(), attr, ' ');
  if (!has_current()) return;
  const std::string_view line = lines_[static_cast<std::size_t>(current())];
  bool lit = false;
  int col = left();
  for (char c : line) {
    // The mark switches the highlight and takes no column: "press ^F1^ now" fills 12 columns with
    // "F1" lit. The state starts anew on each line, so a highlight cannot run on to the next.
    if (c == '^') {
      lit = !lit;
      continue;
    }
    if (col > right()) break;
    put_char(row, col++, static_cast<uint8_t>(c), lit ? kHighlightAttr : attr);
  }
}

// With 30 lines and a height of 20 the last top is 10, which fills the window; a text shorter than
// the window gives 0 and does not scroll.
int HelpWindow::last_top() const {
  return std::max(0, line_count() - window_height());
}

void HelpWindow::show_line(int line) {
  set_list_size(line_count(), std::clamp(line, 0, last_top()));
  set_bar_row(top());
  refresh(0);
}

KeyCode HelpWindow::run() {
  draw_window();
  show_line(top_line());
  for (;;) {
    const KeyCode key = read_key();
    set_result_key(key);
    switch (key) {
      case key::kHome:
        show_line(0);
        break;
      case key::kEnd:
        show_line(last_top());
        break;
      case key::kUp:
        // At either end Up and Down do nothing, which saves a redraw of the same page.
        if (top_line() > 0) show_line(top_line() - 1);
        break;
      case key::kDown:
        if (top_line() < last_top()) show_line(top_line() + 1);
        break;
      case key::kPgUp:
        show_line(top_line() - window_height());
        break;
      case key::kPgDn:
      case key::kSpace:
        show_line(top_line() + window_height());
        break;
      case key::kEnter:
      case key::kEsc:
        return key;
      default:
        break;
    }
  }
}

}  // namespace kelpo
