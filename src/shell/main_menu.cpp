#include "shell/main_menu.h"

namespace kelpo {

// Not built yet: returning at once ends the run like an immediate Quit.
void run_main_menu() {}

void install_menu_key_hook() {}

}  // namespace kelpo
