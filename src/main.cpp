// Kelpo: start-up, the main menu, the orderly end.

#include "shell/main_menu.h"
#include "shell/shutdown.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  kelpo::start_up(argc, argv);
  kelpo::run_main_menu();
  // A normal quit is a success: status 0.
  return kelpo::shut_down();
}
