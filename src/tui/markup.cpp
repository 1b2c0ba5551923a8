/*
 * Turns marked-up text into single-cell writes: n counts the cells shown, while the marks move
 * only the read pointer.
 */
#include "tui/markup.h"

namespace kelpo {

namespace {

// One cell; cells right of the last column are dropped rather than wrapped.
void put_cell(int row, int col, char ch, Attribute attr) {
  if (col < 0 || col > screen_last_col()) return;
  put_char(row, col, static_cast<uint8_t>(ch), attr);
}

}  // namespace

void draw_markup_exact(int row, int col, const char* text, int width, Attribute normal,
                       Attribute hot_attr) {
  int n = 0;
  const char* p = text ? text : "";
  while (*p && n < width) {
    if (*p == '~') {
      // This inner loop leaves the width unchecked: "a~bcde~" at width 3 fills 5 cells, and the
      // padding loop then adds nothing.
      ++p;
      while (*p && *p != '~') put_cell(row, col + n++, *p++, hot_attr);
      // An unclosed run stops at the NUL, which must not be stepped over.
      if (*p) ++p;
    } else if (*p == '^') {
      ++p;
      if (*p) put_cell(row, col + n++, *p++, hot_attr);
    } else {
      put_cell(row, col + n++, *p++, normal);
    }
  }
  for (; n < width; ++n) put_cell(row, col + n, ' ', normal);
}

void draw_markup(int row, int col, const char* text, int width, Attribute normal, Attribute hot) {
  draw_markup_exact(row, col, text, width, normal, fg_with_bg(hot, normal));
}

int markup_length(const char* text) {
  int n = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '~') continue;
    if (*p == '^') {
      // A "^" as the last character has nothing to light and counts for no cell.
      if (!p[1]) break;
      ++p;
    }
    ++n;
  }
  return n;
}

}  // namespace kelpo
