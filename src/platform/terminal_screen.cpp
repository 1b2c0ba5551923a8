#include "platform/terminal_screen.h"

#include <cstdio>

namespace kelpo {

std::unique_ptr<ScreenBackend> open_terminal_screen() {
  std::fputs("kelpo: the terminal screen is not available\n", stderr);
  return nullptr;
}

}  // namespace kelpo
