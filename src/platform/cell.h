#pragma once
// One character cell of the screen grid and its colour byte, shared by the cell screen and the
// displays that show it.

#include <cstdint>

namespace kelpo {

using Attribute = uint8_t;
using KeyCode = int16_t;

struct Cell {
  uint8_t ch;
  Attribute attr;
};

}  // namespace kelpo
