#pragma once
// The cell screen on a scripted backend, for tests that drive windows in-process and read
// back what they drew.

#include <string>

#include "platform/scripted_screen.h"
#include "tui/screen.h"

namespace kelpo {

// Opens the screen on a fresh scripted backend with the screen module in its start-up state
// (colours, shadow, titles, save stack, cursor, Del-as-Esc all reset). By default the end of
// the script throws ScriptEnded out of the key read; the screen stays usable afterwards.
void start_scripted_screen(const std::string& script, int rows = 25, bool mono = false);

// The screen as drawn so far (the screen itself, whatever the draw target).
std::string screen_row_text(int row);  // 80 characters as UTF-8; "" outside
std::string screen_row_raw(int row);   // 80 code page 437 bytes ("?" where it has none)
std::string screen_text();             // every row, "\n" after each
Attribute screen_attr(int row, int col);
ScreenSnapshot screen_snapshot(const std::string& name = "now");

}  // namespace kelpo
