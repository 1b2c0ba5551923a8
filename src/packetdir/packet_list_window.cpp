/*
 * Shows a host's packets as rows of a list window and tracks which of them are open. The packets
 * sit in entries_, while open_ holds indexes into it, so a row number has to go through
 * entry_of_row before it can serve as an entry. The mode selects which of the two supplies the
 * rows, and set_list_size tells the base window when their number changes. Marks and names are
 * changed in the entries by the key handlers, and drawing reads them from there.
 */
#include "packetdir/packet_list_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/config_record.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr Attribute kMarkedAttr = 23;
constexpr uint8_t kOpenMark = 0xFB;  // √

// ◄─┘ and ↑,↓ in code page 437.
constexpr const char kStatusAll[] =
    " ~\x11\xC4\xD9~ Select, ~\x18,\x19, PgUp,PgDn,Home,End~-Move, ^R-Rename, ^K-Kill, "
    "^L-List, ~Esc~-Quit";
constexpr const char kStatusOpen[] =
    " ~Enter~ - Select, ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~Esc~ - Quit";

// Overwrites characters without changing the line's length and cuts text at the right end: "abcd"
// at column 18 of a 20-character line leaves only "ab".
void put_at(std::string& line, int column, const char* text) {
  for (int i = 0; text[i] && column + i < static_cast<int>(line.size()); ++i)
    line[column + i] = text[i];
}

void tell(const char* text) {
  ask_choice(text, nullptr, kAlertAttr);
}

}  // namespace

PacketList::PacketList(int top, int left, int bottom, int right) {
  init_as_list(top, left, bottom, right);
  set_list_size(0, 0);
}

void PacketList::load(const std::string& search_spec) {
  spec_ = search_spec;
  entries_ = load_packets(spec_);
  open_.clear();
  mode_ = 0;
  set_list_size(rows_in_mode(), 0);
  set_bar_row(top());
}

std::string PacketList::masks() const {
  std::string directory, masks;
  split_search_spec(spec_, directory, masks);
  return masks;
}

void PacketList::add_open(int index, const std::string& open_dir) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  entries_[index].open_dir = open_dir;
  // An entry already on the list keeps its place in the opening order and only gets the new
  // directory.
  if (std::find(open_.begin(), open_.end(), index) == open_.end()) open_.push_back(index);
  // Only mode 1 takes its rows from open_, so in mode 0 the count is unaffected.
  if (mode_ == 1) set_list_size(rows_in_mode(), current());
}

void PacketList::remove_open(int index) {
  if (index >= 0 && index < static_cast<int>(entries_.size())) {
    entries_[index].open_dir.clear();
    entries_[index].changed = false;
  }
  // Removes the index, not the entry, so other indexes stay valid: 4, 1, 6 without 1 becomes 4, 6.
  open_.erase(std::remove(open_.begin(), open_.end(), index), open_.end());
  if (mode_ == 1) set_list_size(rows_in_mode(), current());
}

// A value other than 1 counts as 0. Calling it with the mode already shown refreshes the row count
// and keeps the current row.
int PacketList::set_mode(int mode) {
  const int wanted = mode == 1 ? 1 : 0;
  if (wanted != mode_) {
    mode_ = wanted;
    set_list_size(rows_in_mode(), 0);
    set_bar_row(top());
  } else {
    set_list_size(rows_in_mode(), current());
  }
  return rows_in_mode();
}

int PacketList::rows_in_mode() const {
  return mode_ == 1 ? open_count() : static_cast<int>(entries_.size());
}

// With open_ holding 5, 2, row 0 is entry 5 in mode 1 but entry 0 in mode 0.
int PacketList::entry_of_row(int row) const {
  if (row < 0 || row >= rows_in_mode()) return -1;
  return mode_ == 1 ? open_[row] : row;
}

void PacketList::move_to_entry(int index) {
  for (int row = 0; row < rows_in_mode(); ++row) {
    if (entry_of_row(row) != index) continue;
    // The bar moves as far as the current row does, within the window. With rows 7 to 17 and the
    // bar on 10 at row 3, going to row 5 puts it on 12; row 20 would give 27, which is cut to 17.
    // An entry not shown in this mode moves nothing.
    const int bar = std::clamp(bar_row() + (row - current()), top(), bottom());
    set_list_size(rows_in_mode(), row);
    set_bar_row(bar);
    return;
  }
}

const char* PacketList::status_text() const {
  return mode_ == 1 ? kStatusOpen : kStatusAll;
}

void PacketList::draw() {
  draw_window();
  refresh(1);
}

// The text comes from the current entry, while row only says where on the screen it goes, so the
// current row must be set before this is called.
void PacketList::draw_row(int row, Attribute attr, int is_current) {
  const int index = current_entry();
  std::string line(static_cast<std::size_t>(window_width()), ' ');
  if (index >= 0) {
    const PacketEntry& e = entries_[index];
    if (e.kill_mark) line[0] = '-';
    if (e.is_open()) line[1] = static_cast<char>(kOpenMark);
    put_at(line, 2, e.name);
    put_at(line, 18, e.date);
    put_at(line, 28, e.time);
    put_at(line, 38, e.size);
    if (e.today) put_at(line, 51, "Today");
    // The row under the bar keeps the bar's colour, so that the bar stays visible on a marked
    // packet.
    if (e.kill_mark && !is_current) attr = kMarkedAttr;
  }
  draw_row_text(row, line.c_str(), attr);
}

void PacketList::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  draw_box(top_row, left_col, bottom_row, right_col, "", normal_attr());
  // Heading columns are counted from the rows' left edge, like the row fields.
  std::string heading(static_cast<std::size_t>(window_width()), ' ');
  put_at(heading, 6, "Name");
  put_at(heading, 20, "Date");
  put_at(heading, 29, "Time");
  put_at(heading, 45, "Size");
  put_field(top_row + 1, left(), heading.c_str(), normal_attr(), window_width());
  put_repeated(top_row + 2, left(), "\xC4", window_width(), normal_attr());
  char count[16];
  std::snprintf(count, sizeof count, "[%d]", rows_in_mode());
  // Placed from the right by its length: "[12]" with right_col 62 starts at column 56.
  put_text(bottom_row, right_col - 2 - static_cast<int>(std::strlen(count)), count, normal_attr());
}

KeyHandling PacketList::handle_key(KeyCode key) {
  switch (key) {
    case 'K':
    case 'k':
      toggle_kill_mark();
      return KeyHandling::kHandled;
    case 'L':
    case 'l':
      shell_open_quick_menu();
      return KeyHandling::kHandled;
    case 'R':
    case 'r':
      rename_current();
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

void PacketList::toggle_kill_mark() {
  const int index = current_entry();
  if (index < 0) return;
  entries_[index].kill_mark = !entries_[index].kill_mark;
  // Must come before the bar moves on, since the row is drawn from the current entry.
  draw_line(1);
  line_down();  // stays on the last row rather than wrapping
}

void PacketList::rename_current() {
  const int index = current_entry();
  if (index < 0) return;
  PacketEntry& e = entries_[index];
  if (e.is_open()) {
    tell("Please close this packet first before renaming...");
    return;
  }
  const std::string base = e.base_name();
  const std::string old_ext = e.extension();
  const std::string label = "Enter new extenstion for this packet " + base + ".";
  // Room for a three-character extension and the closing zero; the limit given to ask_line has to
  // match.
  char answer[4] = {};
  u4ncpy(answer, old_ext.c_str(), sizeof answer);
  if (ask_line(prompt_row(), label.c_str(), answer, 3) == key::kEsc) return;
  trim_both(answer, answer);
  // A blank answer or one differing only in case changes nothing.
  if (!answer[0] || compare_nocase(answer, old_ext.c_str()) == 0) return;

  const std::string dir = config().down_load;
  const std::string new_name = base + "." + answer;
  const std::string from = dir + "/" + e.file_name;
  const std::string to = dir + "/" + new_name;
  if (file_rename(from.c_str(), to.c_str()) != 0) {
    tell("File renaming fail...");
    return;
  }
  // Built only for its display name, so the zeros never reach the list; the real entry keeps its
  // date, size and marks.
  PacketEntry renamed = packet_entry_of(new_name, 0, 0, 0, 0);
  e.file_name = new_name;
  std::memcpy(e.name, renamed.name, sizeof e.name);
  draw_line(1);
}

}  // namespace kelpo
