/*
 * Puts the screen module on a scripted backend and reads its cells back as text, attributes or
 * snapshots for tests to compare. Reads go through screen_cells(), so drawing sent to an
 * off-screen target does not appear in them.
 */
#include "tui/screen_script.h"

#include "platform/cell_text.h"

namespace kelpo {

void start_scripted_screen(const std::string& script, int rows, bool mono) {
  screen_attach(make_in_process_scripted_screen(script, rows, mono));
}

std::string screen_row_raw(int row) {
  if (row < 0 || row >= screen_rows()) return "";
  std::string s(kScreenCols, ' ');
  const Cell* cells = screen_cells() + row * kScreenCols;
  for (int c = 0; c < kScreenCols; ++c) {
    // One byte per cell keeps the string index equal to the column, which UTF-8 rows do not
    // promise.
    const int b = cp437_of_cell(cells[c].ch);
    s[c] = b < 0 ? '?' : static_cast<char>(b);
  }
  return s;
}

std::string screen_row_text(int row) {
  if (row < 0 || row >= screen_rows()) return "";
  return cells_to_utf8(screen_cells() + row * kScreenCols, kScreenCols);
}

std::string screen_text() {
  std::string s;
  for (int r = 0; r < screen_rows(); ++r) s += screen_row_text(r) + "\n";
  return s;
}

Attribute screen_attr(int row, int col) {
  // Outside the grid the answer is 0, which a cell drawn in attribute 0 gives too.
  if (row < 0 || row >= screen_rows() || col < 0 || col >= kScreenCols) return 0;
  return screen_cells()[row * kScreenCols + col].attr;
}

ScreenSnapshot screen_snapshot(const std::string& name) {
  CursorState c;
  get_cursor(&c.row, &c.col);
  c.visible = cursor_visible() != 0;
  c.shape = cursor_shape();
  return make_snapshot(name, screen_cells(), screen_rows(), c);
}

}  // namespace kelpo
