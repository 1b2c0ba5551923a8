#pragma once
// The main menu: the packet kind, the hosts, the program's own files; and the key hook that
// every menu of the program hands its keys to.

#include <string>

#include "tui/menu.h"

namespace kelpo {

// Runs until the user quits.
void run_main_menu();

// Installs the application's key hook of the menus.
void install_menu_key_hook();

// Tells start-up and shutdown how to load and release the menus and the per-host formats.
void register_shell_run_lists();
// The hook itself: L opens the reply list, F1 the help topic of the menu, Del is Esc when the
// settings say so.
void menu_key_hook(KeyCode* key, const Menu& menu);

// The help topic of F1 in a menu of the set with this context: "Help<context>.hor" on the
// bar, "Help<context>.00<1 + bar item>" in a pull-down.
std::string menu_help_topic(const char* context, bool on_bar, int bar_item);

// Open Host: the host list of the current kind (New Host when it is empty), then the visit.
void open_host();
// New Host: a new ID, then the visit.
void enter_new_host();

// Quit, from either menu set: the program ends once the main menu sees it.
void request_quit();
bool quit_requested();

}  // namespace kelpo
