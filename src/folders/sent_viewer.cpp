/*
 * Shows one kept reply at a time. Loading reads the record into the folder's buffer and hands the
 * converted text to the base viewer; drawing takes date, recipient and subject from that same
 * buffer, so it relies on a load of the current record having succeeded. The key handler acts on
 * the loaded entry or ends the run.
 */
#include "folders/sent_viewer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "folders/folder_export.h"
#include "folders/sent_folder.h"
#include "platform/clock.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/record_layout.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr Attribute kTitleAttr = 0x70;
constexpr uint8_t kHeaderFill = 0xB0;  // ░
// ─►, ◄─ in code page 437.
constexpr const char kStatus[] =
    " ~\xC4\x10~ - Next, ~\x11\xC4~ - Prev, ^K - Kill, ^W - Write, ~Esc~ - Quit";

// The length is bounded by the field's width, so a text that fills it with no terminator does not
// run into the next field.
std::string field(const uint8_t* record, int at, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(record + at);
  return std::string(text, strnlen(text, size));
}

}  // namespace

// The year is cut to two digits: 9 March 2005 gives "05/03/09".
std::string sent_date_text(uint32_t unix_time) {
  const LocalTime t = local_time_of(unix_time);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.year % 100, t.month, t.day);
  return text;
}

SentViewer::SentViewer(RecordFile& folder) : FolderViewer(folder, kStatus, kSentViewTooLong) {}

bool SentViewer::load(uint32_t n) {
  // Set before the read, so a failed load leaves the number at the record asked for.
  n_ = n;
  if (rf_read(folder_, n) <= 0) return false;
  entry_ = load_entry(folder_, kSentViewTooLong, kSentViewLimit);
  // The folder keeps replies as RFC 822 messages of line-feed lines.
  shown_ = shown_message_text(entry_.text, kPacketInternet);
  set_packet_kind(kPacketInternet);
  set_header_block(true);
  set_utf8(shown_.utf8);
  // shown_ is a member, so the bytes handed over here outlive this call.
  set_text(shown_.text.data(), shown_.text.size(), 1);
  return true;
}

void SentViewer::draw_header_block() {
  const ConfigRecord& c = config();
  const Attribute frame = static_cast<Attribute>(c.hdr_frame);
  const Attribute value = static_cast<Attribute>(c.hdr_text);
  const int last_col = screen_last_col();
  const uint8_t* r = folder_.record();
  OffscreenFrame offscreen;
  fill_region(0, 0, 0, last_col, kTitleAttr, ' ');
  put_text(0, 0, "  << Mail-Sent folder >>", kTitleAttr);
  fill_region(1, 0, 4, last_col, frame, ' ');
  fill_region(5, 0, 5, last_col, frame, kHeaderFill);
  put_text(1, 2, "Msg#:", frame);
  put_text(3, 2, "  To:", frame);
  put_text(4, 2, "Subj:", frame);
  char buf[64];
  // n_ counts from 0: the first of 12 records shows as "1 of 12".
  std::snprintf(buf, sizeof buf, "%u of %u", static_cast<unsigned>(n_ + 1),
                static_cast<unsigned>(folder_.record_count()));
  put_text(1, 8, buf, value);
  put_text(1, 68, sent_date_text(get_le32(r + kSentTimeAt)).c_str(), value);
  put_field(3, 8, field(r, kSentToAt, 36).c_str(), value, 36);
  put_field(4, 8, field(r, kSentSubjectAt, 72).c_str(), value, 72);
  std::snprintf(buf, sizeof buf, "[lines:%d]", line_count());
  // With a last column of 79, "[lines:42]" starts at 69 and ends at 78, leaving one fill character
  // after it.
  put_text(5, last_col - static_cast<int>(std::strlen(buf)), buf, frame);
  draw_deleted_mark();
}

KeyHandling SentViewer::view_key(KeyCode key) {
  KeyCode k = key;
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  switch (k) {
    case key::kRight:
    case key::kLeft:
      return KeyHandling::kEndsRun;
    case key::kEnter:
      return KeyHandling::kHandled;
    case 'K':
      toggle_deleted();
      return KeyHandling::kHandled;
    case 'W':
      // Writes the entry's text as loaded, not the converted text on the screen.
      return over_view([this] { write_folder_message(entry_.text); });
    default:
      return KeyHandling::kIgnored;
  }
}

}  // namespace kelpo
