/*
 * Runs the bar and its pull-downs as one loop: Enter on the bar opens a pull-down, Enter there
 * calls a handler, and the request the handler leaves decides whether the loop goes on. The
 * request and the active set are plain globals shared by nested loops, so all of this belongs on
 * one thread.
 */
#include "tui/menu_bar.h"

#include "tui/saved_screen.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

int g_request = 0;
const MenuBarSet* g_active = nullptr;

// Keeps active_menu_bar() right across nested loops, also when a handler throws.
class ActiveLoop {
 public:
  explicit ActiveLoop(const MenuBarSet* set) : previous_(g_active) { g_active = set; }
  ~ActiveLoop() { g_active = previous_; }
  // A copy's destructor would put the previous set back too early.
  ActiveLoop(const ActiveLoop&) = delete;
  ActiveLoop& operator=(const ActiveLoop&) = delete;

 private:
  const MenuBarSet* previous_;
};

Menu* pulldown_of(const MenuBarSet& set, int bar_item) {
  if (bar_item < 0 || bar_item >= static_cast<int>(set.pulldowns.size())) return nullptr;
  return set.pulldowns[bar_item];
}

// Gives null for a missing entry and for an empty function alike; Enter then only redraws.
const MenuHandler* handler_of(const MenuBarSet& set, int bar_item, int item) {
  if (bar_item < 0 || bar_item >= static_cast<int>(set.handlers.size())) return nullptr;
  const auto& row = set.handlers[bar_item];
  if (item < 0 || item >= static_cast<int>(row.size()) || !row[item]) return nullptr;
  return &row[item];
}

// Shows the pull-down, lets the user choose and takes it away again; returns the ending key.
KeyCode run_pulldown(MenuBarSet& set, Menu& pulldown, bool take_at_once) {
  // Called before the pull-down is measured and drawn, so that changed texts show at once.
  if (set.before_pulldown) set.before_pulldown(set.bar->current);
  const MenuRect r = menu_bounds(pulldown);
  // Covers one row and one column beyond the frame. It goes out of scope on return, before any
  // handler runs.
  const SavedScreen saved(r.top, r.left, r.bottom + 1, r.right + 1);
  menu_draw(pulldown);
  if (set.show_status) set.show_status();
  KeyCode key = 13;
  if (take_at_once)
    pulldown.last_key = 13;
  else {
    menu_run(pulldown);
    key = pulldown.last_key;
  }
  return key;
}

void move_bar(Menu& bar, int step) {
  const int n = bar.count;
  if (n <= 0) return;
  // The double modulo keeps the result in range for a step of -1: from 0 with 5 items, (-1 + 5) %
  // 5 = 4.
  menu_select(bar, ((bar.current + step) % n + n) % n);
}

}  // namespace

void set_menu_request(int request) {
  g_request = request;
}
int menu_request() {
  return g_request;
}

const MenuBarSet* active_menu_bar() {
  return g_active;
}

KeyCode run_menu_bar(MenuBarSet& set) {
  if (!set.bar || set.bar->count <= 0) return 27;
  ActiveLoop active(&set);
  Menu& bar = *set.bar;
  menu_draw(bar);
  bool first = true;
  for (;;) {
    KeyCode key = 13;
    // The first pass acts as if Enter had been pressed on item 0.
    if (first) {
      first = false;
      bar.current = 0;
      menu_select(bar, 0);
    } else {
      menu_run(bar);
      key = bar.last_key;
      if (key == 27) return 27;
      if (key == menu_key::kF10 && set.f10_ends) return menu_key::kF10;
    }
    // While key stays 13 a pull-down is reopened each time round, after a handler as well as after
    // Left or Right.
    while (key == 13) {
      Menu* pulldown = pulldown_of(set, bar.current);
      if (!pulldown) break;
      const bool at_once = set.take_first_at_once;
      // Cleared before use, so a handler can set it again for the next pull-down.
      set.take_first_at_once = false;
      const KeyCode k = run_pulldown(set, *pulldown, at_once);
      if (k == 13) {
        if (const MenuHandler* handler = handler_of(set, bar.current, pulldown->current)) {
          // A request left by an earlier handler would otherwise end this loop.
          set_menu_request(kMenuRequestNone);
          (*handler)();
          if (menu_request() == kMenuEndAsEsc) return 27;
          if (menu_request() == kMenuEndAsF10 && set.f10_ends) return menu_key::kF10;
        }
        if (set.redraw) set.redraw();
        // The bar follows redraw, which may have painted over it.
        menu_draw(bar);
        menu_select(bar, bar.current);
      } else if (k == menu_key::kLeft || k == menu_key::kRight) {
        move_bar(bar, k == menu_key::kLeft ? -1 : 1);
      } else if (k == menu_key::kF10 && set.f10_ends) {
        return menu_key::kF10;
      } else {
        key = 0;  // Esc, or F10 where it does not end: back to the bar
      }
    }
  }
}

}  // namespace kelpo
