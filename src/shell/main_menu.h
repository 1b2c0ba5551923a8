#pragma once
// The main menu: the packet kind, the hosts, the program's own files.

namespace kelpo {

// Runs until the user quits.
void run_main_menu();

// Installs the application's key hook of the menus.
void install_menu_key_hook();

}  // namespace kelpo
