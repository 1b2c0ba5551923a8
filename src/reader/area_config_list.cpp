/*
 * Lets the user browse the areas of an information file or mark the ones to upload. Opening first
 * copies the file to the host or new path when needed, then loads it and sizes the list. pick_area
 * and select_for_upload set mode_ before the window runs, and both key handling and row drawing
 * follow that mode. One shared instance serves the current host, with a separate owner string
 * telling which host and packet type it was opened for.
 */
#include "reader/area_config_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "packets/bluewave_repair.h"
#include "platform/environment.h"
#include "reader/offline_config.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr Attribute kHeadingAttr = 0x70;

// \x18 and \x19 are the up and down arrows of code page 437. A hex escape swallows every hex digit
// after it, so the comma behind each one also ends it.
const char* const kBrowseStatus =
    " ~Enter~ - Select, ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ^S - Search, ^N - Next, "
    "~Esc~ ";
const char* const kSelectStatus =
    " ~Space~ - Toggle, ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ^S - Search, ^N - Next, "
    "~Esc~ ";

// Each result is nine characters wide to fill its column. The packet type decides before the flags
// do, and a record with both flags shows as NetMail.
const char* area_type(uint16_t flags) {
  const int kind = config().packet_type;
  if (kind == kPacketQwk) return " QWK     ";
  if (kind == kPacketInternet) return " Internet";
  if (flags & kAreaNetmail) return " NetMail ";
  if (flags & kAreaEcho) return " Echo    ";
  return " Local   ";
}

// The needle must already be in upper case, since only the copy of the field is converted here.
bool holds_upper(const char* field, const char* needle_upper) {
  char text[64];
  u4ncpy(text, field, sizeof text);
  text_upper(text, nullptr);
  return find_text(needle_upper, text) >= 0;
}

}  // namespace

void AreaConfigList::place(int top, int left, int bottom, int right) {
  init_as_list(top, left, bottom, right);
  placed_ = true;
}

void AreaConfigList::ensure_placed() {
  if (!placed_) place(7, 10, screen_last_row() - 7, 68);
}

int AreaConfigList::open(const char* path, const char* host_info_path, const char* new_info_path) {
  if (path && host_info_path && host_info_path[0]) {
    const int64_t host_date = file_date_stamp(host_info_path);
    if (host_date >= 0) {
      const bool have_new = new_info_path && new_info_path[0];
      const int64_t new_date = have_new ? file_date_stamp(new_info_path) : -1;
      // The new information file, once it exists, replaces the host's as the date to beat. With
      // the host's at 100, the new one at 120 and `path` at 110, nothing is copied; equal dates do
      // not copy either.
      const int64_t reference = new_date >= 0 ? new_date : host_date;
      if (have_new && file_date_stamp(path) > reference) file_copy(path, new_info_path);
    } else {
      // A host's first packet: its file goes into the host directory, made if need be.
      char dir[kPathBufferSize] = {};
      split_path(host_info_path, nullptr, dir, nullptr, nullptr);
      if (dir[0] && !file_exists(dir, kAttrDirectory)) make_dir(dir);
      file_copy(path, host_info_path);
    }
  }
  const int ok = info_.load(path);
  InfHeader& h = info_.header();
  if (path && h.packet_id[0] == '\0') {
    char name[kNameBufferSize] = {};
    split_path(path, nullptr, nullptr, name, nullptr);
    u4ncpy(h.packet_id, name, sizeof h.packet_id);
    repair_packet_id(h.packet_id);
  }
  // The index and the bar's screen row go back to the first record together, because show_record
  // works out the first visible record from the two.
  set_list_size(info_.count(), 0);
  if (placed_) set_bar_row(top());
  // The last hit is an index into the previous file's records and means nothing in this one.
  last_hit_ = -1;
  return ok;
}

void AreaConfigList::close() {
  info_.close();
  set_list_size(0, 0);
  if (placed_) set_bar_row(top());
  last_hit_ = -1;
}

KeyCode AreaConfigList::run_saved(const char* status) {
  ensure_placed();
  const int last_row = screen_last_row();
  // the window with its shadow, and the status row the list writes its keys on
  const SavedScreen window(outer_top(), outer_left(), std::min(outer_bottom() + 1, last_row),
                           std::min(outer_right() + 1, screen_last_col()));
  const SavedScreen status_row(last_row, 0, last_row, screen_last_col());
  shell_show_status(status);
  return run();
}

KeyCode AreaConfigList::pick_area() {
  mode_ = kBrowse;
  return run_saved(kBrowseStatus);
}

int AreaConfigList::select_for_upload(const char* path) {
  mode_ = kSelect;
  selection_changed_ = false;
  const KeyCode key = run_saved(kSelectStatus);
  // This records that a toggle happened, not that the result differs: marking an area and
  // unmarking it again still leads to the question.
  if (key != key::kEsc || !selection_changed_) return 0;
  char board[21];
  u4ncpy(board, info_.header().system_name, sizeof board);
  trim_right(board, nullptr);
  const std::string question = std::string("Save the areas selected for uploading to ") + board;
  if (ask_yes_no(question.c_str(), kAlertAttr)) return write_offline_config(path, info_);
  if (path) file_delete(path);
  return 0;
}

bool AreaConfigList::move_to_tag(const char* tag) {
  if (!tag) return false;
  for (int i = 0; i < info_.count(); ++i) {
    if (compare_nocase(info_.record(i).echo_tag, tag) == 0) {
      // show_record needs the window's top and height, so the list must have its rectangle first.
      ensure_placed();
      show_record(i, false);
      return true;
    }
  }
  return false;
}

AreaInfo AreaConfigList::current_record() {
  return has_current() ? info_.record(current()) : AreaInfo{};
}

void AreaConfigList::show_record(int index, bool draw) {
  if (index < 0 || index >= count()) return;
  const int rows = window_height();
  // With record 12 current and the bar four rows below the top, the first record in view is 8. In
  // an 11-row window records 8 to 18 are then visible, and moving to 15 just puts the bar on top +
  // 7.
  const int first_shown = current() - (bar_row() - top());
  int first;
  if (has_current() && index >= first_shown && index < first_shown + rows)
    first = first_shown;
  else
    first = std::min(index, std::max(0, count() - rows));
  // A record out of view becomes the first row, unless that would leave blank rows at the end. For
  // record 30 of 35 in 11 rows, `first` is 24 and the bar lands on top + 6.
  set_list_size(count(), index);
  set_bar_row(top() + index - first);
  if (draw) refresh(1);
}

int AreaConfigList::search_from(int from) {
  char needle[kSearchWidth + 1];
  u4ncpy(needle, search_, sizeof needle);
  text_upper(needle, nullptr);
  // The search runs to the end of the list without wrapping round, and a record that cannot be
  // read is passed over.
  for (int i = std::max(from, 0); i < info_.count(); ++i) {
    AreaInfo area;
    if (!info_.read_record(i, area)) continue;
    if (holds_upper(area.title, needle) || holds_upper(area.echo_tag, needle)) return i;
  }
  return -1;
}

void AreaConfigList::search(bool ask) {
  // Asking for the next match with no search text stored prompts as well. Leaving the prompt by
  // another key than Enter, or with a blank line, forgets the stored text.
  if (ask || search_[0] == '\0') {
    char buffer[kSearchWidth + 1];
    u4ncpy(buffer, search_, sizeof buffer);
    const KeyCode key = ask_line(prompt_row(), "Enter String to Search : ", buffer, kSearchWidth);
    if (key != key::kEnter || is_blank(buffer)) {
      search_[0] = '\0';
      last_hit_ = -1;
      return;
    }
    u4ncpy(search_, buffer, sizeof search_);
  }
  int from = has_current() ? current() : 0;
  // A repeated search steps past the record it last found, or it would find it again. With the hit
  // at 5 and the bar still there it starts at 6; if the bar was moved to 8, record 8 itself is
  // tested too.
  if (!ask && from == last_hit_) ++from;
  const int hit = search_from(from);
  if (hit < 0) {
    show_message("Requested Area not Found...");
    return;
  }
  last_hit_ = hit;
  show_record(hit, true);
}

KeyHandling AreaConfigList::handle_key(KeyCode key) {
  switch (key) {
    case 's':
    case 'S':
      search(true);
      return KeyHandling::kHandled;
    case 'n':
    case 'N':
      search(false);
      return KeyHandling::kHandled;
    case key::kSpace:
      if (mode_ != kSelect) return KeyHandling::kIgnored;
      if (has_current()) {
        // The exclusive or flips this one bit and keeps the other selection bits.
        info_.set_selection(current(), info_.selection(current()) ^ kAreaScanned);
        selection_changed_ = true;
        draw_line(1);
      }
      return KeyHandling::kHandled;
    case key::kEnter:
      // Only Esc ends select mode; an empty list offers nothing to choose.
      if (mode_ == kSelect || !has_current()) return KeyHandling::kHandled;
      return KeyHandling::kIgnored;
    default:
      return KeyHandling::kIgnored;
  }
}

void AreaConfigList::draw_title() {
  // The headings line up with the row fields: they count from the window's outer edge.
  const int row = outer_top() + 1;
  const int x = outer_left();
  fill_region(row, left(), row, right(), kHeadingAttr, ' ');
  put_text(row, x + 3, "Area #", kHeadingAttr);
  put_text(row, x + 11, "Type", kHeadingAttr);
  put_text(row, x + 22, "Area Description", kHeadingAttr);
  put_repeated(row + 1, left(), "\xC4", window_width(), normal_attr());
}

void AreaConfigList::draw_border(int top, int left, int bottom, int right) {
  cast_box_shadow(top, left, bottom, right);
}

void AreaConfigList::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;
  draw_row_text(row, "", attr);
  if (!has_current()) return;
  const AreaInfo area = info_.record(current());
  const int width = window_width();
  // Columns count from the left edge of the rows. A field is cut at the window's width, and one
  // starting beyond it is dropped, so a narrow list stays inside its frame.
  auto field = [&](int col, const char* text, int size) {
    if (col < width) put_field(row, left() + col, text, attr, std::min(size, width - col));
  };
  char number[8];
  // Right-aligns the number in six columns and cuts longer ones, so the text and its terminator
  // take seven of the eight bytes.
  std::snprintf(number, sizeof number, "%6.6s", area.area_number);
  field(2, number, 6);
  field(9, area_type(area.area_flags), 9);
  const bool selected = info_.selection(current()) & kAreaScanned;
  // Select mode shows the selection being edited, while browse mode shows the flag stored in the
  // area's own record.
  const char* mark =
      mode_ == kSelect ? (selected ? "+" : "-") : ((area.area_flags & kAreaScanned) ? "*" : " ");
  field(20, mark, 1);
  const char* description = area.title[0]      ? area.title
                            : area.echo_tag[0] ? area.echo_tag
                                               : "Area unknown";
  field(21, description, width - 21);
  // The mark is written a second time, over the finished row, to give it a colour of its own on
  // the row's background.
  if (mode_ == kSelect && width > 20) {
    const Attribute mark_attr =
        screen_is_mono()
            ? Attribute{0x70}
            : fg_with_bg(selected ? ui_colors.flag_fg_second : ui_colors.flag_fg_third, attr);
    put_field(row, left() + 20, mark, mark_attr, 1);
  }
}

AreaConfigList& host_area_list() {
  // Never destroyed: it may hold a file open until the very end of the run.
  static AreaConfigList* list = new AreaConfigList;
  return *list;
}

namespace {
// The host and kind the host's list was opened for ("" when closed).
std::string& list_owner() {
  static std::string* owner = new std::string;
  return *owner;
}
// The packet type is part of the owner, so the same host with another type does not match. The
// slash keeps the result from being empty, so it cannot equal the cleared owner of a closed list.
std::string owner_of_current_host() {
  return std::string(config().host_id) + "/" + std::to_string(config().packet_type);
}
}  // namespace

int open_host_area_list(const char* path) {
  const ConfigRecord& c = config();
  const std::string host_info = host_info_path(c.host_id, c.packet_type);
  AreaConfigList& list = host_area_list();
  list.place(7, 10, screen_last_row() - 7, 68);
  const int ok = list.open(path, host_info.c_str(), program_files().new_info_path.c_str());
  // The owner is set even if loading failed; host_area_list_current therefore also tests loaded().
  list_owner() = owner_of_current_host();
  return ok;
}

void close_host_area_list() {
  host_area_list().close();
  list_owner().clear();
}

bool host_area_list_current() {
  return host_area_list().loaded() && list_owner() == owner_of_current_host();
}

}  // namespace kelpo
