/*
 * Lets the user pick a host from a boxed list and passes the choice on through the settings.
 * run_host_list saves the screen under the window, shows the status text and runs the window's key
 * loop. Moving the bar redraws rows, and the row under the bar also refreshes the detail line
 * below the list. Enter on a valid host stores its ID in the settings before the loop ends, so the
 * caller needs just the returned key.
 */
#include "shell/host_list_window.h"

#include <cstdio>

#include "settings/config_record.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"

namespace kelpo {

namespace {

constexpr int kIdColumns = 8;
constexpr int kNameGap = 9;  // the system name starts 9 columns in
constexpr int kNameColumns = 40;

// Characters 195 and 180 are the code page 437 tees that join the line of 196 to the box's left
// and right sides.
void draw_rule(int row, int left, int right, Attribute attr) {
  put_char(row, left, 195, attr);
  for (int c = left + 1; c < right; ++c) put_char(row, c, 196, attr);
  put_char(row, right, 180, attr);
}

}  // namespace

HostListWindow::HostListWindow(std::vector<HostEntry>& hosts) : hosts_(hosts) {
  init_as_list(7, 4, screen_last_row() - 11, 53);
  // Three rows above the list hold the border, the headings and a rule; three below hold a rule,
  // the detail line and the border. draw_window relies on these distances.
  set_margins(3, 3, 1, 1);
  set_list_size(static_cast<int>(hosts_.size()), 0);
}

void HostListWindow::draw_window() {
  const Attribute attr = normal_attr();
  draw_box(outer_top(), outer_left(), outer_bottom(), outer_right(), "", attr);
  put_field(outer_top() + 1, left(), "Host", attr, kNameGap);
  put_field(outer_top() + 1, left() + kNameGap, "System Name", attr, window_width() - kNameGap);
  draw_rule(top() - 1, outer_left(), outer_right(), attr);
  draw_rule(bottom() + 1, outer_left(), outer_right(), attr);
  draw_status_row();
}

void HostListWindow::draw_status_row() {
  const Attribute attr = screen_is_mono() ? 0x70 : 0x17;
  // With an empty list the text stays empty, so no host's details are shown.
  char text[80] = "";
  if (has_current()) {
    const HostEntry& e = hosts_[current()];
    std::snprintf(text, sizeof text, "(%s) %s", e.date, e.sysop);
  }
  put_field(bottom() + 2, left(), text, attr, window_width());
}

// The entry comes from current(), not from the row number, so the entry to be drawn must be the
// current one when this is called.
void HostListWindow::draw_row(int row, Attribute attr, int is_current) {
  if (!has_current()) {
    draw_row_text(row, "", attr);
    return;
  }
  const HostEntry& e = hosts_[current()];
  // An ID of 8, a blank, a name of 40 and the closing zero make 50 bytes; the blank puts the name
  // under its heading at column 9.
  char id[kIdColumns + 1], name[kNameColumns + 1], text[kIdColumns + kNameColumns + 2];
  pad_text(e.id, kIdColumns, id);
  pad_text(e.valid ? e.system_name : "Not a valid host", kNameColumns, name);
  std::snprintf(text, sizeof text, "%s %s", id, name);
  draw_row_text(row, text, attr);
  if (is_current) draw_status_row();
}

KeyHandling HostListWindow::handle_key(KeyCode key) {
  switch (key) {
    case key::kEnter: {
      if (!has_current()) return KeyHandling::kIgnored;
      HostEntry& e = hosts_[current()];
      if (!e.valid) {
        show_message("This is not a valid host");
        return KeyHandling::kHandled;
      }
      e.chosen = 1;
      u4ncpy(config().host_id, e.id, kHostIdLength + 1);
      set_result_key(key::kEnter);
      return KeyHandling::kEndsRun;
    }
    case key::kF1:
      view_help_topic("HELPMAIN", " Help");
      return KeyHandling::kHandled;
    case key::kF3: {
      // The user edits a copy, so leaving the prompt without Enter keeps the old directory.
      char dir[sizeof config().down_load];
      u4ncpy(dir, config().down_load, sizeof dir);
      // "@X" keeps letter case: the directory is a Linux path.
      if (ask_line(prompt_row(), "New D/L Dir : ", dir, 69, "@X") == key::kEnter) {
        trim_both(dir, nullptr);
        u4ncpy(config().down_load, dir, sizeof config().down_load);
      }
      return KeyHandling::kHandled;
    }
    default:
      return KeyHandling::kIgnored;
  }
}

KeyCode run_host_list(std::vector<HostEntry>& hosts) {
  HostListWindow window(hosts);
  // The window is built first because the area to save is taken from its bounds.
  const SavedScreen saved(window.outer_top(), window.outer_left(), window.outer_bottom() + 1,
                          window.outer_right() + 2);
  show_status(host_list_status_text());
  return window.run() == key::kEnter ? key::kEnter : key::kEsc;
}

}  // namespace kelpo
