#pragma once
// A menu bar with one pull-down under each bar item and a row of handlers per bar item: the
// loop both of the program's menu sets run on. The first pull-down opens at once; pull-downs
// keep their current item; Left and Right in a pull-down move to the neighbouring pull-down
// (wrapping at both ends); Esc in a pull-down goes back to the bar and Esc on the bar ends the
// loop.

#include <functional>
#include <string>
#include <vector>

#include "tui/menu.h"

namespace kelpo {

using MenuHandler = std::function<void()>;

struct MenuBarSet {
  Menu* bar = nullptr;                             // horizontal, not cross
  std::vector<Menu*> pulldowns;                    // one per bar item: pop-ups, vertical and cross
  std::vector<std::vector<MenuHandler>> handlers;  // per bar item, per pull-down item
  std::string help_context;                        // for the key hook's help topics
  bool f10_ends = false;  // F10 ends the loop (the packet set); else it is ignored
  // One-shot: the first pull-down's current item is taken without running the pull-down.
  bool take_first_at_once = false;
  std::function<void()> redraw;       // the main screen, after a handler (the loop draws the bar)
  std::function<void()> show_status;  // each time a pull-down opens
  std::function<void(int bar_item)> before_pulldown;  // e.g. to rewrite an item's text
};

// The shared request value through which a handler ends the loop: kMenuEndAsEsc ends it as if
// Esc had been pressed, kMenuEndAsF10 (in a set where F10 ends) as if F10 had been pressed. The
// loop clears it before each handler and leaves it after, so an outer loop sees what the last
// handler of an inner one asked.
enum MenuRequest { kMenuRequestNone = 0, kMenuEndAsEsc = 1, kMenuEndAsF10 = 2 };
void set_menu_request(int request);
int menu_request();

// Runs the loop until it ends; returns 27 (Esc) or menu_key::kF10.
KeyCode run_menu_bar(MenuBarSet& set);

// The innermost running loop (nullptr when none), for the key hook: the help context, and
// with the hook's menu argument whether the key came from the bar or a pull-down.
const MenuBarSet* active_menu_bar();

}  // namespace kelpo
