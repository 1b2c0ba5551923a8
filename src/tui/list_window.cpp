/*
 * Keeps a cursor over the record numbers and turns keys into moves of it. The three cursor methods
 * change only the number and report what they did, while run draws, reads keys and offers each to
 * handle_key before applying the standard moves. Until set_list_size is called the list counts as
 * empty.
 */
#include "tui/list_window.h"

#include <algorithm>

namespace kelpo {

// Returns the signed distance really moved, so 0 means the cursor stood at that end already. With
// 10 records and the cursor on 8, skip(5) moves by 1 and returns 1.
int ListWindow::skip(int n) {
  if (n > 0) {
    int d = std::min(n, count_ - 1 - current_);
    if (d <= 0) return 0;
    current_ += d;
    return d;
  }
  if (n < 0) {
    int d = std::min(current_, -n);
    if (d <= 0) return 0;
    current_ -= d;
    return -d;
  }
  return 0;
}

int ListWindow::to_bottom() {
  current_ = count_ - 1;
  return 1;
}

// An empty list has no first record either: the cursor stays invalid (-1) rather than 0.
int ListWindow::to_top() {
  current_ = count_ > 0 ? 0 : -1;
  return 1;
}

void ListWindow::set_list_size(int count, int current) {
  count_ = std::max(count, 0);
  current_ = count_ > 0 ? std::clamp(current, 0, count_ - 1) : -1;
}

void ListWindow::init_as_list(int top, int left, int bottom, int right) {
  init(top, left, bottom, right, ui_colors.list_text, ui_colors.list_bar, ui_colors.list_third);
  set_margins(3, 1, 1, 1);
}

KeyCode ListWindow::run() {
  draw_window();
  refresh(1);
  for (;;) {
    result_key_ = read_key();
    KeyHandling handled = handle_key(result_key_);
    // Read again after handle_key, because that call may have replaced the key through
    // set_result_key.
    KeyCode key = result_key_;
    if (handled == KeyHandling::kHandled) continue;
    if (handled == KeyHandling::kEndsRun) break;
    switch (key) {
      case key::kHome:
        go_first(1);
        break;
      case key::kEnd:
        go_last(1);
        break;
      case key::kPgDn:
      case key::kSpace:
        page_down();
        break;
      case key::kPgUp:
        page_up();
        break;
      case key::kDown:
        if (line_down() == 0) go_first(1);  // wraps to the first record
        break;
      case key::kUp:
        if (line_up() == 0) go_last(1);  // wraps to the last record
        break;
      case key::kEnter:
      case key::kEsc:
        return result_key_;
      default:
        break;
    }
  }
  return result_key_;
}

}  // namespace kelpo
