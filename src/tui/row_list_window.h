#pragma once
// A list window with one column that hands the drawing of a whole row back to the window, so
// that a concrete list only implements draw_row (and usually draw_title, draw_border and
// handle_key) over the data it walks.

#include "tui/list_window.h"

namespace kelpo {

class RowListWindow : public ListWindow {
 public:
  RowListWindow();
  // Draws the record at current() on screen row `row` across the inner rectangle; is_current
  // is 1 for the bar. current() may be no valid record (an empty list): draw an empty row.
  virtual void draw_row(int row, Attribute attr, int is_current) = 0;

 protected:
  // The usual row: the text cut or blank-padded to the window's width.
  void draw_row_text(int row, const char* text, Attribute attr);
};

class RowColumn : public BrowseColumn {
 public:
  explicit RowColumn(RowListWindow* owner) : BrowseColumn(1), owner_(owner) {}
  void draw(int row, int x, Attribute attr) override;

 private:
  RowListWindow* owner_;
};

}  // namespace kelpo
