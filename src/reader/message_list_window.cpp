/*
 * Draws a list of messages and turns keys pressed in it into reordering, marking, composing and
 * saving. The rows come from index_, which fill() gathers and change_order() reorders; the flags
 * behind the '-', '~' and '*' signs live in the message base's xti entries, while list marks live
 * in the index. draw_row() reads a header into row_header_, writes the stored bytes, then draws
 * decoded fields over them where that is needed. After set_base() the list stays empty until
 * fill() runs. A viewer walks the same rows through step_message(), which moves the bar along.
 */
#include "reader/message_list_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "packets/message_base.h"
#include "reader/compose_hooks.h"
#include "reader/rfc_header_reader.h"
#include "reader/save_messages.h"
#include "reader/shown_text.h"
#include "storage/file_layer.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr const char kStatus[] =
    " ~F1~,~Ent~-View, ^E/^I-^Enter/^Import, ^M-Mark, ^W-Write, ~F9~-Sort, ^L-List";
constexpr const char kAskOrder[] = " Ordered by : F) From, T) To, S) Subject, M) Message # ";
constexpr Attribute kOrderAttr = 15;
constexpr int kOrderColumn = 60;
constexpr uint8_t kMarkedChar = 0x10;  // ► in code page 437

// The names are all six characters wide, "[To]  " by means of two blanks, so a new name drawn over
// the old one leaves nothing of it behind.
const char* order_name(int order) {
  switch (order) {
    case kOrderFrom:
      return "[From]";
    case kOrderTo:
      return "[To]  ";
    case kOrderSubject:
      return "[Subj]";
    default:
      return "[Msg#]";
  }
}

// Copies until `width` characters, the NUL or the end of the line, whichever comes first; columns
// not written keep their blanks. A 20-wide field at column 53 of a 60-column line is cut to 7
// characters. The column must not be negative.
void put_at(std::string& line, int column, const char* text, int width) {
  for (int i = 0; i < width && text[i] && column + i < static_cast<int>(line.size()); ++i)
    line[static_cast<std::size_t>(column + i)] = text[i];
}

}  // namespace

MessageListWindow::MessageListWindow(MessageBase* base) : base_(base), index_(base) {
  set_list_size(0, 0);
}

void MessageListWindow::place(int top, int left, int bottom, int right, int normal_attr) {
  init_as_list(top, left, bottom, right);
  if (normal_attr > 0) set_colors(normal_attr, 0, 0);
  // Count and current row are handed back unchanged, so a filled list can be placed again without
  // losing its position.
  set_list_size(count(), current());
}

void MessageListWindow::set_base(MessageBase* base) {
  // The cache is keyed by offsets into the old base's text file, which mean nothing in another
  // base.
  row_charsets_.clear();
  base_ = base;
  index_.set_base(base);
  index_.clear();
  set_list_size(0, 0);
}

int MessageListWindow::fill(uint32_t first_offset, int records, const MessageFilter& filter) {
  const int n = index_.fill(first_offset, records, filter);
  set_list_size(n, 0);
  // The bar's screen row is kept apart from the current message, so resetting the message alone
  // would leave the bar where it last stood.
  set_bar_row(top());
  return n;
}

uint32_t MessageListWindow::current_offset() const {
  return has_current() ? index_.offset_of_row(current()) : 0;
}

bool MessageListWindow::current_marked() const {
  return has_current() && index_.marked(current());
}

bool MessageListWindow::read_current_header(FtiRecord& out) const {
  return index_.read_header(current(), out);
}

// Works out which message is to stand on the top line and derives the bar's screen row from that.
// With 100 messages and 20 lines, a jump to row 90 out of view gives a first row of min(90, 80) =
// 80 and the bar on the eleventh line; a jump to row 30 puts it on the top line. A row outside the
// list changes nothing.
void place_bar_on_row(ListWindow& list, int row) {
  if (row < 0 || row >= list.count()) return;
  const int rows = list.window_height();
  // The list stores no first visible row: it follows from the current message less the bar's
  // distance from the top line.
  const int first_shown = list.current() - (list.bar_row() - list.top());
  int first;
  if (list.has_current() && row >= first_shown && row < first_shown + rows)
    first = first_shown;
  else
    first = std::min(row, std::max(0, list.count() - rows));
  list.set_list_size(list.count(), row);
  list.set_bar_row(list.top() + row - first);
}

// Returns false when skip() did not move, which the viewer takes as the end of the list. The bar
// moves by the signed distance; at the edge of the window the clamp holds it, so the page scrolls
// instead.
bool MessageListWindow::step_message(int direction) {
  const int moved = skip(direction);
  if (moved == 0) return false;
  // The bar follows, so that the list shows the message viewed last when it comes back.
  set_bar_row(std::clamp(bar_row() + moved, top(), bottom()));
  return true;
}

KeyCode MessageListWindow::run() {
  shell_show_status(kStatus, true);
  show_order();
  return RowListWindow::run();
}

void MessageListWindow::show_order() const {
  char text[32];
  std::snprintf(text, sizeof text, "List order:%s", order_name(index_.order()));
  put_text(screen_last_row() - 1, kOrderColumn, text, kOrderAttr);
}

void MessageListWindow::change_order() {
  // The modulo leads from the last order back to the first. In a long list this value is replaced
  // by the answer below.
  int order = (index_.order() + 1) % kOrderCount;
  if (count() >= kAskOrderFrom) {
    switch (ask_choice(kAskOrder, "FTSM", kAlertAttr)) {
      case 'T':
        order = kOrderTo;
        break;
      case 'S':
        order = kOrderSubject;
        break;
      case 'M':
        order = kOrderNumber;
        break;
      // F lands here, and so does every answer other than T, S and M.
      default:
        order = kOrderFrom;
        break;
    }
  }
  // The index is reordered before refresh() so that the rows are drawn in the new order, and
  // show_order() reads the order back from the index, so it has to come after.
  index_.set_order(order);
  set_message_list_order(static_cast<int16_t>(order));
  refresh(1);
  show_order();
}

// Flips the flag in the message base's own entry, so the viewer, which reads the same byte, shows
// the change too. The mark from toggle_list_mark() is a separate thing kept in the index.
void MessageListWindow::toggle_del_mark() {
  if (!has_current() || !base_) return;
  xti_entry(*base_, current_offset())[1] ^= kXtiDelMark;
  draw_line(1);
}

void MessageListWindow::toggle_list_mark() {
  if (!has_current()) return;
  index_.toggle_mark(current());
  // Drawn before the bar moves on, since the line drawn is the current one.
  draw_line(1);
  line_down();  // stays on the last row rather than wrapping
}

KeyHandling MessageListWindow::handle_key(KeyCode key) {
  switch (key) {
    case key::kF1:
      shell_view_help_topic("HELPVIEW.002", " Help ");
      return KeyHandling::kHandled;
    case key::kF9:
      change_order();
      return KeyHandling::kHandled;
    case key::kEnter:
      // Enter on a message is passed on as ignored so that the base class can end the run with it;
      // in an empty list it is swallowed, so a caller never gets Enter without a message.
      return has_current() ? KeyHandling::kIgnored : KeyHandling::kHandled;
    default:
      break;
  }
  // Folds lower case for the comparison only; `key` itself stays as typed, which is why the import
  // test below checks both cases.
  switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
    case 'E':
    case 'I':
      if (has_current() && base_)
        compose_from_message(
            *base_, current_offset(),
            key == 'I' || key == 'i' ? ComposeAction::kImport : ComposeAction::kNewMessage);
      return KeyHandling::kHandled;
    case 'K':
      toggle_del_mark();
      return KeyHandling::kHandled;
    case 'L':
      shell_open_quick_menu();
      return KeyHandling::kHandled;
    case 'M':
      toggle_list_mark();
      return KeyHandling::kHandled;
    case 'W':
      save_marked_messages(*this);
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

void draw_list_headings(const BrowseWindow& list,
                        std::initializer_list<std::pair<int, const char*>> headings) {
  const int row = list.outer_top() + 1;
  const Attribute attr = fg_with_bg(ui_colors.flag_fg_third, list.normal_attr());
  const int width = list.window_width();
  for (const auto& [col, text] : headings) {
    // A heading that starts beyond the width is left out and one that crosses the edge is cut: "
    // Subject " (9 characters) at column 53 of a 58-column list shows 5 of them.
    if (col < width)
      put_field(row, list.left() + col, text, attr,
                std::min(static_cast<int>(std::strlen(text)), width - col));
  }
  put_repeated(row + 1, list.left(), "\xC4", width, list.normal_attr());
}

void MessageListWindow::draw_title() {
  draw_list_headings(*this, {{3, "Msg #"}, {9, " From "}, {31, " To "}, {53, " Subject "}});
}

void MessageListWindow::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  cast_box_shadow(top_row, left_col, bottom_row, right_col);
}

// The message comes from current(), while `row` is just the screen line to draw on, so the caller
// must have made the row's message current. Leaves its header in row_header_, which the decoding
// steps and row_charset() rely on.
void MessageListWindow::draw_row(int row, Attribute attr, int is_current) {
  std::string line(static_cast<std::size_t>(window_width()), ' ');
  if (!has_current() || !base_) {
    draw_row_text(row, line.c_str(), attr);
    return;
  }
  index_.read_header(current(), row_header_);
  const uint8_t* status = xti_entry(*base_, current_offset());
  // One column shows one sign, so the states are ranked: a list mark hides '-', which hides '~',
  // which hides '*'. A message both read and replied to shows '~'.
  char state = ' ';
  if (status[1] & kXtiDelMark)
    state = '-';
  else if (status[0] & kXtiReplied)
    state = '~';
  else if (status[0] & kXtiRead)
    state = '*';
  if (index_.marked(current())) state = static_cast<char>(kMarkedChar);
  if (line.size() > 1) line[1] = state;

  char number[8];
  // Left-aligned in columns 2 to 7, padded with blanks; digits after the sixth are not shown.
  std::snprintf(number, sizeof number, "%-6u", static_cast<unsigned>(row_header_.message_number));
  put_at(line, 2, number, 6);
  put_at(line, 9, row_header_.from, 20);
  put_at(line, 31, row_header_.to, 20);
  put_at(line, 53, subject_without_re(row_header_.subject), 20);

  // The row under the bar keeps the bar's colour. On others the personal colour is applied last,
  // so it wins over the one for read or deleted messages; the background stays as it was.
  if (!is_current) {
    if ((status[0] & (kXtiRead | kXtiReplied)) || (status[1] & kXtiDelMark))
      attr = fg_with_bg(ui_colors.flag_fg_first, attr);
    if (is_personal(config(), base_->header(), row_header_.to))
      attr = fg_with_bg(ui_colors.flag_fg_third, attr);
  }
  draw_row_text(row, line.c_str(), attr);
  // Internet mail: header words decoded over the stored ones
  const int kind = config().packet_type;
  if (!decoding_on()) return;
  if (kind != kPacketInternet && kind != kPacketSoup) {
    draw_fidonet_fields(row, attr);
    return;
  }
  // Redraws one field in its decoded form. Plain ASCII without "=?" is already right on screen and
  // is left alone, which spares most of the work on ordinary rows.
  auto decoded = [&](int column, const char* stored, std::size_t size, const char* field) {
    const std::string_view raw(stored, strnlen(stored, size));
    if (raw.find("=?") == std::string_view::npos &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; }))
      return;
    std::string shown = shown_field(raw, kind);
    // A word the header record cut short: the whole field from the message's header block.
    if (field && shown.find("=?") != std::string::npos) {
      // "=?" still present after decoding means an encoded word lost its end, so the field is
      // fetched from the text file. To passes a null field and is shown as far as the record holds
      // it.
      const std::string whole = rfc_field_from_text(base_->text_handle(), row_header_.text_offset,
                                                    row_header_.origin_zone, field);
      if (!whole.empty())
        shown = field == rfc_field::kFrom ? shown_rfc_name(whole)
                                          : shown_field(subject_without_re(whole.c_str()), kind);
    }
    if (column < window_width())
      write_utf8_field(row, left() + column, shown, attr, std::min(20, window_width() - column));
  };
  decoded(9, row_header_.from, sizeof row_header_.from, rfc_field::kFrom);
  decoded(31, row_header_.to, sizeof row_header_.to, nullptr);
  const char* subject = subject_without_re(row_header_.subject);
  // The subject may start some bytes into its array, so the size shrinks by the same amount: with
  // 4 bytes skipped, 4 fewer may be scanned.
  decoded(53, subject,
          sizeof row_header_.subject - static_cast<std::size_t>(subject - row_header_.subject),
          rfc_field::kSubject);
}

// Needs row_header_ filled and base_ set. The reference returned points into the map, whose
// elements stay put when others are added.
const std::string& MessageListWindow::row_charset() {
  const auto found = row_charsets_.find(row_header_.text_offset);
  if (found != row_charsets_.end()) return found->second;
  // The kludges come first in these texts; a message larger than this is not read whole for them.
  constexpr uint32_t kMostRead = 65536;
  std::string text(std::min(row_header_.text_length, kMostRead), '\0');
  const Handle h = base_->text_handle();
  // The offset must fit the signed 32-bit seek. When nothing can be read the text is empty, and
  // the result for it is cached as well, so a failing message is not tried again on each redraw.
  if (h <= 0 || text.empty() || row_header_.text_offset > static_cast<uint32_t>(INT32_MAX) ||
      file_seek(h, static_cast<int32_t>(row_header_.text_offset), 0) < 0) {
    text.clear();
  } else {
    const int got = file_read(h, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  }
  return row_charsets_[row_header_.text_offset] = fidonet_field_charset(text, config().packet_type);
}

// Draws over the row that draw_row() has just written, touching just the fields that hold bytes
// beyond ASCII.
void MessageListWindow::draw_fidonet_fields(int row, Attribute attr) {
  struct Field {
    int column;
    std::string_view stored;
  };
  const char* subject = subject_without_re(row_header_.subject);
  const Field fields[] = {
      {9, {row_header_.from, strnlen(row_header_.from, sizeof row_header_.from)}},
      {31, {row_header_.to, strnlen(row_header_.to, sizeof row_header_.to)}},
      {53,
       {subject, strnlen(subject, sizeof row_header_.subject -
                                      static_cast<std::size_t>(subject - row_header_.subject))}},
  };
  // ASCII reads the same in every charset: only a row with other bytes needs its text's kludges.
  auto beyond_ascii = [](std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return (c & 0x80) != 0; });
  };
  // Checked before row_charset(), because that call may have to read the message text from disk.
  if (std::none_of(std::begin(fields), std::end(fields),
                   [&](const Field& f) { return beyond_ascii(f.stored); }))
    return;
  const std::string& charset = row_charset();
  if (charset.empty()) return;  // code page 437, as drawn
  for (const Field& f : fields)
    if (beyond_ascii(f.stored) && f.column < window_width())
      write_utf8_field(row, left() + f.column, shown_fidonet_field(f.stored, charset), attr,
                       std::min(20, window_width() - f.column));
}

}  // namespace kelpo
