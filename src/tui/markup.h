#pragma once
// The hot-key markup of menu items, status lines and headings: a pair of "~" encloses a run of
// highlighted characters and a "^" highlights the one character after it; neither mark is
// shown.

#include "tui/screen.h"

namespace kelpo {

// Draws `text` from (row, col) and pads with blanks in `normal` until `width` cells are
// written. Plain characters stop at the width, a "~" run is drawn whole. Highlighted
// characters take the foreground of `hot` on the background of `normal`.
void draw_markup(int row, int col, const char* text, int width, Attribute normal, Attribute hot);

// The same with the highlighted characters in exactly `hot_attr`.
void draw_markup_exact(int row, int col, const char* text, int width, Attribute normal,
                       Attribute hot_attr);

// The number of cells the text shows (marks left out).
int markup_length(const char* text);

}  // namespace kelpo
