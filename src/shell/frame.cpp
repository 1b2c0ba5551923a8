/*
 * Paints the fixed parts of the screen around the menus and lists: the curtain, the title row and
 * the status row. draw_frame clears the status row and puts back just the program's name, so a
 * caller that redraws the frame has to call show_status after it. The background, curtain and
 * status colour are read from the settings at each call, so a change shows at the next drawing.
 */
#include "shell/frame.h"

#include <cstdio>
#include <cstring>

#include "settings/config_record.h"
#include "settings/identity.h"
#include "shell/host_visit.h"
#include "shell/menu_sets.h"
#include "tui/markup.h"
#include "tui/prompts.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

// ─►,◄─,↑,↓ and ↑,↓ in code page 437.
#define KELPO_ARROWS "\xC4\x10,\x11\xC4,\x18,\x19"
#define KELPO_UP_DOWN "\x18,\x19"

constexpr const char* kProgramName = " Kelpo-Mail ";
constexpr int kNameEnd = 78;  // the title and the name end one column before the last
constexpr int kPacketNameColumn = 65;
constexpr int kPacketNumberColumn = 78;
constexpr uint8_t kDefaultCurtain = 176;  // ░

Attribute status_attr() {
  return static_cast<Attribute>(config().status_color);
}

// The 12 characters of kProgramName end at column 78, so the name starts at 78 + 1 - 12 = 67.
int name_column() {
  return kNameEnd + 1 - static_cast<int>(std::strlen(kProgramName));
}

}  // namespace

const char* main_status_text() {
  return " ~F1~ - Help, ~Enter~ - Select, ~" KELPO_ARROWS "~ - Move, ~Esc~ - Quit ";
}

// The text is rebuilt at each call because the packet kind can change; the next call overwrites
// what an earlier pointer shows.
const char* packet_status_text() {
  static char text[100];
  std::snprintf(text, sizeof text,
                " ~F1~ - Help, ~Enter~ - Select, ~" KELPO_ARROWS
                "~ - Move, ^L - Reply, ~F10~ - Main (%s)",
                kind_short_name(config().packet_type));
  return text;
}

const char* folder_status_text() {
  return " ~Enter~ - View  ~" KELPO_ARROWS "~ - Move, ^K - Kill, ^P - Pack, ~Esc~ - Quit";
}

const char* host_list_status_text() {
  return " ~F1~ - Help, ~" KELPO_UP_DOWN "~ - Move, ~Esc~ - Quit";
}

void show_status(const char* text, bool with_packet) {
  status_line(text ? text : "", status_attr());
  const int length = markup_length(text ? text : "");
  if (with_packet) {
    const char* name = packet_list_open_name();
    put_text(screen_last_row(), kPacketNameColumn, name[0] ? name : "None", status_attr());
    if (name[0]) {
      char number[8];
      std::snprintf(number, sizeof number, "%d", packet_list_open_number());
      put_text(screen_last_row(), kPacketNumberColumn, number, status_attr());
    }
    return;
  }
  // The name starts at column 67: a text measuring 67 keeps it, one of 68 leaves it out instead of
  // being overwritten.
  if (length < screen_last_col() && length <= name_column())
    put_text(screen_last_row(), name_column(), kProgramName, status_attr());
}

void draw_frame(bool redraw_packet_bar) {
  const ConfigRecord& c = config();
  // A zero first byte selects the default; the cast makes codes above 127 positive.
  const uint8_t curtain = c.curtain[0] ? static_cast<uint8_t>(c.curtain[0]) : kDefaultCurtain;
  const Attribute background = screen_is_mono() ? 0x07 : static_cast<Attribute>(c.main_color);
  fill_region(0, 0, screen_last_row(), screen_last_col(), background, curtain);

  fill_region(0, 0, 0, screen_last_col(), 0x70, ' ');
  char title[40];
  std::snprintf(title, sizeof title, "Kelpo Mail Ver.%s ", program_version());
  put_text(0, kNameEnd + 1 - static_cast<int>(std::strlen(title)), title, 0x70);

  fill_region(screen_last_row(), 0, screen_last_row(), screen_last_col(), status_attr(), ' ');
  put_text(screen_last_row(), name_column(), kProgramName, status_attr());

  if (redraw_packet_bar && menu_sets().built) menu_draw(menu_sets().packet_bar);
}

}  // namespace kelpo
