/*
 * Runs the main menu and carries the user from it into a host visit and back. Menu commands pick
 * or create a host and call visit_host, which runs the whole visit inside the main menu's own
 * loop. Leaving either loop works through a menu request, and the quit flag tells the visit's end
 * whether the main menu is to end as well. The key hook and the run lists are registered
 * separately.
 */
#include "shell/main_menu.h"

#include <cstdio>

#include "packets/group_rules.h"
#include "reader/keyword_search.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/program_files.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/host_list_window.h"
#include "shell/host_visit.h"
#include "shell/hosts.h"
#include "shell/menu_sets.h"
#include "shell/startup.h"
#include "tui/menu_bar.h"
#include "tui/qbfbrse.h"
#include "tui/saved_screen.h"
#include "writer/address_book.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

// Set by request_quit and cleared when the main menu starts; run_host reads it through
// quit_requested to choose its result.
bool quit = false;

void visit_host() {
  const HostVisitEnd end = run_host();
  // The request the visit's own loop ended on is not the main menu's.
  set_menu_request(end == HostVisitEnd::kQuit ? kMenuEndAsEsc : kMenuRequestNone);
}

}  // namespace

// For the context "MAIN" the bar gives "HelpMAIN.hor", and bar item 2, counted from 0, gives
// "HelpMAIN.003".
std::string menu_help_topic(const char* context, bool on_bar, int bar_item) {
  char name[40];
  if (on_bar)
    std::snprintf(name, sizeof name, "Help%s.hor", context);
  else
    std::snprintf(name, sizeof name, "Help%s.00%d", context, 1 + bar_item);
  return name;
}

// A key dealt with here is set to 0; Del may become Esc (27), and other keys pass unchanged.
void menu_key_hook(KeyCode* key, const Menu& menu) {
  const KeyCode k = *key;
  if (k == 'L' || k == 'l') {
    {
      // The inner block ends the saved screen's life before the key is cleared.
      SavedScreen screen;
      view_new_messages();
    }
    *key = 0;
  } else if (k == menu_key::kF1) {
    const MenuBarSet* set = active_menu_bar();
    if (!set || !set->bar) return;
    // The menu's address tells the bar from a pull-down; a pull-down's topic is numbered by the
    // bar item it hangs from.
    const std::string topic =
        menu_help_topic(set->help_context.c_str(), &menu == set->bar, set->bar->current);
    view_help_topic(topic.c_str(), " Help");
    *key = 0;
  } else if (k == menu_key::kDel && config().Use_Del_As_Esc) {
    *key = 27;
  }
}

void install_menu_key_hook() {
  install_key_hook(menu_key_hook);
}

void register_shell_run_lists() {
  register_run_list(RunList::kHostFormats, {[] { load_formats(); }, free_formats});
  register_run_list(RunList::kGroups, {load_groups_file, free_groups_file});
  register_run_list(RunList::kMenus, {build_menu_sets, free_menu_sets});
  register_run_list(RunList::kKeywords, {load_keyword_list, release_keyword_list});
  register_run_list(RunList::kAddressBook, {load_run_address_book, release_run_address_book});
  register_run_list(RunList::kTaglines, {load_run_taglines, release_run_taglines});
  // A missing or damaged library is no reason to stop: each help request says so.
  register_run_list(RunList::kHelpFile,
                    {[] {
                       // Closing first keeps a repeated load from opening the library over one
                       // still open.
                       help_browser().help_close();
                       help_browser().help_open(program_files().help_file.c_str());
                     },
                     [] { help_browser().help_close(); }});
}

void run_main_menu() {
  if (!menu_sets().built) build_menu_sets();
  quit = false;
  MenuBarSet set = main_menu_bar_set();
  draw_frame();
  show_status(main_status_text());
  // auto_open stays set here, since the visit's packet menu uses it too; open_host clears it even
  // if no host was entered.
  if (auto_open) {
    // A start with options takes " Open Host" without a key.
    menu_sets().main_pulldowns[0].current = 1;
    set.take_first_at_once = true;
  }
  run_menu_bar(set);
}

void open_host() {
  std::vector<HostEntry> hosts = build_host_list(config().packet_type);
  // With no host to list, the user is asked for a new one at once.
  if (hosts.empty()) {
    enter_new_host();
  } else if (run_host_list(hosts) == 13) {
    visit_host();
  }
  auto_open = false;
}

void enter_new_host() {
  if (new_host()) visit_host();
}

// The request ends the menu loop now running. During a visit, run_host then returns kQuit and
// visit_host repeats the request for the main menu.
void request_quit() {
  quit = true;
  set_menu_request(kMenuEndAsEsc);
}

bool quit_requested() {
  return quit;
}

}  // namespace kelpo
