/*
 * Drives the reading of one packet: area list, then message list, then viewer, all over one
 * message base that this class owns. The viewer's end result travels back up through browse and
 * read_area to read_areas, which decides whether to go on in a neighbouring area or return to the
 * area list. Each area is opened before its messages are listed and closed afterwards. The
 * personal mail list takes a separate path with its own list window but the same viewer.
 */
#include "reader/packet_reader.h"

#include <cstdio>
#include <cstring>

#include "packets/bluewave_records.h"
#include "reader/packet_new_files.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr const char kAreaStatus[] =
    " ~F1~, ~Enter~-Select,^E^I-^Enter/^Import,^N-New Files,^L-List,~P/S~-Search";
constexpr Attribute kPersonalListAttr = 0x4F;
constexpr Attribute kBoardNameAttr = 0x70;
constexpr int kBoardNameWidth = 38;

void place_message_list(MessageListWindow& list, int normal_attr) {
  list.place(5, 2, screen_last_row() - 5, screen_last_col() - 2, normal_attr);
}

}  // namespace

PacketReader::PacketReader() : base_(std::make_unique<MessageBase>()) {}

// A null base is replaced by an empty one, so base() can be dereferenced at any time;
// has_windows() then tells whether there is something to read.
PacketReader::PacketReader(std::unique_ptr<MessageBase> base, const std::string& packet_name)
    : base_(base ? std::move(base) : std::make_unique<MessageBase>()) {
  set_name(packet_name);
  make_windows();
}

PacketReader::~PacketReader() {
  // The windows point into the base: they go first.
  area_list_.reset();
  viewer_.reset();
  message_list_.reset();
}

void PacketReader::set_name(const std::string& packet_name) {
  u4ncpy(packet_name_, packet_name.c_str(), sizeof packet_name_);
}

// The windows hold pointers into the base, so they go before it is loaded again. The mail question
// is armed anew for the new packet. On failure no windows are made, and read() answers with its
// error message.
int PacketReader::open(const char* work_dir, const char* packet_file) {
  area_list_.reset();
  viewer_.reset();
  message_list_.reset();
  mail_asked_ = false;
  set_name(packet_file ? packet_file : "");
  const int result =
      load_message_base(*base_, work_dir, packet_file, message_base_options(config()));
  if (result <= 0) {
    close_message_base(*base_);
    return result;
  }
  make_windows();
  return result;
}

void PacketReader::make_windows() {
  if (base_->area_count() <= 0) return;
  message_list_ = std::make_unique<MessageListWindow>(base_.get());
  place_message_list(*message_list_, 0);
  viewer_ = std::make_unique<MessageViewer>(base_.get());
  // Made last of the three: has_windows() tests this pointer alone, so when it is set the other
  // two exist as well.
  area_list_ = std::make_unique<AreaListWindow>(this);
  area_list_->place(6, 7, screen_last_row() - 8, 71);
  area_list_->set_list_size(base_->area_count(), 0);
  area_list_->set_bar_row(area_list_->top());
}

void PacketReader::read() {
  if (!has_windows()) {
    show_message("Error : Empty packet obj, can't continue");
    return;
  }
  offer_personal_mail();
  read_areas();
}

void PacketReader::draw_host_row() const {
  // The whole menu bar under it goes (its last item reaches past the name's field); the
  // title at the right, from column 58, stays.
  fill_region(0, 0, 0, 57, kBoardNameAttr, ' ');
  put_text(0, 2, "Host : ", ui_colors.header_label);
  // The name fills columns 9 to 46, inside the stretch blanked above.
  put_field(0, 9, base_->header().system_name, kBoardNameAttr, kBoardNameWidth);
}

void PacketReader::offer_personal_mail() {
  if (mail_asked_ || !has_windows() || base_->personal_count() <= 0) return;
  char question[64];
  std::snprintf(question, sizeof question, "You have mail, view now(count:%d)",
                base_->personal_count());
  const bool view = ask_yes_no(question, kAlertAttr) != 0;
  // Set whatever the answer was, so a No is not asked again on the next read().
  mail_asked_ = true;
  if (view) personal_mail_list();
}

// The outer loop runs the area list, the inner one reads on from area to area. If the user steps
// past the last message of area 2 and area 3 cannot be opened, area 4 opens at its first message;
// with no area left in that direction the area list comes back.
void PacketReader::read_areas() {
  if (!has_windows()) {
    show_message("Error : Empty packet obj, can't continue");
    return;
  }
  for (;;) {
    // Lives for one pass, so whatever the reading windows drew is undone before the area list is
    // drawn again.
    SavedScreen screen;
    shell_show_status(kAreaStatus, true);
    draw_host_row();
    show_new_files_once(*base_);
    if (area_list_->run() == key::kEsc) return;
    if (!area_list_->has_current()) continue;
    int index = area_list_->current();
    if (!can_open(base_->areas()[static_cast<std::size_t>(index)])) continue;
    Start start = Start::kList;
    for (;;) {
      const ViewEnd result = read_area(index, start);
      if (result == ViewEnd::kLeft) break;
      const int direction = result == ViewEnd::kPastLast ? 1 : -1;
      const int next = next_area(index, direction);
      if (next < 0) break;
      // Keeps the bar on the area being read, so that leaving it returns to the area list at that
      // place.
      area_list_->move_to_area(next);
      index = next;
      // Going backwards enters the previous area at its end, so the messages follow on without a
      // jump.
      start = direction > 0 ? Start::kFirstMessage : Start::kLastMessage;
    }
  }
}

// A SOUP area not yet counted may show a total of 0 although it has messages, so it must be opened
// to find out.
bool PacketReader::can_open(const AreaEntry& entry) const {
  return entry.total > 0 || (base_->kind() == kPacketSoup && entry.counted == 0);
}

int PacketReader::next_area(int index, int direction) const {
  const auto& areas = base_->areas();
  for (int i = index + direction; i >= 0 && i < static_cast<int>(areas.size()); i += direction)
    if (can_open(areas[static_cast<std::size_t>(i)])) return i;
  return -1;
}

// After a successful open each path runs through close_area, and an area that fails to open
// returns before it. Either way no area stays open when the next one is tried.
ViewEnd PacketReader::read_area(int index, Start start) {
  AreaEntry& entry = base_->areas()[static_cast<std::size_t>(index)];
  if (open_area(*base_, base_->base_name().c_str(), entry) != 1) {
    // A SOUP area of an unknown mode has said why already.
    const bool told =
        base_->kind() == kPacketSoup && (!entry.mode[0] || !std::strchr("ubBmM", entry.mode[0]));
    if (!told) show_message("The messages of this area cannot be read from the packet");
    return ViewEnd::kLeft;
  }
  // An area lists its own messages: a SOUP mail area split into lists shares its header file
  // (and the message count of the open area) with the other lists. A news area's total is
  // known once open_area has indexed it.
  const int records = entry.total;
  ViewEnd result = ViewEnd::kLeft;
  // With start at kLastMessage an empty list gives kBeforeFirst, so read_areas moves on to the
  // area before it. Chosen from the area list, an empty area goes to browse and shows its empty
  // list.
  if (message_list_->fill(entry.fti_offset, records) == 0 && start != Start::kList) {
    // Nothing to view here: reading goes on in the same direction.
    result = start == Start::kFirstMessage ? ViewEnd::kPastLast : ViewEnd::kBeforeFirst;
  } else {
    result = browse(*message_list_, start, false);
  }
  close_area(*base_);
  return result;
}

ViewEnd PacketReader::browse(MessageListWindow& list, Start start, bool stay_in_list) {
  SavedScreen screen;
  // Needs a filled list: read_area does not come here with kLastMessage when no message was
  // listed.
  if (start == Start::kLastMessage) place_bar_on_row(list, list.count() - 1);
  bool view_now = start != Start::kList;
  for (;;) {
    // The list is drawn afresh on what lay under it, after a viewer too: drawn over its own
    // earlier picture, its shadow would fall twice.
    SavedScreen under_list;
    // The list is skipped on the first pass only when reading runs on from another area; after
    // that, leaving the viewer leads to the list.
    if (!view_now && list.run() != key::kEnter) return ViewEnd::kLeft;
    view_now = false;
    const ViewEnd viewed = viewer_->view(list);
    // Without stay_in_list a step past either end is handed to the caller. With it, as for
    // personal mail, the loop shows the list again, and only leaving the list ends it.
    if (!stay_in_list && viewed != ViewEnd::kLeft) return viewed;
  }
}

void PacketReader::personal_mail_list() {
  if (!has_windows()) return;
  if (base_->personal_count() <= 0) {
    show_message("Sorry, you have no personal messages in this packet");
    return;
  }
  const PersonalScope scope = personal_scope(*base_);
  if (!scope.entry) {
    SavedScreen screen;
    draw_host_row();
    show_message("No record contains the keyword(s) specified");
    return;
  }
  // The record count is that of the whole packet, not of one area, since personal messages are
  // gathered across areas; the filter narrows them down.
  list_matching(*scope.entry, scope.first_offset, base_->message_count(),
                personal_filter(*base_, false));
}

void PacketReader::list_matching(AreaEntry& entry, uint32_t first, int records,
                                 const MessageFilter& filter) {
  SavedScreen screen;
  draw_host_row();
  if (open_area(*base_, base_->base_name().c_str(), entry) != 1) {
    show_message("No record contains the keyword(s) specified");
    return;
  }
  // A SOUP area is counted when it is opened.
  if (records < 0) records = base_->kind() == kPacketSoup ? base_->message_count() : entry.total;
  MessageListWindow list(base_.get());
  place_message_list(list, kPersonalListAttr);
  if (list.fill(first, records, filter) == 0)
    show_message("No record contains the keyword(s) specified");
  else
    browse(list, Start::kList, true);
  close_area(*base_);
}

std::unique_ptr<OpenedPacket> make_packet_reader(std::unique_ptr<MessageBase> base,
                                                 const std::string& packet_name) {
  return std::make_unique<PacketReader>(std::move(base), packet_name);
}

}  // namespace kelpo
