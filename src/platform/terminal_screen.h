#pragma once
// The screen on a real terminal through ncursesw: an 80-column grid at the left of the
// terminal, code page 437 glyphs, 16 colours where the terminal has them.

#include <memory>

#include "platform/screen_backend.h"

namespace kelpo {

// nullptr, with the reason printed on stderr, when there is no usable terminal or it is
// smaller than 80 x 25.
std::unique_ptr<ScreenBackend> open_terminal_screen();

}  // namespace kelpo
