/*
 * Holds the one object with both menu sets, fills it from tables of rows, columns and texts, and
 * describes each set to the menu bar loop. A PulldownSpec becomes menu items and then a pop-up;
 * the bars are made apart from their pull-downs. The two describing functions return pointers into
 * that same object beside a table of handlers, so the menus have to be built before a description
 * is used and must not be freed while it is in use. Item texts and handlers stand in separate
 * tables, matched by position.
 */
#include "shell/menu_sets.h"

#include <cstdio>

#include "packetdir/packet_list.h"
#include "reader/offline_config.h"
#include "reader/packet_new_files.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "shell/commands.h"
#include "shell/config_dialog.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/main_menu.h"
#include "writer/address_book.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

MenuSets sets;

struct PulldownSpec {
  int column;
  int width;
  std::vector<std::pair<int, const char*>> items;  // row, text
  // Offsets count from the row of the first item: the main Files items start at row 2, so 1, 4 and
  // 6 name the empty rows 3, 6 and 8.
  std::vector<int> separators;                     // offsets inside the pop-up, ended by 0
};

void make_bar(Menu& bar, const std::vector<MenuItem>& items, bool main_set) {
  menu_create(bar, items);
  menu_set_orientation(bar, 1, 0);
  menu_use_ui_colors(bar, main_set);
}

void make_pulldown(Menu& menu, const PulldownSpec& spec, bool main_set) {
  std::vector<MenuItem> items;
  for (const auto& [row, text] : spec.items) items.push_back({row, spec.column, spec.width, text});
  menu_create(menu, items);
  menu_set_orientation(menu, 0, 1);
  std::vector<int> separators = spec.separators;
  // The pointer carries no length, so 0 has to end the list; no separator can therefore sit at
  // offset 0.
  separators.push_back(0);
  menu_make_popup(menu, 127, separators.data());
  menu_use_ui_colors(menu, main_set);
}

// A pull-down of the packet set is as wide as its first item.
int first_width(const PulldownSpec& spec) {
  // Blanks count too: " Open  Packet " gives 14. The spec needs at least one item, since front()
  // of an empty vector is undefined.
  return static_cast<int>(std::string(spec.items.front().second).size());
}

void build_main_set() {
  make_bar(
      sets.main_bar,
      {{0, 2, 7, " Files "}, {0, 11, 10, " Edit "}, {0, 22, 7, " Options "}, {0, 34, 7, " Help "}},
      true);
  // A pull-down's place in this table is its bar item's index. An item added or moved here needs
  // the same change in the handlers of main_menu_bar_set.
  const PulldownSpec pulldowns[kMainPulldowns] = {
      {3,
       14,
       {{2, " Type (soup)xxx "},
        {4, " Open Host"},
        {5, " New  Host"},
        {7, " Dial "},
        {9, " Shell "},
        {10, " Quit "}},
       {1, 4, 6}},
      {12,
       13,
       {{2, " Configuration "},
        {4, " Edit address "},
        {5, " Edit Tagline "},
        {6, " Edit Signature "},
        {8, " Edit Groups"},
        {9, " Edit Format"},
        {10, " Edit Keyword"}},
       {1, 5}},
      {22,
       10,
       {{2, " About "}, {4, " View Address Book "}, {5, " View Taglines "}, {6, " View Acronyms "}},
       {1}},
      {34,
       11,
       {{2, " Read Me"},
        {3, " Manual  "},
        {5, " Kelpo.FAQ"},
        {6, " Help Me!"},
        {7, " What's New "}},
       {2}},
  };
  for (int i = 0; i < kMainPulldowns; ++i)
    make_pulldown(sets.main_pulldowns[i], pulldowns[i], true);
}

void build_packet_set() {
  make_bar(sets.packet_bar,
           {{0, 2, 7, " Files"},
            {0, 9, 9, " MailBox"},
            {0, 19, 9, " Options"},
            {0, 29, 7, " Misc."},
            {0, 36, 6, " Help"},
            {0, 43, 6, " Exit"}},
           false);
  PulldownSpec pulldowns[kPacketPulldowns] = {
      {2,
       0,
       {{2, " Open  Packet "},
        {3, " List  Packet "},
        {4, " Close Packet "},
        {6, " Close All Packets "},
        {8, " Shell to DOS "}},
       {3, 5}},
      {9,
       0,
       {{2, " View/Edit New Messages     "},
        {3, " Import New Messages"},
        {5, " View OutBox"},
        {6, " View/Reply-to Inbox - Local"},
        {8, " View/Reply-to Inbox - Global"}},
       {2, 5}},
      {19,
       0,
       {{2, " Offline Configuration "},
        {3, " File Request "},
        {5, " View address book "},
        {6, " Edit address book "}},
       {2}},
      {29,
       0,
       {{2, " About "}, {4, " View Taglines "}, {5, " Edit Taglines "}, {6, " View Acronyms "}},
       {1}},
      {36,
       0,
       {{2, " Read Me"}, {3, " Manual  "}, {5, " Kelpo.FAQ"}, {6, " Help Me!"}, {7, " What's New"}},
       {2}},
      {43, 0, {{2, " Quit "}, {3, " Main "}}, {}},
  };
  for (int i = 0; i < kPacketPulldowns; ++i) {
    // The table leaves each width at 0, so it has to be filled in before make_pulldown copies it
    // into the items.
    pulldowns[i].width = first_width(pulldowns[i]);
    make_pulldown(sets.packet_pulldowns[i], pulldowns[i], false);
  }
}

}  // namespace

MenuSets& menu_sets() {
  return sets;
}

void build_menu_sets() {
  build_main_set();
  build_packet_set();
  sets.built = true;
  draw_frame();
  show_status(main_status_text());
}

void free_menu_sets() {
  // The menus are replaced in place: pointers held by a MenuBarSet still point into this object,
  // but at default-constructed menus, and built is false again.
  sets = MenuSets{};
}

void update_type_item() {
  // The fixed characters take 10 bytes and the NUL one, so a kind name of up to 9 characters fits;
  // snprintf cuts a longer text short.
  char text[20];
  std::snprintf(text, sizeof text, " Type (~%s~)", kind_short_name(config().packet_type));
  menu_set_item_text(sets.main_pulldowns[0], 0, text);
}

MenuBarSet main_menu_bar_set() {
  MenuBarSet set;
  set.bar = &sets.main_bar;
  // The loop variable must be a reference: with a copy, every stored pointer would dangle.
  for (Menu& m : sets.main_pulldowns) set.pulldowns.push_back(&m);
  // The inner position counts items, not screen rows: " New  Host" is at row 5 but third in its
  // list, as enter_new_host is here.
  set.handlers = {
      {choose_packet_type, open_host, enter_new_host, dial, dos_shell, request_quit},
      {configure, edit_address_book_file, edit_tagline_file, edit_signature, edit_groups,
       edit_format, edit_keyword},
      {show_about, view_address_book, view_taglines, view_acronyms},
      {view_read_me, view_manual, view_faq, view_help_me, view_whats_new},
  };
  set.help_context = "main";
  set.f10_ends = false;
  set.redraw = [] { draw_frame(); };
  set.show_status = [] { show_status(main_status_text()); };
  set.before_pulldown = [](int bar_item) {
    if (bar_item == 0) update_type_item();
  };
  return set;
}

MenuBarSet packet_menu_bar_set() {
  MenuBarSet set;
  set.bar = &sets.packet_bar;
  for (Menu& m : sets.packet_pulldowns) set.pulldowns.push_back(&m);
  // Open and List share one function, told apart by 0 and 1; the lambdas supply that argument.
  set.handlers = {
      {[] { open_packet_menu(0); }, [] { open_packet_menu(1); }, close_packet_menu,
       close_all_packets_menu, dos_shell},
      {view_new_messages, import_new_messages, view_sent_replies, view_local_inbox,
       view_global_inbox},
      {offline_configuration, edit_file_requests, view_address_book, edit_address_book_file},
      {show_about, view_taglines, edit_tagline_file, view_acronyms},
      {view_read_me, view_manual, view_faq, view_help_me, view_whats_new},
      {request_quit, end_host_visit},
  };
  set.help_context = "menu";
  set.f10_ends = true;
  // Unlike the main set, this one has a packet list to bring back, drawn after the frame.
  set.redraw = [] {
    draw_frame();
    packet_list_draw();
  };
  set.show_status = [] { show_status(packet_status_text()); };
  return set;
}

}  // namespace kelpo
