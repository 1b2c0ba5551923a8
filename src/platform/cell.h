#pragma once
// One character cell of the screen grid and its colour byte, shared by the cell screen and the
// displays that show it. The character is a Unicode code point that takes one column
// (platform/cell_text.h makes code page 437 bytes and UTF-8 text into such cells); 0, a NUL
// byte, shows as a blank.

#include <cstdint>

namespace kelpo {

using Attribute = uint8_t;
using KeyCode = int16_t;

struct Cell {
  char32_t ch;
  Attribute attr;
};

}  // namespace kelpo
