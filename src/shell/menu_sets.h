#pragma once
// The program's two menu sets: the main set (no host entered) and the packet set (a host
// visit). Built once at start-up and kept for the whole run, so that every pull-down reopens
// on the item last chosen.

#include "tui/menu.h"
#include "tui/menu_bar.h"

namespace kelpo {

constexpr int kMainPulldowns = 4;    // Files, Edit, Options, Help
constexpr int kPacketPulldowns = 6;  // Files, MailBox, Options, Misc., Help, Exit

struct MenuSets {
  Menu main_bar;
  Menu main_pulldowns[kMainPulldowns];
  Menu packet_bar;
  Menu packet_pulldowns[kPacketPulldowns];
  bool built = false;
};

MenuSets& menu_sets();

// Builds both sets, then draws the frame with the main status text.
void build_menu_sets();
void free_menu_sets();

// The first item of the main Files pull-down, rewritten each time it opens.
void update_type_item();

// The loops' descriptions, with the handler of every item.
MenuBarSet main_menu_bar_set();
MenuBarSet packet_menu_bar_set();

}  // namespace kelpo
