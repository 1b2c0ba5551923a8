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

// The farewell screen, left on the terminal when the program ends.
void draw_exit_screen();

}  // namespace kelpo
