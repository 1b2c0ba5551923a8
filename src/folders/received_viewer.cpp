/*
 * Shows one received message under its header block and carries out the keys pressed over it.
 * load() reads the record and fills entry_, rfc_ and shown_ from it; drawing, replying and the
 * header window then use these and the folder's current record buffer, so load() has to come first
 * and the buffer has to stay on that record. view_key() ends the run for Right and Left, leaving
 * the step to the base class, and handles the command keys on the spot. Replies, forwards and
 * captures go out through the folder_commands() table.
 */
#include "folders/received_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "folders/folder_commands.h"
#include "folders/folder_export.h"
#include "folders/received_folder.h"
#include "platform/clock.h"
#include "reader/area_config_list.h"
#include "reader/rfc_header_view.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/record_layout.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr int kValueColumn = 8;
constexpr int kRightEnd = 77;  // the date and the reply time end here
constexpr uint32_t kHeaderLinesMax = 4096;
constexpr Attribute kTitleAttr = 0x70;
constexpr uint8_t kHeaderFill = 0xB0;  // ░
// ─►, ◄─ in code page 437. It ends before the "(Del)" mark at column 64 of the same row.
constexpr const char kStatus[] =
    " ~F1~,~\xC4\x10~Next,~\x11\xC4~Prev,^Reply,^Fwd,^Kill,^Write,^Header,^Addrs,~Esc~-Quit";

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

bool tagline_file_in_use() {
  const std::string& path = program_files().tagline_file;
  return !path.empty() && file_exists(path.c_str(), 0);
}

std::string text_of(const char* at, std::size_t size) {
  return std::string(at, strnlen(at, size));
}

// The text ends at column `end` and is cut so that it starts right of the value column. With end
// 77, ten characters start at 68, and at most 69 characters are shown, from column 9.
void put_ending_at(int row, int end, const std::string& text, Attribute attr) {
  const std::size_t width = static_cast<std::size_t>(end - kValueColumn);
  const std::string shown = text.substr(0, std::min(text.size(), width));
  put_text(row, end + 1 - static_cast<int>(shown.size()), shown.c_str(), attr);
}

// The area of the open packet a reply goes to: the one titled as the message's area, else the
// first one of the list.
AreaInfo reply_area(const std::string& title) {
  AreaConfigList& list = host_area_list();
  AreaInfoFile& info = list.info();
  if (!info.loaded() || info.count() == 0) return AreaInfo{};
  // An empty title skips the search, so it cannot match an area whose own title is empty.
  int index = title.empty() ? -1 : info.find_title(title.c_str());
  if (index < 0) index = 0;
  const AreaInfo area = info.record(index);
  list.move_to_tag(area.echo_tag);
  return area;
}

}  // namespace

ReceivedViewer::ReceivedViewer(RecordFile& folder)
    : FolderViewer(folder, kStatus, kReceivedViewTooLong) {}

uint16_t ReceivedViewer::header_length() const {
  return get_le16(folder_.record() + kReceivedHeaderLengthAt);
}

int ReceivedViewer::message_kind() const {
  return get_le16(folder_.record() + kReceivedKindAt);
}

bool ReceivedViewer::from_list() const {
  return is_rfc_kind(message_kind()) && (get_le16(folder_.record() + kReceivedListFlagsAt) & 1);
}

bool ReceivedViewer::load(uint32_t n) {
  n_ = n;
  if (rf_read(folder_, n) <= 0) return false;
  entry_ = load_entry(folder_, kReceivedViewTooLong, kReceivedViewLimit);
  // The length in the record may be larger than what was loaded, so the smallest of the three is
  // used: a header length of 5000 gives 3000 with 3000 bytes of text, and 4096 with 20000 bytes.
  const std::size_t block =
      std::min<std::size_t>({header_length(), kHeaderLinesMax, entry_.text.size()});
  rfc_.clear();
  rfc_.set(entry_.text.data(), entry_.text.size(), block);
  // Internet and SOUP hosts read the header lines with the message; the others see the body.
  const bool whole = is_rfc_kind(config().packet_type);
  shown_ = shown_article(entry_.text, header_length(), message_kind(), shown_header_);
  // shown_header_ is a position in shown_.text, which may differ from header_length() once the
  // text is decoded. Starting at 0 keeps the header lines in view.
  const std::size_t start = whole ? 0 : shown_header_;
  set_packet_kind(message_kind());
  set_header_block(whole);
  set_utf8(shown_.utf8);
  set_text(shown_.text.data() + start, shown_.text.size() - start, 1);
  return true;
}

void ReceivedViewer::draw_header_block() {
  const ConfigRecord& c = config();
  const Attribute frame = static_cast<Attribute>(c.hdr_frame);
  const Attribute value = static_cast<Attribute>(c.hdr_text);
  const int last_col = screen_last_col();
  const uint8_t* r = folder_.record();
  const FtiRecord h = fti_record_from_bytes(std::span<const uint8_t>(r, kFtiRecordSize));
  OffscreenFrame offscreen;

  char buf[160];
  std::snprintf(buf, sizeof buf, " <<%s(%s)>>", rfc_.value(rfc_field::kXTitle).c_str(),
                rfc_.value(rfc_field::kXBoard).c_str());
  fill_region(0, 0, 0, last_col, kTitleAttr, ' ');
  put_field(0, 0, buf, kTitleAttr, last_col + 1);
  fill_region(1, 0, 4, last_col, frame, ' ');
  fill_region(5, 0, 5, last_col, frame, kHeaderFill);

  put_text(1, 2, "Msg#:", frame);
  put_text(2, 2, "From:", frame);
  put_text(3, 2, "  To:", frame);
  put_text(4, 2, "Subj:", frame);
  std::snprintf(buf, sizeof buf, "%u of %u", static_cast<unsigned>(n_ + 1),
                static_cast<unsigned>(folder_.record_count()));
  put_text(1, kValueColumn, buf, value);
  // The stored length may exceed the text loaded, and substr throws for a start beyond the end;
  // with the min such an entry just gives an empty body.
  const std::string_view body =
      std::string_view(entry_.text)
          .substr(std::min<std::size_t>(header_length(), entry_.text.size()));
  auto field = [&](int row, const std::string& stored, int width) {
    if (shown_.utf8)
      write_utf8_field(row, kValueColumn, shown_field(stored, message_kind(), body), value, width);
    else
      put_field(row, kValueColumn, stored.c_str(), value, width);
  };
  field(2, text_of(h.from, sizeof h.from), 36);
  field(3, text_of(h.to, sizeof h.to), 36);
  field(4, text_of(h.subject, sizeof h.subject), 72);
  put_ending_at(1, kRightEnd, rfc_.value(rfc_field::kDate), value);
  const uint32_t replied_at = get_le32(r + kReceivedReplyTimeAt);
  // Both are needed: a replied bit without a time would otherwise show a date made from 0.
  if ((r[kReceivedStatusAt] & kReceivedRepliedBit) && replied_at != 0) {
    const LocalTime t = local_time_of(replied_at);
    char date[270];
    format_date(t.year, t.month, t.day, date);
    put_ending_at(2, kRightEnd, std::string("(Replied : ") + date + ")", value);
  }
  std::snprintf(buf, sizeof buf, "[lines:%d]", line_count());
  // One column of the fill stays to the right: with last_col at 79, "[lines:42]" takes columns 69
  // to 78.
  put_text(5, last_col - static_cast<int>(std::strlen(buf)), buf, frame);
  draw_deleted_mark();
}

void ReceivedViewer::note_reply(uint32_t unix_time) {
  // The bit and the time go out in one update of record n_, whose bytes the buffer has held since
  // load().
  uint8_t* r = folder_.record();
  r[kReceivedStatusAt] |= kReceivedRepliedBit;
  put_le32(r + kReceivedReplyTimeAt, unix_time);
  rf_update(folder_, n_);
}

void ReceivedViewer::reply(bool forward) {
  // rfc_ stays the same while the message is shown, so the mode set by an earlier answer of A is
  // undone here first.
  rfc_.set_reply_mode(RfcHeaderReader::kReplyFrom);
  if (!forward && from_list()) {
    const KeyCode answer =
        ask_choice("Reply to: A) All, P) Poster of this message", "AP", kAlertAttr);
    if (answer == key::kEsc) return;
    if (answer == 'A') rfc_.set_reply_mode(RfcHeaderReader::kReplyReplyTo);
  }
  FolderMessageSource source;
  source.header = fti_record_from_bytes(std::span<const uint8_t>(folder_.record(), kFtiRecordSize));
  source.kind = message_kind();
  // the text shown is the text quoted or forwarded
  const std::size_t body = std::min(shown_header_, shown_.text.size());
  // source holds plain pointers into quoted and rfc_, so quoted has to stay alive until the
  // command returns; a command that needs the text for longer has to copy it.
  const ShownText quoted = text_for_reply({shown_.text.substr(body), shown_.utf8}, source.kind);
  source.body = quoted.text.data();
  source.body_length = quoted.text.size();
  source.utf8 = quoted.utf8;
  source.rfc = &rfc_;
  source.area = reply_area(rfc_.value(rfc_field::kXTitle));
  const FolderCommands& commands = folder_commands();
  const bool stored = forward ? commands.forward(source) : commands.reply(source);
  // Only a stored reply leaves a mark; a forward or a reply that was not stored leaves the record
  // as it was.
  if (stored && !forward) note_reply(static_cast<uint32_t>(epoch_of_local(local_time_now())));
}

void ReceivedViewer::show_full_header() {
  const std::size_t block =
      std::min<std::size_t>({header_length(), kHeaderLinesMax, entry_.text.size()});
  show_rfc_header(entry_.text.data(), block);
}

KeyHandling ReceivedViewer::view_key(KeyCode key) {
  KeyCode k = key;
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  switch (k) {
    case key::kRight:
    case key::kLeft:
      return KeyHandling::kEndsRun;
    case key::kEnter:
      return KeyHandling::kHandled;
    case key::kF1:
      return over_view([] { shell_view_help_topic("HELPifdr.001", " Help "); });
    case 'K':
      toggle_deleted();
      return KeyHandling::kHandled;
    case 'W':
      // The entry as loaded is written, header lines included, not the decoded text on the screen.
      return over_view([this] { write_folder_message(entry_.text); });
    case 'A':
      return over_view([this] { folder_commands().capture_address(*this); });
    case 'H':
      return over_view([this] { show_full_header(); });
    case 'L':
      return over_view([] { shell_open_quick_menu(); });
    case 'T':
      // Without a tagline file T counts as handled, so it does nothing rather than being passed on
      // as an unknown key.
      if (!tagline_file_in_use()) return KeyHandling::kHandled;
      return over_view([this] { folder_commands().capture_tagline(*this); });
    case 'F':
      return over_view([this] { reply(true); });
    case 'R':
      save_view_screen();
      reply(false);
      restore_view_screen();
      // Drawn again because a stored reply adds its date to the header block.
      draw_header_block();
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

}  // namespace kelpo
