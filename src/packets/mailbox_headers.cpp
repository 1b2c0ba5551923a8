// Separators and header blocks of mailbox messages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "packets/mailbox_import.h"
#include "packets/mailbox_reader.h"
#include "packets/rfc_names.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// A joined header line holds at most this many characters.
constexpr std::size_t kHeaderLineMax = 512;
// Lines looked at after a separator-like line for its confirmation. A real header block is far
// shorter; the bound keeps a body of many "From " lines from being read over and over.
constexpr int kConfirmLines = 1000;

bool contains(const std::string& text, const char* needle) {
  return find_text_folded(needle, text.c_str()) >= 0;
}

void copy_to(char* out, std::size_t size, const std::string& text) {
  u4ncpy(out, text.c_str(), size);
}

// A header line as text: NUL bytes become blanks, so that a damaged line stays one text.
void append_clean(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  if (at >= kHeaderLineMax) return;
  const std::size_t n = std::min(text.size(), kHeaderLineMax - at);
  out.append(text.data(), n);
  if (std::memchr(text.data(), '\0', n))
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), '\0', ' ');
}

std::string skip_blanks(const std::string& s, std::size_t at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) ++at;
  return s.substr(std::min(at, s.size()));
}

// The value after `name` when the line starts with it (ignoring case). The value's buffer is
// reused from line to line.
bool header_value(const std::string& line, const char* name, std::string& value) {
  if (!starts_nocase(line, name)) return false;
  std::size_t at = std::strlen(name);
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  value.assign(line, std::min(at, line.size()));
  return true;
}

// Whether a header line can be one of those read below: most lines of a header block
// (Received:, Message-Id:, Path: and so on) are passed over on their first letter.
bool may_be_read(const std::string& line) {
  if (line.empty()) return false;
  switch (to_upper_char(static_cast<unsigned char>(line[0]))) {
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'M':
    case 'N':
    case 'R':
    case 'S':
    case 'T':
    case 'X':
      return true;
    default:
      return false;
  }
}

// The leading number of `p` as %d reads it (blanks, a sign, digits); false when none.
bool scan_number(const char*& p, int& out) {
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') {
    p = start;
    return false;
  }
  long v = 0;
  while (*p >= '0' && *p <= '9') {
    if (v < 100000000) v = v * 10 + (*p - '0');
    ++p;
  }
  out = static_cast<int>(*start == '-' ? -v : v);
  return true;
}

void set_list(ListRecord& list, const std::string& name) {
  copy_to(list.list_name, sizeof list.list_name, name);
  list.listed = list.list_name[0] != 0;
}

// "From owner-NAME@host ..." names the list NAME.
void list_owner(const std::string& line, const MessageSeparator& sep, ListRecord& list) {
  std::string rest = skip_blanks(line, sep.column + sep.text.size());
  if (!starts_nocase(rest, "owner")) return;
  std::size_t at = 5;
  if (at >= rest.size() || rest[at] != '-') return;
  while (at < rest.size() && rest[at] == '-') ++at;
  const std::size_t end = rest.find_first_of("@ \t", at);
  const std::string name = rest.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (!name.empty()) set_list(list, name);
}

void parse_date(const std::string& value, char* out, std::size_t size) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string v = skip_blanks(value, 0);
  if (v.size() > 3 && v[3] == ',') v = v.substr(4);
  // "%d %s %d": the day, the month's name and the year (the time is not kept).
  int day = 0, year = 0;
  char month[32] = {};
  const char* p = v.c_str();
  if (!scan_number(p, day)) return;
  while (*p == ' ' || *p == '\t') ++p;
  std::size_t n = 0;
  while (*p && *p != ' ' && *p != '\t' && n < sizeof month - 1) month[n++] = *p++;
  while (*p && *p != ' ' && *p != '\t') ++p;
  if (n == 0 || !scan_number(p, year)) return;
  // A month none of the twelve spell keeps its own first three letters.
  std::string name(month, strnlen(month, 3));
  for (const char* m : kMonths)
    if (std::strncmp(month, m, 3) == 0) name = m;
  // "%02d %3s %02d" of the day, the month and the year modulo 100.
  const int d = std::abs(day) % 100, y = std::abs(year) % 100;
  std::string text = {static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10), ' '};
  text += std::string(name.size() < 3 ? 3 - name.size() : 0, ' ') + name;
  text += {' ', static_cast<char>('0' + y / 10), static_cast<char>('0' + y % 10)};
  u4ncpy(out, text.c_str(), size);
}

void to_from_list_recipients(const std::string& value, FtiRecord& fti, ListRecord& list) {
  const std::string name = rfc_display_name(value, 56);
  static const char* const kPhrases[] = {"Multiple recipients of list", "Multiple.recipients.of"};
  for (const char* phrase : kPhrases) {
    if (!starts_nocase(name, phrase)) continue;
    std::string rest = name.size() > std::strlen(phrase) + 1 ? name.substr(std::strlen(phrase) + 1)
                                                             : std::string();
    if (rest.empty()) {
      rest = rfc_bare_address(value);
      const std::size_t at = rest.find('@');
      rest = at != std::string::npos ? rest.substr(0, at) : "<" + rest + ">";
    }
    copy_to(fti.to, sizeof fti.to, rest);
    set_list(list, rest);
    return;
  }
  copy_to(fti.to, sizeof fti.to, name);
}

}  // namespace

MessageSeparator message_separator(int type, bool rnews) {
  switch (type) {
    case kMailboxAny:
      return {rnews ? "#! rnews " : "From ", 0, false};
    case kMailboxFrom:
      return {"From ", 0, true};
    case kMailboxRnews:
      return {"#! rnews ", 0, true};
    case kMailboxLength:
      return {"", 4, true};
    case kMailboxMmdf:
      return {"from ", 4, true};
    default:
      return {"From ", 0, false};
  }
}

bool is_separator_line(std::string_view line, const MessageSeparator& sep) {
  if (sep.text.empty() || line.size() < static_cast<std::size_t>(sep.column)) return false;
  const std::string_view at = line.substr(static_cast<std::size_t>(sep.column));
  return starts_nocase(at, sep.text) || (sep.soup && starts_nocase(at, "received:"));
}

bool separator_confirmed(MailboxReader& in, int64_t after_line) {
  const int64_t here = in.tell();
  in.seek(after_line);
  MailboxLine line;
  bool confirmed = false;
  for (int n = 0; n < kConfirmLines && in.next_line(line) && !line.empty(); ++n) {
    if (starts_nocase(line.text, "Received:") || starts_nocase(line.text, "Message-Id:") ||
        starts_nocase(line.text, "From:")) {
      confirmed = true;
      break;
    }
  }
  in.seek(here);
  return confirmed;
}

int64_t parse_headers(MailboxReader& in, int skip, const MessageSeparator& sep, int64_t limit,
                      FtiRecord& fti, int64_t& start, uint16_t number, ListRecord& list,
                      HeaderValues& values) {
  limit = std::min(limit, in.end());
  const int64_t whole_end = in.end();
  in.set_end(limit);
  start = in.tell();
  in.seek(std::min<int64_t>(start + skip, limit));
  fti = FtiRecord{};
  values = HeaderValues{};
  int64_t text_offset = in.tell();
  MailboxLine line;
  // Empty lines before the block move its start past them.
  while (in.tell() < limit && in.peek_line(line) && line.empty()) {
    in.next_line(line);
    text_offset = in.tell();
  }
  bool first = true;
  std::string joined, v;
  // The line after a header line is read once: it is a continuation of it or the next one
  // (held in `line` until it is taken).
  bool held = false;
  for (;;) {
    if (!held && !(in.tell() < limit && in.next_line(line))) break;
    held = false;
    if (line.empty()) break;
    joined.clear();
    append_clean(joined, line.text);
    // Continuation lines start with a blank or a tab. Unfolding keeps that white space (as
    // one blank for a tab): dropping it would run the last word of a line into the first of
    // the next, as in a subject "Weekend meet" folded before "and the modem swap".
    MailboxLine more;
    while (in.tell() < limit && in.next_line(more)) {
      if (more.empty() || (more.text[0] != ' ' && more.text[0] != '\t')) {
        line = more;
        held = true;
        break;
      }
      append_clean(joined, " ");
      append_clean(joined, more.text.substr(1));
    }
    if (first && is_separator_line(joined, sep)) list_owner(joined, sep, list);
    first = false;
    if (!may_be_read(joined)) continue;
    auto slot = [&](int n, const std::string& value) {
      copy_to(values.slot[n], kHeaderSlotSize, value);
    };
    // The header names are told apart by their first letter before they are compared.
    const char c = static_cast<char>(to_upper_char(static_cast<unsigned char>(joined[0])));
    if (c == 'F' && header_value(joined, "From:", v)) {
      slot(kSlotFrom, v);
      copy_to(fti.from, sizeof fti.from, rfc_display_name(v, 37));
      if (contains(v, "MAILER-DAEMON") || contains(v, "Mail Delivery System"))
        set_list(list, "MAILER-DAEMON");
    } else if (c == 'X' &&
               (header_value(joined, "X-Listname:", v) ||
                header_value(joined, "X-Mailing-List:", v) || header_value(joined, "X-Loop:", v))) {
      if (!list.list_name[0]) {
        const std::string name = rfc_display_name(v, 56);
        copy_to(fti.to, sizeof fti.to, name);
        set_list(list, name);
      }
    } else if (c == 'T' && header_value(joined, "To:", v)) {
      slot(kSlotTo, v);
      to_from_list_recipients(v, fti, list);
    } else if (c == 'N' && header_value(joined, "Newsgroups:", v)) {
      copy_to(fti.to, sizeof fti.to, rfc_display_name(v, 37));
    } else if (c == 'D' && header_value(joined, "Date:", v)) {
      parse_date(v, fti.date, sizeof fti.date);
    } else if (c == 'C' && header_value(joined, "Content-type:", v)) {
      slot(kSlotContentType, v);
    } else if (c == 'R' && header_value(joined, "Reply-To:", v)) {
      slot(kSlotReplyTo, v);
    } else if (c == 'E' && header_value(joined, "Errors-To:", v)) {
      slot(kSlotErrorsTo, v);
    } else if (c == 'C' && header_value(joined, "CC:", v)) {
      slot(kSlotCc, v);
    } else if (c == 'S' && header_value(joined, "Sender:", v)) {
      slot(kSlotSender, v);
      if (!list.list_name[0] && contains(v, "owner")) set_list(list, rfc_display_name(v, 56));
    } else if (c == 'S' && header_value(joined, "Subject:", v)) {
      copy_to(fti.subject, sizeof fti.subject, v);
      slot(kSlotSubject, v);
    } else if (c == 'M' && header_value(joined, "Mime-Version:", v)) {
      fti.origin_net |= 8;
    }
  }
  fti.message_number = number;
  fti.text_offset = static_cast<uint32_t>(std::min<int64_t>(text_offset, UINT32_MAX));
  const int64_t header_length = std::max<int64_t>(in.tell() - text_offset, 0);
  fti.origin_zone = static_cast<uint16_t>(std::min<int64_t>(header_length, 0xFFFF));
  fti.flags = kFtiPrivate;
  start = text_offset;
  in.set_end(whole_end);
  return header_length;
}

}  // namespace kelpo
