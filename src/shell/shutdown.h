#pragma once
// The orderly end after the main menu: release the run's lists, empty the work directories,
// show the exit screen and print what the user must know. Returns the exit status.

#include <string>
#include <vector>

namespace kelpo {

int shut_down();

// Empties both work directories and removes the reply directory; the texts to print after
// the exit screen are returned.
std::vector<std::string> clean_work_dirs();

// The farewell screen; its lines are printed again once the terminal is given back.
void draw_exit_screen();
std::vector<std::string> exit_screen_lines();

}  // namespace kelpo
