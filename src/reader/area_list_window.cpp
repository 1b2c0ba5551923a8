/*
 * Draws a packet's areas with their message counts and turns keys pressed there into reader
 * actions. The rows come from the reader's own area vector, so the list index is also the index
 * into that vector. Before a message is written or imported, the shared area-information list is
 * moved to the area under the bar. Drawing takes two passes for some Internet and SOUP rows: the
 * plain row first, then a decoded title over it.
 */
#include "reader/area_list_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "packets/bluewave_records.h"
#include "packets/bulletin.h"
#include "packets/message_base.h"
#include "reader/area_config_list.h"
#include "reader/compose_hooks.h"
#include "reader/keyword_search.h"
#include "reader/message_list_window.h"
#include "reader/packet_new_files.h"
#include "reader/packet_reader.h"
#include "reader/shown_text.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr const char kNoMessages[] = "      << No message found in this packet>>";
constexpr const char kPersonalArea[] = "*****";

// Overwrites characters in place and does not lengthen the line: copying stops at `width`, at the
// end of the text or at the end of the line. `column` must not be negative.
void put_at(std::string& line, int column, const char* text, int width) {
  for (int i = 0; i < width && text[i] && column + i < static_cast<int>(line.size()); ++i)
    line[static_cast<std::size_t>(column + i)] = text[i];
}

// For such an area a total of zero does not mean it is empty, so draw_row shows stars for its
// counts and does not colour it as empty.
bool soup_not_counted(const MessageBase& base, const AreaEntry& e) {
  return base.kind() == kPacketSoup && e.counted == 0;
}

}  // namespace

AreaListWindow::AreaListWindow(PacketReader* reader) : reader_(reader) {
  set_list_size(0, 0);
}

void AreaListWindow::place(int top, int left, int bottom, int right) {
  init_as_list(top, left, bottom, right);
  set_list_size(count(), current());
}

void AreaListWindow::move_to_area(int index) {
  place_bar_on_row(*this, index);
}

// The pointer leads into the reader's area vector and is good only while that vector is unchanged.
// An index past its end gives nullptr.
const AreaEntry* AreaListWindow::current_entry() const {
  if (!reader_ || !has_current()) return nullptr;
  const auto& areas = reader_->base().areas();
  return current() < static_cast<int>(areas.size()) ? &areas[static_cast<std::size_t>(current())]
                                                    : nullptr;
}

void AreaListWindow::point_area_config_at_current() {
  const AreaEntry* e = current_entry();
  if (!e) return;
  const AreaInfo info = area_info_of_entry(reader_->base(), *e);
  // An area without a tag, or with one the list does not hold, leaves the list's bar where it was.
  if (info.echo_tag[0]) host_area_list().move_to_tag(info.echo_tag);
}

KeyHandling AreaListWindow::handle_key(KeyCode key) {
  // This comes before the F1 test, so help is off as well while an area is being picked.
  if (picking_) return KeyHandling::kIgnored;
  if (key == key::kF1) {
    shell_view_help_topic("HELPVIEW.001", " Help ");
    return KeyHandling::kHandled;
  }
  switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    case 'E':
    case 'I': {
      if (!current_entry()) return KeyHandling::kHandled;  // no area to write in
      point_area_config_at_current();
      ComposeRequest request;
      // The switch folded a copy to upper case; `key` still has the case typed, so both letters
      // are tested.
      request.action =
          key == 'I' || key == 'i' ? ComposeAction::kImport : ComposeAction::kNewMessage;
      compose_message(request);
      return KeyHandling::kHandled;
    }
    case 'N':
      show_packet_new_files(reader_->base());
      return KeyHandling::kHandled;
    case 'B':
      show_bulletins(reader_->base().bulletin_masks(), status_attr(config()));
      return KeyHandling::kHandled;
    case 'S':
      if (reader_) search_messages(*reader_);
      return KeyHandling::kHandled;
    case 'L':
      shell_open_quick_menu();
      return KeyHandling::kHandled;
    case 'P':
      if (reader_) reader_->personal_mail_list();
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

void AreaListWindow::draw_title() {
  draw_list_headings(*this,
                     {{2, "Area #"}, {11, "Total "}, {18, "Persn'l"}, {28, "Area Description "}});
}

void AreaListWindow::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  cast_box_shadow(top_row, left_col, bottom_row, right_col);
}

void AreaListWindow::draw_row(int row, Attribute attr, int is_current) {
  std::string line(static_cast<std::size_t>(window_width()), ' ');
  const AreaEntry* e = current_entry();
  if (!e) {
    draw_row_text(row, line.c_str(), attr);
    return;
  }
  const MessageBase& base = reader_->base();
  if (base.message_count() == 0) {
    put_at(line, 0, kNoMessages, static_cast<int>(line.size()));
  } else {
    char number[16];
    std::snprintf(number, sizeof number, "%6.6s", e->area_number);
    put_at(line, 2, number, 6);
    if (soup_not_counted(base, *e)) {
      // The stars stand where the last digits would: the total fills columns 10 to 15 and the
      // personal count 16 to 21.
      put_at(line, 15, "*", 1);
      put_at(line, 21, "*", 1);
    } else {
      std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(e->total));
      put_at(line, 10, number, 6);
      std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(e->personal));
      put_at(line, 16, number, 6);
    }
    const AreaInfo info = area_info_of_entry(base, *e);
    const char* description = std::strcmp(e->area_number, kPersonalArea) == 0 ? "Personal mails"
                              : info.title[0]                                 ? info.title
                              : info.echo_tag[0]                              ? info.echo_tag
                                                                              : "Area unknown";
    put_at(line, 28, description, 35);
  }
  // The row under the bar keeps its own colours, even for an empty area.
  if (!is_current && e->total == 0 && !soup_not_counted(base, *e))
    attr = fg_with_bg(ui_colors.flag_fg_first, attr);
  draw_row_text(row, line.c_str(), attr);
  // Internet areas named after a list may carry encoded words in their names.
  const int kind = config().packet_type;
  if (base.message_count() == 0 || (kind != kPacketInternet && kind != kPacketSoup) ||
      !decoding_on() || window_width() <= 28 || std::strcmp(e->area_number, kPersonalArea) == 0)
    return;
  const AreaInfo info = area_info_of_entry(base, *e);
  // The title may fill its array without a terminator, so its length is bounded by the array's
  // size.
  const std::string_view title(info.title, strnlen(info.title, sizeof info.title));
  // Plain ASCII without the "=?" that starts an encoded word is already right on the screen.
  if (title.find("=?") == std::string_view::npos &&
      std::all_of(title.begin(), title.end(), [](char c) { return (c & 0x80) == 0; }))
    return;
  // This must follow draw_row_text, as it replaces the raw description drawn there. In a window 57
  // columns wide, 29 of the 35 columns remain.
  write_utf8_field(row, left() + 28, shown_field(title, kind), attr,
                   std::min(35, window_width() - 28));
}

}  // namespace kelpo
