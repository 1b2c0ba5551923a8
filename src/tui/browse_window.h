#pragma once
// The root of every scrolling list and text view. Three concerns meet here: a data source that
// can only move a cursor by n records (skip, to_top, to_bottom), columns that draw one cell of
// the current record, and the window, which owns the rectangle, the bar, the colours, the frame
// margins and all scrolling arithmetic. The record shown on screen row r is the one whose
// distance from the current record is r - bar_row.

#include <memory>
#include <vector>

#include "tui/screen.h"

namespace kelpo {

class BrowseColumn {
 public:
  explicit BrowseColumn(int width) : width_(width) {}
  virtual ~BrowseColumn() = default;
  virtual const char* class_name() const { return "linked"; }
  virtual int type_code() const { return 0; }
  // Draws the current record's cell at (row, x).
  virtual void draw(int row, int x, Attribute attr) = 0;

  int width() const { return width_; }

 private:
  int width_;
};

class BrowseWindow {
 public:
  BrowseWindow() = default;
  virtual ~BrowseWindow();
  BrowseWindow(const BrowseWindow&) = delete;
  BrowseWindow& operator=(const BrowseWindow&) = delete;

  // A colour of 0 or less keeps the default (0x07). Puts the bar on the top row, makes the
  // first column current and lays the columns out.
  void init(int top, int left, int bottom, int right, int normal_attr, int bar_attr,
            int third_attr);
  void set_margins(int top, int bottom, int left, int right);
  void add_column(std::unique_ptr<BrowseColumn> column);

  virtual void refresh(int highlight);
  virtual void draw_line(int highlight);
  virtual void draw_cell(int kind);  // 0 normal, 1 bar, 2 third colour
  virtual int line_down();
  virtual int line_up();
  virtual int column_left();
  virtual int column_right();
  virtual int column_last_visible();
  virtual int column_first_visible();
  virtual int go_last(int check);
  virtual int go_first(int check);
  virtual int page_down();
  virtual int page_up();
  virtual int scroll_down();
  virtual int scroll_up();
  virtual int pan_right();
  virtual int pan_left();
  virtual int column_last();
  virtual int column_first();
  virtual int can_pan() { return 1; }
  virtual void draw_window();
  virtual void clear_line();
  virtual void scroll_lines(int n, int attr);
  virtual void scroll_area(int top, int left, int bottom, int right, int n, int attr);
  // Moves the data cursor by n records; returns the signed distance moved.
  virtual int skip(int n) = 0;
  virtual int to_bottom() = 0;
  virtual int to_top() = 0;
  virtual void draw_title() {}
  virtual void draw_border(int top, int left, int bottom, int right) {
    (void)top, (void)left, (void)bottom, (void)right;
  }

  // The inner rectangle (where rows are drawn), the outer one (with the margins) and colours.
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  int outer_top() const { return top_ - margin_top_; }
  int outer_left() const { return left_ - margin_left_; }
  int outer_bottom() const { return bottom_ + margin_bottom_; }
  int outer_right() const { return right_ + margin_right_; }
  int window_width() const { return right_ - left_ + 1; }
  int window_height() const { return bottom_ - top_ + 1; }
  Attribute normal_attr() const { return normal_attr_; }
  Attribute bar_attr() const { return bar_attr_; }
  Attribute third_attr() const { return third_attr_; }
  void set_colors(int normal_attr, int bar_attr, int third_attr);

  int bar_row() const { return bar_row_; }
  void set_bar_row(int row) { bar_row_ = row; }
  int bar_x() const { return bar_x_; }
  int current_column() const { return current_column_; }
  int first_visible() const { return first_visible_; }
  int last_visible() const { return last_visible_; }
  int last_column() const { return static_cast<int>(columns_.size()) - 1; }
  int first_x() const { return first_x_; }
  int drawing_current() const { return drawing_current_; }
  int row_step() const { return row_step_; }

  void* cargo() const { return cargo_; }
  void set_cargo(void* cargo) { cargo_ = cargo; }

  // The text between two visible columns, at most three characters.
  void set_separator(const char* text);

 protected:
  // Lays the columns out from `first` rightwards, or leftwards so that `last` ends the range.
  void layout_from(int first);
  void layout_to(int last);

 private:
  int column_x(int index) const;
  // Draws the records from the current one downwards from the top row; clears the rows below
  // the last one. Returns how many records it moved forward.
  int draw_from_top();
  void clear_rows(int from_row);
  void make_current_column(int index);
  int columns_width(int first, int last) const;
  void centre_visible();

  std::vector<std::unique_ptr<BrowseColumn>> columns_;
  int first_x_ = 0;
  char separator_[4] = {' ', 0, 0, 0};
  int separator_length_ = 1;
  int first_visible_ = 0;
  int last_visible_ = -1;
  int bar_row_ = 0;
  int bar_x_ = 0;
  int current_column_ = 0;
  int row_step_ = 1;
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
  int margin_top_ = 0, margin_bottom_ = 0, margin_left_ = 0, margin_right_ = 0;
  Attribute normal_attr_ = 0x07, bar_attr_ = 0x07, third_attr_ = 0x07;
  void* cargo_ = nullptr;
  int drawing_current_ = 0;
};

}  // namespace kelpo
