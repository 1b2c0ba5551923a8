/*
 * Shows messages of a MessageSequence one at a time, with a header block above a scrolling text,
 * and carries out the keys pressed there. For each message view() reads the header, loads the
 * text, sets up the Internet header reader, prepares the shown text and draws the block; that
 * order matters, as each step uses what the earlier ones left in header_, text_buffer_, rfc_ and
 * shown_. run() then handles keys through view_key() until one ends it, and view() steps the
 * sequence or leaves. Read, replied and mark flags are changed in place through xti_.
 * header_to_file() writes the same header details as plain lines.
 */
#include "reader/message_viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "packets/message_base.h"
#include "platform/cell_text.h"
#include "platform/codepage.h"
#include "reader/capture_hooks.h"
#include "reader/compose_hooks.h"
#include "reader/message_commands.h"
#include "reader/message_decode.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr int kHeaderTop = 1;
constexpr int kHeaderBottom = 5;
// The text window begins right below the header block, so this must stay kHeaderBottom + 1.
constexpr int kTextTop = 6;
constexpr uint8_t kHeaderFill = 0xB0;  // ░
constexpr int kStepBeepHz = 220;
constexpr int kStepBeepTicks = 2;
// Bits of the header's flags word shown as the attribute text.
constexpr uint16_t kAttrPrivate = 1;
constexpr uint16_t kAttrReceived = 4;
constexpr uint16_t kAttrLocal = 256;
constexpr uint16_t kAreaNetmail = 16;
// Below this the allocation is not halved any further.
constexpr std::size_t kSmallestLoad = 2048;
// Reads go in pieces that the file layer's int count holds easily.
constexpr std::size_t kReadPiece = 1 << 20;

const char kStatusTaglines[] =
    " ~F1~,^E^I-^Enter/^Import,^R-Reply,^L-List,~\xC4\x10~Next,~\x11\xC4~Prev,^A-Addrs,^T-Tagl,"
    "^@F-Save,^V-View";
const char kStatusPlain[] =
    " ~F1~, ^E^I - ^Enter/^Import, ^R - Reply, ^L - List,~\xC4\x10~ - Next, ~\x11\xC4~ - Prev, "
    "^A - Acronyms";

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

bool tagline_file_in_use() {
  const std::string& path = program_files().tagline_file;
  return !path.empty() && file_exists(path.c_str(), 0);
}

std::string attribute_text(uint16_t flags) {
  std::string s;
  if (flags & kAttrLocal) s += " Loc ";
  if (flags & kAttrPrivate) s += " Prv't ";
  if (flags & kAttrReceived) s += " Rec'd ";
  return s;
}

std::string marks_text(uint8_t marks) {
  std::string s;
  if (marks & kXtiSaveMark) s += "Save ";
  if (marks & kXtiReplyMark) s += "Reply ";
  if (marks & kXtiPrintMark) s += "Print ";
  if (marks & kXtiDelMark) s += "Del ";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Takes the array by reference so that its size is known: a field that fills its array without a
// NUL ends at the array's end.
template <std::size_t N>
std::string_view field_text(const char (&field)[N]) {
  return std::string_view(field, strnlen(field, N));
}

const char* yes_no(bool on) {
  return on ? "Yes" : "No";
}

// A fixed-width line of the printable header: texts placed at columns, blanks between.
// Its cells hold characters, so that decoded fields keep their columns; the line is written in
// code page 437, or in UTF-8 beside a decoded text.
class PrintLine {
 public:
  // A line starts out as 79 fill characters and each put overwrites cells, so later texts win
  // where two overlap and the length in cells never changes.
  explicit PrintLine(char fill = ' ') : cells_(kWidth, cell_of_cp437(static_cast<uint8_t>(fill))) {}
  void put(int column, const std::string& cp437) {
    for (std::size_t i = 0; i < cp437.size() && column + static_cast<int>(i) < kWidth; ++i)
      cells_[static_cast<std::size_t>(column) + i] = cell_of_cp437(static_cast<uint8_t>(cp437[i]));
  }
  void put_utf8(int column, std::string_view utf8, int width) {
    const std::string cells = utf8_as_cells(utf8);
    int at = column;
    // Advances one column per decoded character, not per byte, so a two-byte letter takes one cell
    // and the next label keeps its column. Stops at `width` cells or at the line's end.
    for (std::size_t pos = 0; pos < cells.size() && at < kWidth && at < column + width;) {
      char32_t c = 0;
      const std::size_t len = utf8_decode(cells, pos, c);
      cells_[static_cast<std::size_t>(at++)] = c;
      // A decoded length of 0 would repeat the same position forever, so it ends the loop instead.
      pos += len ? len : cells.size();
    }
  }
  std::string text(bool utf8) const {
    std::string out;
    for (char32_t c : cells_) {
      if (utf8) {
        out += utf8_encode(c);
      } else {
        // A character that code page 437 lacks becomes '?', which keeps the line at one byte per
        // cell.
        const int b = cp437_of_cell(c);
        out += b < 0 ? '?' : static_cast<char>(b);
      }
    }
    return out;
  }

 private:
  static constexpr int kWidth = 79;
  std::u32string cells_;
};

}  // namespace

MessageViewer::MessageViewer(MessageBase* base) : base_(base) {}

MessageViewer::~MessageViewer() = default;

// --- the current message ---

bool MessageViewer::read_current_header() {
  header_ = FtiRecord{};
  header_offset_ = list_ ? list_->message_header_offset() : 0;
  // Without a base the flags go to spare bytes, so code that sets marks through xti_ still has
  // somewhere to write.
  xti_ = spare_xti_;
  if (!base_) return false;
  xti_ = xti_entry(*base_, header_offset_);
  // The offset is cast to a signed 32-bit value for the read; a larger one would turn negative.
  if (header_offset_ > static_cast<uint32_t>(INT32_MAX)) return false;
  return read_fti_record(base_->fti_handle(), static_cast<int32_t>(header_offset_), header_) == 1;
}

// Fills text_buffer_ and ends it with a NUL; text_size_ holds the length. The buffer may be longer
// than the text, since it is kept for later messages and grows when one needs more, so its own
// size says nothing about the message.
MessageViewer::LoadResult MessageViewer::load_text() {
  text_size_ = 0;
  const std::size_t wanted = header_.text_length;
  // The whole message is loaded, but never more than the text file holds after the offset.
  std::size_t available = 0;
  const Handle h = base_ ? base_->text_handle() : 0;
  const int32_t file_bytes = h > 0 ? file_length(h) : 0;
  // An offset at or past the end of the file leaves 0 bytes available. For a header that promises
  // 5000 bytes with 3000 left in the file, 3000 are loaded.
  if (file_bytes > 0 && header_.text_offset < static_cast<uint32_t>(file_bytes))
    available =
        std::min<std::size_t>(wanted, static_cast<std::size_t>(file_bytes) - header_.text_offset);
  std::size_t size = available;
  // Each failed allocation halves the request: 100000 bytes become 50000, then 25000, until one
  // succeeds or the size that failed is below kSmallestLoad.
  for (;;) {
    try {
      if (text_buffer_.size() < size + 1) {
        // Freed before the new one is requested, so that the old and the new buffer need not fit
        // in memory together.
        std::vector<char>().swap(text_buffer_);  // a buffer too small is freed first
        text_buffer_.resize(size + 1);
      }
      break;
    } catch (const std::bad_alloc&) {
      if (size < kSmallestLoad) {
        // Callers may still use the buffer after a failure, so one NUL is kept in it.
        text_buffer_.assign(1, '\0');
        return kLoadFailed;
      }
      size /= 2;
    }
  }
  std::size_t got = 0;
  if (size > 0 && file_seek(h, static_cast<int32_t>(header_.text_offset), 0) >= 0) {
    while (got < size) {
      const int piece = static_cast<int>(std::min(kReadPiece, size - got));
      const int n = file_read(h, text_buffer_.data() + got, piece);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      // A piece that comes back short is taken as the end of the file.
      if (n < piece) break;
    }
  }
  text_buffer_[got] = '\0';
  text_size_ = got;
  // A message of length 0 counts as complete. Otherwise a request cut down for lack of memory is
  // told apart from a file that ends too early or fails to read.
  if (got == wanted) return kLoadComplete;
  if (size < available) return kLoadPartial;
  return kLoadDamaged;
}

AreaInfo MessageViewer::area() const {
  if (!base_) return AreaInfo{};
  if (kind_ == kPacketQwk) {
    // A QWK header keeps its conference number; the areas are numbered by it.
    AreaEntry entry;
    // The lookup takes the number as text, so conference 12 becomes "12".
    std::snprintf(entry.area_number, sizeof entry.area_number, "%u",
                  static_cast<unsigned>(header_.origin_net));
    return area_info_of_entry(*base_, entry);
  }
  return area_of_header(*base_, header_offset_);
}

// Picks the first name there is: the fixed text for area "*****", then the title, then the echo
// tag, and "Area unknown" when the area has none of them. A null or zero-sized buffer is returned
// untouched.
const char* MessageViewer::area_description(char* out, std::size_t size) const {
  if (!out || size == 0) return out;
  const AreaInfo a = area();
  const char* text = "Area unknown";
  if (std::strcmp(a.area_number, "*****") == 0)
    text = "Personal mails";
  else if (a.title[0])
    text = a.title;
  else if (a.echo_tag[0])
    text = a.echo_tag;
  return u4ncpy(out, text, size);
}

// Rebuilds shown_ from the loaded bytes, so the O key can switch views without reading the file
// again. The window is given a pointer into shown_.text, a member that outlives this call.
void MessageViewer::show_text() {
  shown_ = shown_message_text(std::string_view(text_buffer_.data(), text_size_), kind_, raw_view_);
  set_utf8(shown_.utf8);
  // The start is sought in the converted text, as its offsets can differ from those in
  // text_buffer_.
  const std::size_t start = shown_text_start(shown_.text.data(), shown_.text.size(), kind_);
  set_text(shown_.text.data() + start, shown_.text.size() - start, 1);
}

// --- drawing ---

void MessageViewer::draw_field(int row, int col, std::string_view stored, Attribute attr, int width,
                               bool pad) {
  // Limits the width to the columns left on the screen. The unpadded code page 437 branch does not
  // use it and draws the stored text to its end.
  width = std::min(width, screen_last_col() + 1 - col);
  if (!shown_.utf8) {
    // A string_view need not end in a NUL, which the drawing calls taking a C string depend on,
    // hence the copy.
    const std::string text(stored);
    if (pad)
      put_field(row, col, text.c_str(), attr, width);
    else
      put_text(row, col, text.c_str(), attr);
    return;
  }
  // the header record's fields are in the charset the text's kludges name
  const std::string_view fidonet_text =
      is_rfc_kind(kind_) ? std::string_view() : std::string_view(text_buffer_.data(), text_size_);
  const std::string text = shown_field(stored, kind_, fidonet_text);
  if (pad)
    write_utf8_field(row, col, text, attr, width);
  else
    write_utf8(row, col, text, attr, width);
}

void MessageViewer::show_view_status() {
  shell_show_status(tagline_file_in_use() ? kStatusTaglines : kStatusPlain);
}

// Draws the whole block anew from header_, xti_, rfc_ and shown_, so any change to these calls for
// another run of it. show_text() must have run before, as the line count and the choice between
// stored and decoded fields come from there.
void MessageViewer::draw_header_block() {
  const ConfigRecord& c = config();
  const Attribute frame = static_cast<Attribute>(c.hdr_frame);
  const Attribute value = static_cast<Attribute>(c.hdr_text);
  const int last_col = screen_last_col();
  OffscreenFrame offscreen;
  fill_region(kHeaderTop, 0, kHeaderBottom, last_col, frame, ' ');
  fill_region(kHeaderTop, 1, kHeaderBottom - 1, 77, frame, ' ');
  fill_region(kHeaderBottom, 0, kHeaderBottom, last_col, frame, kHeaderFill);

  char buf[96];
  put_text(1, 2, "Msg#:", frame);
  // Positions count from 0, so the first of 12 messages reads "1 of 12".
  const int position = list_ ? list_->message_position() + 1 : 0;
  const int total = list_ ? list_->message_total() : 0;
  std::snprintf(buf, sizeof buf, "%u of %u", static_cast<unsigned>(position),
                static_cast<unsigned>(total));
  put_text(1, 8, buf, value);
  if (is_rfc_kind(kind_)) {
    put_text(1, 30, (header_.origin_net & kRfcNews) ? "news" : "mail", value);
    // Ends before column 78 and never runs into the kind text.
    std::string date = rfc_.value(rfc_field::kDate);
    // At most 43 characters are kept, so the date starts at column 35 or later, past "news" or
    // "mail" at 30 to 33. A date of 31 characters starts at column 47.
    date.resize(std::min<std::size_t>(date.size(), 78 - 35));
    draw_field(1, 78 - static_cast<int>(date.size()), date, value, static_cast<int>(date.size()),
               false);
  } else {
    put_text(1, 30, attribute_text(header_.flags).c_str(), value);
    put_text(1, 52, "Date:", frame);
    put_field(1, 58, header_.date, value, static_cast<int>(std::strlen(header_.date)));
  }

  put_text(2, 2, "From:", frame);
  // Internet mail: the name of the whole From: line, which the header record may cut
  const std::string from =
      is_rfc_kind(kind_) && shown_.utf8 ? shown_rfc_name(rfc_.value(rfc_field::kFrom)) : "";
  if (!from.empty())
    write_utf8(2, 8, from, value, sizeof header_.from);
  else
    draw_field(2, 8, field_text(header_.from), value, sizeof header_.from, false);
  if ((area().area_flags & kAreaNetmail) && header_.origin_zone != 0) {
    std::snprintf(buf, sizeof buf, "%u:%u/%u", static_cast<unsigned>(header_.origin_zone),
                  static_cast<unsigned>(header_.origin_net),
                  static_cast<unsigned>(header_.origin_node));
    // Right-aligned to end in column 49: "2:280/100" has 9 characters and starts at column 41. It
    // is drawn after the name, so it stays whole if the two meet.
    put_text(2, 50 - static_cast<int>(std::strlen(buf)), buf, value);
  }
  // The first xti byte holds the read and replied flags, the second the user's marks.
  const uint8_t status = xti_ ? xti_[0] : 0;
  const uint8_t marks = xti_ ? xti_[1] : 0;
  put_text(2, 52, "Read:", frame);
  put_text(2, 58, yes_no(status & kXtiRead), value);
  put_text(2, 65, "Replied:", frame);
  put_text(2, 74, yes_no(status & kXtiReplied), value);

  put_text(3, 2, "  To:", frame);
  draw_field(3, 8, field_text(header_.to), value, sizeof header_.to, false);
  put_text(3, 52, "Mark:", frame);
  put_text(3, 58, marks_text(marks).c_str(), value);

  put_text(4, 2, "Subj:", frame);
  // Internet mail: the whole subject of the header block, which the header record may cut
  const std::string subject =
      is_rfc_kind(kind_) && shown_.utf8 ? rfc_.value(rfc_field::kSubject) : std::string();
  // Falls back to the record's subject when the header block gave none. Padding clears the rest of
  // the 72 columns.
  draw_field(4, 8, subject.empty() ? field_text(header_.subject) : std::string_view(subject), value,
             72, true);

  std::snprintf(buf, sizeof buf, "[lines:%d]", line_count());
  put_text(kHeaderBottom, last_col - static_cast<int>(std::strlen(buf)), buf, frame);
  if (raw_view_ && decoding_on()) put_text(kHeaderBottom, 2, "[as stored: O decodes]", frame);
}

// --- the viewing loop ---

ViewEnd MessageViewer::view(MessageSequence& list) {
  list_ = &list;
  if (list.message_total() <= 0) return ViewEnd::kLeft;
  kind_ = config().packet_type;
  const ConfigRecord& c = config();
  init(kTextTop, 0, screen_last_row() - 1, screen_last_col(), c.msg_text, ui_colors.list_bar,
       c.msg_text);
  set_packet_kind(kind_);
  set_header_block(is_rfc_kind(kind_));
  set_bar_shown(false);

  SavedScreen screen;
  ViewEnd result = ViewEnd::kLeft;
  for (;;) {
    // Reset on each round, because a step that succeeded has left kPastLast or kBeforeFirst in it.
    result = ViewEnd::kLeft;
    if (!read_current_header()) {
      show_message("The header of this message cannot be read from the packet");
      break;
    }
    const LoadResult loaded = load_text();
    if (loaded == kLoadFailed) {
      show_message("Not enough memory to load this message");
      break;
    }
    if (loaded == kLoadPartial)
      show_message(
          "Message will be partially loaded for viewing;due to the lack of memory at this time");
    else if (loaded == kLoadDamaged)
      show_message("The packet holds only part of this message;the part found is shown");

    // Cleared for every kind of packet, so that no header line of the previous message can turn up
    // under this one.
    rfc_.clear();
    if (is_rfc_kind(kind_)) {
      rfc_.set(text_buffer_.data(), text_size_, header_.origin_zone);
      if (base_)
        rfc_.set_files(base_->fti_handle(), base_->text_handle(), base_->fti_record_length(),
                       header_);
    }
    // Comes before the header block is drawn, which needs the new text's line count.
    show_text();
    {
      OffscreenFrame frame;
      show_view_status();
      draw_header_block();
    }
    const KeyCode key = run();
    // Set when the run ends, whatever key ended it. The block was drawn before that, so a message
    // opened for the first time still says "Read: No" while it is on screen.
    if (xti_) xti_[0] |= kXtiRead;

    int step = 0;
    switch (key) {
      case key::kRight:
      case key::kEnter:
      case key::kSpace:
        step = 1;
        // Stands only if the step below fails; otherwise the loop goes on and resets it.
        result = ViewEnd::kPastLast;
        break;
      case key::kLeft:
        step = -1;
        result = ViewEnd::kBeforeFirst;
        break;
      case key::kEsc:
      case key::kIns:
        result = ViewEnd::kLeft;
        break;
      default:  // Tab and the rest show the message under the bar again from the top
        break;
    }
    // A break inside the switch leaves just the switch, so the keys that close the viewer are
    // tested again here.
    if (key == key::kEsc || key == key::kIns) break;
    if (step != 0 && !list.step_message(step)) {
      beep(kStepBeepHz, kStepBeepTicks);
      break;
    }
  }
  return result;
}

bool MessageViewer::write_message(KeyCode key) {
  constexpr uint16_t kRfcMailingList = 1;  // the header's word at 182
  const bool reply = key == 'R';
  // The question is put for Internet messages flagged as list mail. Forwarding skips it.
  if (is_rfc_kind(kind_) && key != 'F' && (header_.origin_net & kRfcMailingList)) {
    const KeyCode who = ask_choice(reply ? "Reply to: A) All, P) Poster of this message"
                                         : "Mail to: A) All, P) Poster of this message",
                                   "AP", kAlertAttr);
    // Esc gives up a reply. For the other keys any answer but A chooses the poster.
    if (reply && who == key::kEsc) return false;
    rfc_.set_reply_mode(who == 'A' ? RfcHeaderReader::kReplyReplyTo : RfcHeaderReader::kReplyFrom);
  } else {
    rfc_.set_reply_mode(RfcHeaderReader::kReplyFrom);
  }
  const AreaInfo where = area();
  // The request holds pointers to `where`, `source`, header_ and rfc_, so these locals have to
  // live until compose_message() returns.
  ComposeRequest request;
  request.action = reply        ? ComposeAction::kReply
                   : key == 'F' ? ComposeAction::kForward
                   : key == 'I' ? ComposeAction::kImport
                                : ComposeAction::kNewMessage;
  request.source = &header_;
  request.area = &where;
  // the text shown is the text quoted or forwarded
  const ShownText source = text_for_reply(shown_, kind_);
  if (reply || key == 'F') {
    const std::size_t start = shown_text_start(source.text.data(), source.text.size(), kind_);
    request.text = source.text.data() + start;
    request.length = source.text.size() - start;
    request.utf8 = source.utf8;
  }
  request.origin_address = origin_address();
  request.headers = is_rfc_kind(kind_) ? &rfc_ : nullptr;
  if (!compose_message(request)) return false;
  // Marked after composing has succeeded, so an abandoned reply leaves the flag as it was.
  if (reply && xti_) xti_[0] |= kXtiReplied;
  return true;
}

// XOR flips the one mark and leaves the others alone; the block is redrawn because its Mark: field
// lists them.
void MessageViewer::toggle_mark(uint8_t mask) {
  if (!xti_) return;
  xti_[1] ^= mask;
  draw_header_block();
}

// kEndsRun hands the key to view(), which steps or leaves; kIgnored leaves it to the text window
// underneath; kHandled means nothing more is to be done, which also swallows keys that do not
// apply to the current message.
KeyHandling MessageViewer::view_key(KeyCode key) {
  KeyCode k = key;
  if (k >= 'a' && k <= 'z') k = static_cast<KeyCode>(k - 'a' + 'A');
  switch (k) {
    case key::kRight:
    case key::kLeft:
    case key::kTab:
    case key::kIns:
      return KeyHandling::kEndsRun;
    case key::kSpace:
      // Space is passed on while there is more text below and ends the run at the end of the text,
      // where view() takes it as a step to the next message.
      return at_end() ? KeyHandling::kEndsRun : KeyHandling::kIgnored;
    case key::kF1:
      return over_view([] { shell_view_help_topic("HELPVIEW.003", " Help "); });
    case 'K':
      toggle_mark(kXtiDelMark);
      return KeyHandling::kHandled;
    case key::kAltP:
      toggle_mark(kXtiPrintMark);
      return KeyHandling::kHandled;
    case key::kAltS:
      toggle_mark(kXtiSaveMark);
      return KeyHandling::kHandled;
    case 'L':
      return over_view([] { shell_open_quick_menu(); });
    case 'O':
      // The message as stored, and back: nothing that decoding changes stays hidden.
      if (!decoding_on()) return KeyHandling::kHandled;
      // view() does not reset this, so the choice carries over to the messages stepped to next.
      raw_view_ = !raw_view_;
      show_text();
      {
        OffscreenFrame frame;
        // The text was replaced by show_text(), so the page is drawn again, and the block too,
        // since its fields, line count and "as stored" note depend on the view.
        draw_page();
        draw_header_block();
      }
      return KeyHandling::kHandled;
    case key::kAltJ:
      return over_view([] { shell_dos_shell(); });
    case key::kAltA:
      return over_view([] { shell_view_acronyms(); });
    case 'H':
      if (!is_rfc_kind(kind_)) return KeyHandling::kHandled;
      return over_view([this] { show_message_header(*this); });
    case 'T':
      if (!tagline_file_in_use()) return KeyHandling::kHandled;
      return over_view([this] {
        if (capture_hooks().tagline)
          capture_hooks().tagline(*this);
        else
          not_available_yet();
      });
    case 'A':
      return over_view([this] {
        if (capture_hooks().address)
          capture_hooks().address(*this);
        else
          not_available_yet();
      });
    case 'E':
    case 'I':
    case 'F':
    case 'R':
      // Saved and restored by hand here because the result of write_message() decides what
      // follows.
      save_view_screen();
      if (write_message(k)) {
        restore_view_screen();
        // Must come after the restore, which would otherwise put the old block back over the new
        // mark.
        draw_header_block();  // the replied mark
      } else {
        restore_view_screen();
      }
      return KeyHandling::kHandled;
    case 'D':
      return over_view([this] { decode_message(*this); });
    case 'P':
      return over_view([this] { print_message(*this); });
    case 'V':
      return over_view([] { view_written_file(); });
    case 'W':
      return over_view([this] { write_message_to_file(*this); });
    case key::kAltW:
      return over_view([this] { export_rfc_message(*this); });
    case key::kAltF:
      return over_view([this] { save_message_to_folder(*this, ReceivedFolderChoice::kLocal); });
    case key::kAltG:
      return over_view([this] { save_message_to_folder(*this, ReceivedFolderChoice::kGlobal); });
    default:
      return KeyHandling::kIgnored;
  }
}

// --- the printable header ---

int MessageViewer::header_to_file(Handle file) {
  std::string lines[7];
  char description[64];
  area_description(description, sizeof description);

  PrintLine area('-');
  area.put(2, " Area : ");
  area.put(10, std::string(description) + " ");
  // Put last, so a description long enough to reach column 60 is covered by the packet name and
  // not the other way round.
  area.put(60, std::string("( ") + (base_ ? base_->packet_name() : "") + " )");
  // Beside a decoded text the header is UTF-8 too, with its fields decoded.
  const bool utf8 = shown_.utf8;
  const std::string_view fidonet_text =
      is_rfc_kind(kind_) ? std::string_view() : std::string_view(text_buffer_.data(), text_size_);
  // Cuts a stored field to its width in bytes, a decoded one in characters, so both end in the
  // same column.
  auto put_field = [&](PrintLine& line, int column, std::string_view stored, int width) {
    if (utf8)
      line.put_utf8(column, shown_field(stored, kind_, fidonet_text), width);
    else
      line.put(column, std::string(stored.substr(0, static_cast<std::size_t>(width))));
  };
  lines[1] = area.text(utf8);

  char number[16];
  std::snprintf(number, sizeof number, "%u ", static_cast<unsigned>(header_.message_number));
  PrintLine msg;
  msg.put(2, "Msg#");
  msg.put(8, number);
  msg.put(30, attribute_text(header_.flags));
  msg.put(52, "Date:");
  msg.put(58, header_.date);
  lines[2] = msg.text(utf8);

  const uint8_t status = xti_ ? xti_[0] : 0;
  const uint8_t marks = xti_ ? xti_[1] : 0;
  PrintLine from;
  from.put(2, "From:");
  put_field(from, 8, field_text(header_.from), sizeof header_.from);
  from.put(52, "Read:");
  from.put(58, yes_no(status & kXtiRead));
  from.put(65, "Replied:");
  from.put(74, yes_no(status & kXtiReplied));
  lines[3] = from.text(utf8);

  PrintLine to;
  to.put(2, "  To:");
  put_field(to, 8, field_text(header_.to), sizeof header_.to);
  to.put(52, "Mark:");
  to.put(58, marks_text(marks));
  lines[4] = to.text(utf8);

  PrintLine subject;
  subject.put(2, "Subj:");
  // 72 cells from column 8 would reach column 79, but the line ends at 78, so PrintLine drops the
  // last one.
  put_field(subject, 8, field_text(header_.subject), 72);
  lines[5] = subject.text(utf8);

  lines[6] = PrintLine('-').text(utf8);

  for (const std::string& line : lines) {
    const std::string out = line + "\r\n";
    // The byte count is compared and not the 79 cells, since in UTF-8 a line can take more bytes
    // than it has columns.
    if (file_write(file, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size()))
      return 0;
  }
  return 1;
}

}  // namespace kelpo
