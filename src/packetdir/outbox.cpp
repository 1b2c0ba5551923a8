/*
 * Shows the stored replies as a scrolling list and holds the text helpers shared with the reply
 * viewer and the printer. run_outbox puts an Outbox on the host's reply packet, show() sizes the
 * window and starts it, and from then on keys arrive in handle_key and rows are painted by
 * draw_row. Rows are read from the packet each time they are drawn, so a changed record needs only
 * a redraw. The list size is not live, however: whatever adds replies must call refresh_count
 * afterwards. The hooks are shared by the whole program and are tested before use, since one may
 * be missing.
 */
#include "packetdir/outbox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "packetdir/host_reply_packet.h"
#include "platform/clock.h"
#include "reader/area_config_list.h"
#include "reader/shown_text.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"
#include "writer/kept_text_file.h"
#include "writer/stored_reply.h"

namespace kelpo {

namespace {

constexpr char kStatus[] =
    " ~F1~ - Help, ~Enter~ - View, ^E - New Message, ~I/B~ - Import Message, ^K - Kill, ~Esc~ ";
// Longest address kept from a "To: " line, counted without the four characters of the prefix.
constexpr int kGatewayAddressMax = 72;

// Made on first use: the hooks may be installed from another file's static initialiser.
OutboxHooks& installed_hooks() {
  static OutboxHooks h;
  return h;
}

// Record fields are fixed arrays that may be full to the last byte with no terminating zero, so
// the length is bounded by the array size.
std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// Overwrites part of the row and never changes its length. The text is cut to the width and to the
// end of the row; shorter text is not padded, so what stood beyond it stays.
void put_at(std::string& row, std::size_t column, const std::string& text, std::size_t width) {
  if (column >= row.size()) return;
  const std::size_t n = std::min({text.size(), width, row.size() - column});
  row.replace(column, n, text, 0, n);
}

std::string line_of(char c, std::size_t n = 79) {
  return std::string(n, c);
}

}  // namespace

void set_outbox_hooks(OutboxHooks h) {
  installed_hooks() = std::move(h);
}

const OutboxHooks& outbox_hooks() {
  return installed_hooks();
}

// format_date takes its layout from the date picture set beforehand, so the picture is changed for
// this one call and then put back for the other users of it.
std::string reply_date_text(uint32_t stamp) {
  const LocalTime t = local_time_of(stamp);
  char saved[256];
  get_date_picture(saved);
  set_date_picture("MMM DD,YY");
  char date[64];
  format_date(t.year, t.month, t.day, date);
  set_date_picture(saved);
  char text[96];
  std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", date, t.hour, t.minute, t.second);
  return text;
}

ReplyText split_reply_text(const std::string& bytes, bool gateway) {
  ReplyText t;
  if (!gateway || bytes.rfind("To: ", 0) != 0) {
    t.body = bytes;
    return t;
  }
  std::size_t end = bytes.find('\n');
  std::string first = bytes.substr(0, end);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  t.gateway_address = first.substr(4, kGatewayAddressMax);
  // Without a line end the whole text was the address line: from is then the text's size, which
  // compare and substr still accept, and the body is empty.
  std::size_t from = end == std::string::npos ? bytes.size() : end + 1;
  // The empty line after it.
  if (bytes.compare(from, 2, "\r\n") == 0)
    from += 2;
  else if (bytes.compare(from, 1, "\n") == 0)
    from += 1;
  t.body = bytes.substr(from);
  return t;
}

// Counterpart of split_reply_text. The heading is written with CR LF even if it was read with bare
// line feeds.
std::string joined_reply_text(const ReplyText& text) {
  if (text.gateway_address.empty()) return text.body;
  return "To: " + text.gateway_address + "\r\n\r\n" + text.body;
}

// A null pointer counts as an empty name. The name is checked before it is joined to the
// directory, so an empty result means there is no file to open.
std::string reply_text_path(const char* text_file) {
  const std::string name = text_file ? text_file : "";
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  return path_in(program_files().reply_work_dir, name);
}

// Each heading line starts as 79 equal characters and is filled in by column. Without a reply the
// fields come from an empty record, so the heading keeps its shape.
std::string printed_reply_text(const PrintedReply& p) {
  static const StoredReply none{};
  const StoredReply& r = p.reply ? *p.reply : none;
  std::string out = "\r\n\r\n";
  // Trailing blanks are trimmed, so short lines do not carry the fill to the printer.
  auto add = [&out](const std::string& line) {
    std::string l = line;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out += l + "\r\n";
  };
  std::string line = line_of('-');
  put_at(line, 2, " Area : ", 8);
  // The description may fill columns 10 to 69, which leaves 70 to 76 for the "(Reply)" mark. Its
  // added blank separates it from the dashes.
  put_at(line, 10, p.area_description + " ", 60);
  put_at(line, 70, "(Reply)", 7);
  add(line);
  line = line_of(' ');
  char number[32];
  std::snprintf(number, sizeof number, "%d of %d", p.number, p.total);
  put_at(line, 2, "Msg#:", 5);
  put_at(line, 9, number, 25);
  put_at(line, 35, p.killed ? "Del" : "  ", 3);
  put_at(line, 39, (r.flags & kReplyPrivate) ? "Private" : "Public ", 7);
  put_at(line, 52, "Date:", 5);
  put_at(line, 59, reply_date_text(r.time_stamp), 20);
  add(line);
  line = line_of(' ');
  put_at(line, 2, "From:", 5);
  put_at(line, 9, field(r.from, sizeof r.from), 36);
  add(line);
  line = line_of(' ');
  put_at(line, 2, "  To:", 5);
  // The stored record has no gateway address, so the caller passes the one taken from the text
  // file.
  if (r.dest_zone && r.gateway) {
    put_at(line, 9, p.gateway_address, 70);
  } else {
    put_at(line, 9, field(r.to, sizeof r.to), 30);
    if (r.dest_zone) {
      char address[40];
      // Point 0 means no point: 2:280/5 is printed short, point 7 gives 2:280/5.7. The short
      // format simply ignores the extra argument.
      std::snprintf(address, sizeof address, r.dest_point ? "%u:%u/%u.%u" : "%u:%u/%u", r.dest_zone,
                    r.dest_net, r.dest_node, r.dest_point);
      put_at(line, 40, address, 39);
    }
  }
  add(line);
  line = line_of(' ');
  put_at(line, 2, "Subj:", 5);
  put_at(line, 9, field(r.subject, sizeof r.subject), 70);
  add(line);
  add(line_of('-'));
  return out + p.text;
}

// --- the list ---

Outbox::Outbox(ReplyPacket& packet) : packet_(packet) {}

bool Outbox::rfc() const {
  return packet_.is_internet();
}

void Outbox::place() {
  // The window starts at row 6 because draw_title writes on the two rows above it.
  init(6, 3, screen_last_row() - 5, screen_last_col() - 3, ui_colors.list_text, ui_colors.list_bar,
       ui_colors.list_third);
  set_margins(2, 0, 0, 0);
}

// Call this after any change in the number of replies. In a window 15 rows high, record 3 puts the
// bar 3 rows down and record 40 puts it on the last row, 14 down.
void Outbox::refresh_count(int current) {
  set_list_size(packet_.reply_count(), current);
  // The bar goes as far down as the record lies, so the replies before it stay in view.
  const int most = std::max(window_height() - 1, 0);
  set_bar_row(top() + std::clamp(ListWindow::current(), 0, most));
}

bool Outbox::store(const ReplyRecord& record) {
  return store(stored_reply_of(record, kind()));
}

bool Outbox::store(const StoredReply& reply) {
  if (!packet_.append_reply(reply)) return false;
  // The record was appended, so it has the last index. A failed append leaves the list as it was.
  refresh_count(packet_.reply_count() - 1);
  return true;
}

// Falls back step by step: the area's title, then its echo tag, and for an area not in the list
// the tag itself.
std::string Outbox::area_description(const char* tag) {
  AreaConfigList& list = host_area_list();
  AreaInfo area;
  if (tag && *tag && list.info().record_by_tag(tag, area)) {
    const std::string title = field(area.title, sizeof area.title);
    return title.empty() ? field(area.echo_tag, sizeof area.echo_tag) : title;
  }
  return tag ? tag : "";
}

void Outbox::show() {
  if (!packet_.ensure_open()) return;
  if (packet_.reply_count() == 0) {
    // The count is tested again after composing, so the list never opens on an empty packet.
    if (!outbox_hooks().compose_new || !outbox_hooks().compose_new() || packet_.reply_count() == 0)
      return;
  }
  SavedScreen screen;
  place();
  refresh_count(packet_.reply_count() - 1);
  shell_show_status(kStatus);
  run();
}

void Outbox::draw_title() {
  const Attribute attr = fg_with_bg(ui_colors.flag_fg_third, normal_attr());
  std::string heading(static_cast<std::size_t>(window_width()), ' ');
  put_at(heading, 3, "From", 4);
  put_at(heading, 25, "To ", 3);
  put_at(heading, 47, "Subject", 7);
  put_at(heading, 69, "Area", 4);
  put_field(top() - 2, left(), heading.c_str(), attr, window_width());
  put_repeated(top() - 1, left(), "\xC4", window_width(), attr);
}

void Outbox::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  cast_box_shadow(top_row, left_col, bottom_row, right_col);
}

void Outbox::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;
  // A row without a record is still painted, as blanks, which wipes what was there before.
  std::string text(80, ' ');
  StoredReply r;
  if (has_current() && packet_.read_reply(current(), r)) {
    // Column 0 shows the killed mark and column 1 the gateway mark.
    if (packet_.is_reply_marked(current())) text[0] = '-';
    if (r.gateway) text[1] = 'I';
    put_at(text, 3, field(r.from, sizeof r.from), 20);
    std::string to = field(r.to, sizeof r.to);
    std::string area = field(r.area_tag, sizeof r.area_tag);
    if (rfc()) {
      ReplyRecord record = reply_record_of(r, kind());
      if (record.newsgroups[0]) to = field(record.newsgroups, sizeof record.newsgroups);
      area = record.newsgroups[0] ? "news" : "mail";
    } else if (r.gateway) {
      std::string bytes;
      const std::string path = reply_text_path(r.text_file);
      // The address stands in the first line of the text file; 200 bytes are enough for the prefix
      // and 72 characters. If the file can't be read, the recipient's name stays.
      if (!path.empty() && read_text_file(path, bytes))
        to = split_reply_text(bytes.substr(0, 200), true).gateway_address;
    }
    put_at(text, 25, to, 20);
    put_at(text, 46, field(r.subject, sizeof r.subject), 20);
    put_at(text, 69, area, 10);
  }
  put_field(row, left(), text.c_str(), attr, window_width());
  // Subjects taken from Internet mail may hold encoded words.
  if (rfc() && decoding_on() && has_current() && packet_.read_reply(current(), r) &&
      window_width() > 66) {
    // Drawn over the plain subject in columns 46 to 65, hence the test for a window wider than 66.
    const std::string subject = field(r.subject, sizeof r.subject);
    if (subject.find("=?") != std::string::npos)
      write_utf8_field(row, left() + 46, shown_field(subject, kind()), attr, 20);
  }
}

KeyHandling Outbox::handle_key(KeyCode key) {
  const KeyCode k = key >= 'a' && key <= 'z' ? key - 32 : key;
  auto redraw = [this] {
    shell_show_status(kStatus);
    draw_window();
    refresh(1);
  };
  switch (k) {
    case key::kF1:
      shell_view_help_topic("HELPREPL.001", " Help ");
      return KeyHandling::kHandled;
    case key::kEnter:
      if (has_current()) view_replies();
      redraw();
      return KeyHandling::kHandled;
    case 'E':
    case 'I': {
      const auto& compose = k == 'E' ? outbox_hooks().compose_new : outbox_hooks().import_new;
      if (!compose) return KeyHandling::kHandled;
      {
        // The inner block ends the saved screen before redraw() paints the list.
        SavedScreen screen;
        if (compose()) refresh_count(packet_.reply_count() - 1);
      }
      redraw();
      return KeyHandling::kHandled;
    }
    case 'B':
      if (outbox_hooks().batch_import && outbox_hooks().batch_import() > 0) {
        refresh_count(packet_.reply_count() - 1);
        redraw();
      }
      return KeyHandling::kHandled;
    case 'K':
      if (!has_current()) return KeyHandling::kHandled;
      // K toggles the mark, so a second press on the same reply takes it off. The row is repainted
      // before the bar moves down to the next one.
      packet_.mark_reply(current(), !packet_.is_reply_marked(current()));
      draw_line(1);
      line_down();
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

void run_outbox() {
  ReplyPacket* packet = host_reply_packet();
  if (!packet) return;
  Outbox box(*packet);
  box.show();
}

}  // namespace kelpo
