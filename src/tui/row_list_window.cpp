#include "tui/row_list_window.h"

namespace kelpo {

RowListWindow::RowListWindow() {
  add_column(std::make_unique<RowColumn>(this));
}

void RowListWindow::draw_row_text(int row, const char* text, Attribute attr) {
  put_field(row, left(), text ? text : "", attr, window_width());
}

void RowColumn::draw(int row, int x, Attribute attr) {
  (void)x;  // the row spans the whole inner rectangle
  owner_->draw_row(row, attr, owner_->drawing_current());
}

}  // namespace kelpo
