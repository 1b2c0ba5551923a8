/*
 * Turns cursor, page and column moves into steps of the data cursor and partial redraws. Columns
 * draw whatever record is current, so a method first moves the cursor with skip, then draws, then
 * returns to the record under the bar. bar_row_ and the data cursor are therefore one shared state
 * and have to change together. Sideways moves repaint two cells while the target column is
 * visible; otherwise layout_from or layout_to picks a new range and refresh redraws the rows. Add
 * the columns before init, because adding one does not lay it out.
 */
#include "tui/browse_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelpo {

namespace {

Attribute colour_or_default(int attr, Attribute fallback) {
  return attr > 0 ? static_cast<Attribute>(attr) : fallback;
}

// A window that cannot show even its current column is a programming fault, not bad input.
[[noreturn]] void window_too_small(const char* text) {
  screen_close();
  std::fputs(text, stderr);
  std::exit(1);
}

}  // namespace

BrowseWindow::~BrowseWindow() = default;

void BrowseWindow::init(int top, int left, int bottom, int right, int normal_attr, int bar_attr,
                        int third_attr) {
  top_ = std::min(top, bottom);
  bottom_ = std::max(top, bottom);
  left_ = std::min(left, right);
  right_ = std::max(left, right);
  // Reset first, so a colour of 0 given to a second init means 0x07 again and not the earlier
  // choice.
  normal_attr_ = bar_attr_ = third_attr_ = 0x07;
  set_colors(normal_attr, bar_attr, third_attr);
  bar_row_ = top_;
  bar_x_ = left_;
  current_column_ = 0;
  layout_from(0);
}

void BrowseWindow::set_colors(int normal_attr, int bar_attr, int third_attr) {
  normal_attr_ = colour_or_default(normal_attr, normal_attr_);
  bar_attr_ = colour_or_default(bar_attr, bar_attr_);
  third_attr_ = colour_or_default(third_attr, third_attr_);
}

// The order is top, bottom, left, right, unlike init. Margins only widen the outer rectangle; rows
// and columns keep their place.
void BrowseWindow::set_margins(int top, int bottom, int left, int right) {
  margin_top_ = top;
  margin_bottom_ = bottom;
  margin_left_ = left;
  margin_right_ = right;
}

void BrowseWindow::add_column(std::unique_ptr<BrowseColumn> column) {
  if (column) columns_.push_back(std::move(column));
}

// strncpy copies at most three characters into four zeroed bytes, so the text stays terminated.
// The length enters into the column positions, so after a change the columns need a new layout.
void BrowseWindow::set_separator(const char* text) {
  std::memset(separator_, 0, sizeof separator_);
  if (text) std::strncpy(separator_, text, 3);
  separator_length_ = static_cast<int>(std::strlen(separator_));
}

// --- columns ---

int BrowseWindow::columns_width(int first, int last) const {
  int total = 0;
  for (int c = first; c <= last; ++c) total += columns_[c]->width();
  if (last > first) total += (last - first) * separator_length_;
  return total;
}

int BrowseWindow::column_x(int index) const {
  int x = first_x_;
  for (int c = first_visible_; c < index && c <= last_visible_; ++c)
    x += columns_[c]->width() + separator_length_;
  return x;
}

void BrowseWindow::centre_visible() {
  // With 25 cells of columns in a window from 0 to 79 the first starts at (79 - 25) / 2 = 27. A
  // full 80 gives -1 / 2, which truncates to 0, the left edge.
  first_x_ = left_ + (right_ - left_ - columns_width(first_visible_, last_visible_)) / 2;
  current_column_ = std::clamp(current_column_, first_visible_, last_visible_);
  bar_x_ = column_x(current_column_);
}

void BrowseWindow::layout_from(int first) {
  if (columns_.empty()) {
    // The range 0 to -1 is empty, so the loop in draw_line draws nothing.
    first_visible_ = 0;
    last_visible_ = -1;
    first_x_ = bar_x_ = left_;
    return;
  }
  first = std::clamp(first, 0, last_column());
  if (columns_width(first, first) > window_width()) window_too_small("Browse window too small ");
  // Takes columns while they fit whole: with three of width 30, a separator of 1 and 80 cells, two
  // need 61 and three 92, so the range ends after two.
  int last = first;
  while (last < last_column() && columns_width(first, last + 1) <= window_width()) ++last;
  first_visible_ = first;
  last_visible_ = last;
  centre_visible();
}

void BrowseWindow::layout_to(int last) {
  if (columns_.empty()) {
    layout_from(0);
    return;
  }
  last = std::clamp(last, 0, last_column());
  if (columns_width(last, last) > window_width()) window_too_small("browse window too small ");
  int first = last;
  while (first > 0 && columns_width(first - 1, last) <= window_width()) --first;
  first_visible_ = first;
  last_visible_ = last;
  centre_visible();
}

void BrowseWindow::make_current_column(int index) {
  // The old cell loses its bar before current_column_ and bar_x_ change, because draw_cell takes
  // its place from them.
  draw_cell(0);
  current_column_ = index;
  bar_x_ = column_x(index);
  draw_cell(1);
}

int BrowseWindow::column_left() {
  if (columns_.empty()) return 0;
  if (current_column_ > first_visible_) {
    make_current_column(current_column_ - 1);
    return 1;
  }
  if (!can_pan() || current_column_ <= 0) return 0;
  --current_column_;
  layout_from(current_column_);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

int BrowseWindow::column_right() {
  if (columns_.empty()) return 0;
  if (current_column_ < last_visible_) {
    make_current_column(current_column_ + 1);
    return 1;
  }
  if (!can_pan() || current_column_ >= last_column()) return 0;
  ++current_column_;
  layout_to(current_column_);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

int BrowseWindow::column_last_visible() {
  if (columns_.empty()) return 0;
  make_current_column(last_visible_);
  return 1;
}

int BrowseWindow::column_first_visible() {
  if (columns_.empty()) return 0;
  make_current_column(first_visible_);
  return 1;
}

int BrowseWindow::pan_right() {
  if (columns_.empty() || last_visible_ >= last_column()) return 0;
  // The layout clamps the current column into the new range, so the bar changes column when its
  // own scrolls out.
  layout_from(first_visible_ + 1);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

int BrowseWindow::pan_left() {
  if (columns_.empty() || first_visible_ <= 0) return 0;
  layout_from(first_visible_ - 1);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

int BrowseWindow::column_last() {
  if (columns_.empty()) return 0;
  current_column_ = last_column();
  layout_to(current_column_);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

int BrowseWindow::column_first() {
  if (columns_.empty()) return 0;
  current_column_ = 0;
  layout_from(0);
  scroll_lines(0, normal_attr_);
  refresh(1);
  return 1;
}

// --- drawing ---

void BrowseWindow::draw_line(int highlight) {
  for (int c = first_visible_; c <= last_visible_; ++c) {
    int x = column_x(c);
    if (c > first_visible_ && separator_length_ > 0)
      put_text(bar_row_, x - separator_length_, separator_, normal_attr_);
    bool bar = highlight && c == current_column_;
    drawing_current_ = bar ? 1 : 0;
    columns_[c]->draw(bar_row_, x, bar ? bar_attr_ : normal_attr_);
    drawing_current_ = 0;
  }
}

void BrowseWindow::draw_cell(int kind) {
  if (current_column_ < 0 || current_column_ > last_column()) return;
  Attribute attr = kind == 1 ? bar_attr_ : kind == 2 ? third_attr_ : normal_attr_;
  drawing_current_ = kind == 1 ? 1 : 0;
  columns_[current_column_]->draw(bar_row_, bar_x_, attr);
  drawing_current_ = 0;
}

void BrowseWindow::clear_rows(int from_row) {
  if (from_row <= bottom_) fill_region(from_row, left_, bottom_, right_, normal_attr_, ' ');
}

int BrowseWindow::draw_from_top() {
  int moved = 0;
  int row = top_;
  for (;;) {
    bar_row_ = row;
    draw_line(0);
    if (row >= bottom_ || skip(1) == 0) break;
    ++moved;
    ++row;
  }
  clear_rows(row + 1);
  return moved;
}

void BrowseWindow::refresh(int highlight) {
  bar_row_ = std::clamp(bar_row_, top_, bottom_);
  // When fewer records lie above the bar than rows, the bar moves up to keep them in step.
  int back = -skip(-(bar_row_ - top_));
  // With the bar five rows down and three records above it, skip(-5) returns -3, so back is 3 and
  // the bar settles on the fourth row.
  int saved = top_ + back;
  int moved = 0;
  int row = top_;
  for (;;) {
    bar_row_ = row;
    draw_line(highlight && row == saved);
    if (row >= bottom_ || skip(1) == 0) break;
    ++moved;
    ++row;
  }
  // Rows below the last record are blanked: after a deletion they would show a stale record.
  clear_rows(row + 1);
  // Returns from the last record drawn to the bar's: back 3 and moved 9 give skip(-6).
  skip(back - moved);
  bar_row_ = saved;
  draw_line(highlight);
}

// Blanks the rows too, so the records need a refresh afterwards. Title and border follow the fill,
// which would erase them.
void BrowseWindow::draw_window() {
  fill_region(outer_top(), outer_left(), outer_bottom(), outer_right(), normal_attr_, ' ');
  draw_title();
  draw_border(outer_top(), outer_left(), outer_bottom(), outer_right());
}

void BrowseWindow::clear_line() {
  fill_region(bar_row_, left_, bar_row_ + row_step_ - 1, right_, normal_attr_, ' ');
}

void BrowseWindow::scroll_lines(int n, int attr) {
  scroll_region(top_, left_, bottom_, right_, n, static_cast<Attribute>(attr), ' ');
}

void BrowseWindow::scroll_area(int top, int left, int bottom, int right, int n, int attr) {
  scroll_region(top, left, bottom, right, n, static_cast<Attribute>(attr), ' ');
}

// --- rows ---

int BrowseWindow::line_down() {
  if (skip(1) == 0) return 0;
  // The first skip only tested for a next record; the cursor has to return so that draw_cell(0)
  // repaints the old record and not the new one.
  skip(-1);
  draw_cell(0);
  skip(1);
  if (bar_row_ >= bottom_) {
    scroll_lines(1, normal_attr_);
    draw_line(1);
  } else {
    ++bar_row_;
    draw_cell(1);
  }
  return 1;
}

int BrowseWindow::line_up() {
  if (skip(-1) == 0) return 0;
  skip(1);
  draw_cell(0);
  skip(-1);
  if (bar_row_ <= top_) {
    scroll_lines(-1, normal_attr_);
    draw_line(1);
  } else {
    --bar_row_;
    draw_cell(1);
  }
  return 1;
}

int BrowseWindow::go_first(int check) {
  if (check) {
    if (skip(-1) == 0) return 0;
    skip(1);
  }
  to_top();
  bar_row_ = top_;
  refresh(1);
  return 1;
}

int BrowseWindow::go_last(int check) {
  if (check) {
    if (skip(1) == 0) return 0;
    skip(-1);
  }
  draw_cell(0);
  int a = bottom_ - bar_row_;
  int b = skip(a);
  // Fewer than a records below means the last one is already on screen: with the bar at row 5,
  // bottom_ 20 and four records below, b is 4 and the bar goes to row 9.
  if (b == a) {
    to_bottom();
    bar_row_ = bottom_;
    refresh(1);
  } else {
    bar_row_ += b;
    draw_cell(1);
  }
  return 1;
}

int BrowseWindow::page_down() {
  int a = bottom_ - bar_row_ + 1;
  draw_cell(0);
  int b = skip(a - 1);
  int changed = 1;
  if (b == a - 1) {
    // The record on the bottom row becomes the top one.
    int offset = bar_row_ - top_;
    int moved = draw_from_top();
    if (moved < window_height() - 1) {
      bar_row_ = top_ + moved;  // the records ended inside the window: bar on the last
    } else {
      // draw_from_top left the cursor on the bottom record; in ten rows with offset 3, skip(3 - 9)
      // brings it to the bar's row.
      skip(offset - moved);
      bar_row_ = top_ + offset;
    }
  } else if (b > 0) {
    to_bottom();
    bar_row_ += b;
  } else {
    changed = 0;
  }
  draw_cell(1);
  return changed;
}

int BrowseWindow::page_up() {
  int k = bar_row_ - top_;
  // The old top record is to land on the bottom row, so the cursor goes k rows to the top and a
  // page less one row beyond: ten rows and k = 3 make 12.
  int want = window_height() - 1 + k;
  int b = -skip(-want);
  int moved = draw_from_top();
  if (b == want) {
    skip(k - moved);
    bar_row_ = top_ + k;
  } else {
    to_top();
    bar_row_ = top_;
  }
  draw_cell(1);
  return b > 0;
}

int BrowseWindow::scroll_down() {
  if (skip(1) != 0) {
    skip(-1);
    draw_cell(0);
    skip(1);
    scroll_lines(1, normal_attr_);
    draw_line(1);
    // Scrolling freed the bottom row, whose record lies d below the bar's. bar_row_ is borrowed
    // because draw_line draws at that row, and skip(-m) undoes the move even when fewer records
    // were left.
    int d = bottom_ - bar_row_;
    if (d > 0) {
      int m = skip(d);
      if (m == d) {
        int saved = bar_row_;
        bar_row_ = bottom_;
        draw_line(0);
        bar_row_ = saved;
      }
      skip(-m);
    }
    return 1;
  }
  if (bar_row_ > top_) {
    scroll_lines(1, normal_attr_);
    --bar_row_;
    return 0;
  }
  return 1;
}

int BrowseWindow::scroll_up() {
  if (skip(-1) == 0) return 0;
  skip(1);
  draw_cell(0);
  // Unlike in scroll_down, the bar leaves its row: cursor and bar go to the top row's record, and
  // one more step back finds the record to scroll in.
  skip(-(bar_row_ - top_));
  bar_row_ = top_;
  if (skip(-1) == 0) {
    draw_cell(1);  // the first record is already on the top row: only the bar moves there
    return 1;
  }
  scroll_lines(-1, normal_attr_);
  draw_line(1);
  return 1;
}

}  // namespace kelpo
