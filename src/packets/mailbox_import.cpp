/*
 * Cuts a mailbox file into messages and writes one fixed-size header record for each, pointing
 * back into the mailbox. import_mailbox opens the files and hands them to Importer, whose run()
 * calls index_message as long as the reader moves on. A message goes to add() directly, or through
 * index_digest, which adds a head and then its parts. HeaderWriter buffers the records and must be
 * finished before the header file is read back. For mail, group_by_list then sorts the collected
 * ListRecords by name, rewrites the headers in that order and adds an area per list.
 */
#include "packets/mailbox_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <span>
#include <string>

#include "packets/mailbox_reader.h"
#include "packets/message_base.h"
#include "packets/rfc_names.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// Message numbers, counts and the digest head's number are 16-bit in the header layout.
constexpr int32_t kMaxMessages = 65535;
constexpr std::size_t kWriteBlock = 64 * 1024;

// Bits of the FtiRecord's word at 182.
constexpr uint16_t kListMessage = 1;
// A digest's head carries kDigestPart and kDigestHead (2 + 4), its parts kListMessage and
// kDigestPart (1 + 2), so the two can be told apart by the word alone.
constexpr uint16_t kDigestPart = 2;
constexpr uint16_t kDigestHead = 4;
constexpr uint16_t kNews = 16;

bool equals_nocase(std::string_view text, std::string_view other) {
  return text.size() == other.size() && starts_nocase(text, other);
}

bool contains(std::string_view text, const char* needle) {
  return find_text_folded(needle, std::string(text).c_str()) >= 0;
}

// With `exact` the line must be the row and nothing else; without it anything may follow. A line
// of 72 dashes passes for n = 70 not exact, but fails for n = 30 exact.
bool row_of(std::string_view line, char c, std::size_t n, bool exact) {
  if (line.size() < n || (exact && line.size() != n)) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (line[i] != c) return false;
  return true;
}

bool end_marker(std::string_view line) {
  return starts_nocase(line, "End of ") && contains(line, "digest");
}

// Keeps the trailing slash so that a file name can be appended directly: "a/b/c" gives "a/b/", and
// a bare name gives an empty string.
std::string dir_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The header file, written in blocks: one write per header would cost a system call each.
class HeaderWriter {
 public:
  explicit HeaderWriter(File file) : file_(std::move(file)) { pending_.reserve(kWriteBlock); }
  // Counts appended bytes, flushed or not, so before an append it is the file offset the next
  // record will get. add() and group_by_list rely on that.
  uint32_t length() const { return written_; }
  void append(const FtiRecord& fti) {
    const std::size_t at = pending_.size();
    pending_.resize(at + kFtiRecordSize);
    fti_record_to_bytes(fti,
                        std::span<uint8_t, kFtiRecordSize>(pending_.data() + at, kFtiRecordSize));
    written_ += kFtiRecordSize;
    // Flushing as soon as another record would not fit keeps pending_ within the capacity reserved
    // in the constructor.
    if (pending_.size() + kFtiRecordSize > kWriteBlock) flush();
  }
  // Must be called last: it writes the buffered rest, and it is the one place where an earlier
  // failed write is reported. Without it the records still pending are lost.
  bool finish() {
    flush();
    if (!file_.close()) ok_ = false;
    return ok_;
  }

 private:
  void flush() {
    if (pending_.empty()) return;
    const int n = static_cast<int>(pending_.size());
    // A short write counts as a failure. The error is only remembered here, so that append() needs
    // no result and the caller checks once, at finish().
    if (file_write(file_.get(), pending_.data(), n) != n) ok_ = false;
    pending_.clear();
  }
  File file_;
  std::vector<uint8_t> pending_;
  uint32_t written_ = 0;
  bool ok_ = true;
};

enum class DigestKind { kNone, kMime, kClassic, kListing };

struct Digest {
  DigestKind kind = DigestKind::kNone;
  std::string boundary;  // "--" and the MIME boundary
  std::string to;
};

// Tries the three kinds in order: MIME by the content type, then classic and listing by the
// subject. A Multipart/Digest without a usable quoted boundary falls through to the subject tests.
Digest detect_digest(const FtiRecord& fti, const HeaderValues& values) {
  Digest d;
  const std::string type = values.slot[kSlotContentType];
  const int at = find_text_folded("Boundary=", type.c_str());
  if (find_text_folded("Multipart/Digest", type.c_str()) >= 0 && at >= 0) {
    // "Boundary=" has 9 characters, so `open` is where the opening quote must stand. For
    // Boundary="abc" the close is 4 further on, 3 characters are taken and the boundary line
    // becomes "--abc". An empty pair of quotes is refused.
    const std::size_t open = static_cast<std::size_t>(at) + 9;
    if (open < type.size() && type[open] == '"') {
      const std::size_t close = type.find('"', open + 1);
      if (close != std::string::npos && close > open + 1) {
        d.kind = DigestKind::kMime;
        d.boundary = "--" + type.substr(open + 1, std::min<std::size_t>(close - open - 1, 79));
        d.to = fti.to;
        return d;
      }
    }
  }
  const char* subject = fti.subject;
  if (find_text_folded("Digest", subject) >= 0 && token_count(subject, " ") >= 2) {
    char first[80] = {}, second[80] = {};
    token_get(subject, " ", 1, first);
    token_get(subject, " ", 2, second);
    // "Foo Digest #12" is a digest named "Foo", and "foo-digest V2" one named "foo-digest". "Re:
    // Digest" is an answer to one and stays an ordinary message.
    if ((compare_folded(second, "Digest") == 0 && find_text_folded("RE:", first) < 0) ||
        find_text_folded("-digest", first) >= 0) {
      d.kind = DigestKind::kClassic;
      d.to = first;
      return d;
    }
  }
  if (find_text_folded("FILE:", subject) >= 0 && find_text_folded("LOG", subject) >= 0) {
    d.kind = DigestKind::kListing;
    d.to = subject;
  }
  return d;
}

// How a cut section of a digest ended.
enum class CutEnd {
  kNextPart,   // another part follows at `next`
  kDigestEnd,  // the digest is over; what follows up to the next message is skipped
  kMessage,    // the next message begins at `next` (a separator line or the message's end)
};
// With kDigestEnd `next` stays 0 and means nothing: index_digest works out where to go on.
struct Cut {
  int64_t text_end = 0;
  int64_t next = 0;
  CutEnd how = CutEnd::kMessage;
};

// Walks the mailbox once. The reader's position is the shared state: parse_headers, cut and
// next_message each go on from where the step before left it, and run() expects it further on
// after every message.
class Importer {
 public:
  Importer(const MailboxImport& job, MailboxReader& in, HeaderWriter& out)
      : job_(job), in_(in), out_(out) {}

  ImportResult run();
  std::vector<ListRecord>& records() { return records_; }

 private:
  bool full();
  bool separator_at(const MailboxLine& line);
  int64_t next_message(int64_t from, int64_t end);
  int64_t skip_empty_lines();
  int64_t next_batch_line(int64_t from);
  void index_message();
  void index_digest(const Digest& digest, FtiRecord& head, ListRecord& list, int64_t end);
  Cut cut(const Digest& digest, bool head, int64_t end);
  // The offset has to be taken before the append, while out_.length() is still the place where
  // this header will start.
  void add(const FtiRecord& fti, const ListRecord& list) {
    records_.push_back(list);
    records_.back().fti_offset = out_.length();
    out_.append(fti);
    if (job_.progress) job_.progress();
  }

  const MailboxImport& job_;
  MailboxReader& in_;
  HeaderWriter& out_;
  MessageSeparator sep_;
  std::vector<ListRecord> records_;
  bool told_full_ = false;
};

// Asked before each message and each digest part, so that records_.size() + 1 always fits the
// 16-bit message number. The notice is given once, however often this is asked.
bool Importer::full() {
  if (static_cast<int32_t>(records_.size()) < kMaxMessages) return false;
  if (!told_full_ && job_.notice) job_.notice(mailbox_too_many_messages_text());
  told_full_ = true;
  return true;
}

bool Importer::separator_at(const MailboxLine& line) {
  // The cheap look at the line itself comes first; only a likely line costs the reading ahead
  // through the header block after it.
  return is_separator_line(line.text, sep_) && separator_confirmed(in_, line.next);
}

// The start of the next confirmed separator line from `from` on, or `end`.
int64_t Importer::next_message(int64_t from, int64_t end) {
  // Without a separator text the messages are not cut at lines, so the message runs to `end`.
  if (sep_.text.empty()) return end;
  in_.seek(from);
  const std::size_t column = static_cast<std::size_t>(sep_.column);
  // Most lines fail on the letter at the separator's column: only a likely one is read whole.
  const unsigned char first = static_cast<unsigned char>(sep_.text[0]);
  // Both cases of the separator's first letter are wanted, since separators are compared ignoring
  // case. For SOUP files a "received:" line starts a message too, hence the added R.
  std::string letters = {static_cast<char>(to_upper_char(first)),
                         static_cast<char>(std::tolower(to_upper_char(first)))};
  if (sep_.soup) letters += "Rr";
  MailboxLine line;
  while (in_.tell() < end) {
    in_.skip_to_line_with(column, letters);
    // next_line moves past the candidate, so a line that proves to be no separator is not found
    // again on the next round.
    if (in_.tell() >= end || !in_.next_line(line)) break;
    if (separator_at(line)) return line.start;
  }
  return end;
}

// Gives the file's size when no further batch line exists. The reader is put back where it was,
// because the headers of the current article are still to be parsed.
int64_t Importer::next_batch_line(int64_t from) {
  const int64_t here = in_.tell();
  in_.seek(from);
  MailboxLine line;
  int64_t found = in_.size();
  while (in_.next_line(line)) {
    if (starts_nocase(line.text, "#! rnews ")) {
      found = line.start;
      break;
    }
  }
  in_.seek(here);
  return found;
}

// Each line is peeked at before it is consumed, so the reader stops at the start of the first line
// with content.
int64_t Importer::skip_empty_lines() {
  MailboxLine line;
  while (in_.peek_line(line) && line.empty()) in_.next_line(line);
  return in_.tell();
}

ImportResult Importer::run() {
  const int type = job_.type;
  sep_ = message_separator(type);
  if (type == kMailboxAny) {
    // The first line that starts with either separator decides; text before it is not mail.
    // It must be confirmed as any separator: a text file that merely has a line beginning
    // "From " holds no mail.
    MailboxLine line;
    bool found = false;
    while (in_.next_line(line)) {
      if ((starts_nocase(line.text, "From ") || starts_nocase(line.text, "#! rnews ")) &&
          separator_confirmed(in_, line.next)) {
        sep_ = message_separator(type, starts_nocase(line.text, "#! rnews "));
        in_.seek(line.start);
        found = true;
        break;
      }
    }
    // No separator was confirmed: the default result reports success with no messages, not a
    // failure.
    if (!found) return {};
  }
  while (!in_.at_end() && !full()) {
    const int64_t before = in_.tell();
    index_message();
    // Guards against an endless loop: a message that leaves the reader where it was would be
    // indexed again and again.
    if (in_.tell() <= before) break;  // nothing more could be read
  }
  return {ImportStatus::kDone, static_cast<int32_t>(records_.size())};
}

// Finds where the message may end, parses its headers, then settles its list and its text length.
// The end comes from a length prefix, from the count of a batch line, or from a search for the
// next separator once the headers are read.
void Importer::index_message() {
  const int type = job_.type;
  int64_t end = in_.size();
  if (type == kMailboxLength) {
    // A length prefix larger than the file ends with the file.
    const int64_t at = in_.tell();
    uint8_t prefix[4];
    // read_at leaves the reader's position alone. With fewer than 4 bytes left there can be no
    // message, and moving to the end of the file stops run().
    if (in_.read_at(at, prefix, 4) != 4) {
      in_.seek(in_.size());
      return;
    }
    // Big-endian: the bytes 00 00 01 2C give 300, so a message whose prefix is at 1000 ends at
    // 1000 + 4 + 300 = 1304. The sum is made in 64 bits, so a huge prefix cannot wrap before it is
    // limited to the file.
    const uint32_t length = static_cast<uint32_t>(prefix[0]) << 24 |
                            static_cast<uint32_t>(prefix[1]) << 16 |
                            static_cast<uint32_t>(prefix[2]) << 8 | prefix[3];
    end = std::min<int64_t>(at + 4 + static_cast<int64_t>(length), in_.size());
    // A length of nothing holds no message: passed over rather than listed empty.
    if (length == 0) {
      in_.seek(at + 4);
      return;
    }
  } else {
    skip_empty_lines();
    if (in_.at_end()) return;
    MailboxLine first;
    if (sep_.text == "#! rnews " && in_.peek_line(first) &&
        starts_nocase(first.text, "#! rnews ")) {
      // The count after "#! rnews " is the article's length from the end of that line. A
      // count that is no length runs the article to the next "#! rnews " line instead, so
      // that neither it nor the next is lost.
      const std::string count(first.text.substr(9));
      // A negative count becomes 0 and is then treated as no length at all.
      const int64_t n = std::max<int32_t>(text_to_number(count.c_str()), 0);
      // In a file that starts with "#! rnews 1200" and a line feed, first.next is 14 and the
      // article ends at 1214. For kMailboxAny the count is not used: the end is searched for after
      // the headers.
      if (type == kMailboxRnews)
        end = n > 0 ? std::min<int64_t>(first.next + n, in_.size()) : next_batch_line(first.next);
    }
  }
  ListRecord list;
  HeaderValues values;
  FtiRecord fti;
  int64_t start = 0;
  const uint16_t number = static_cast<uint16_t>(records_.size() + 1);
  parse_headers(in_, sep_.column, sep_, end, fti, start, number, list, values);
  // A matching rule of the user wins over the list name found in the headers. It also comes before
  // the digest test, so a digest filed by a rule stays one message. News is not cut into digest
  // parts either.
  if (const GroupRule* rule = job_.rules ? file_by_groups(*job_.rules, values) : nullptr) {
    u4ncpy(list.list_name, rule->name, sizeof list.list_name);
    list.listed = list.list_name[0] != 0;
  } else if (!job_.news) {
    const Digest digest = detect_digest(fti, values);
    if (digest.kind != DigestKind::kNone) {
      index_digest(digest, fti, list, end);
      return;
    }
  }
  if (job_.news) fti.origin_net |= kNews;
  // For these types the end is known only by finding the next separator line. The search starts
  // behind the headers just read.
  const bool by_lines = type == kMailboxAny || type == kMailboxFrom || type == kMailboxMmdf;
  const int64_t stop = by_lines ? next_message(in_.tell(), in_.size()) : end;
  // The headers may have been read past `stop`; the text is then empty rather than a negative
  // length turned into a huge one.
  fti.text_length = static_cast<uint32_t>(std::max<int64_t>(stop - start, 0));
  // origin_zone may not exceed the text: 500 with a text of 120 bytes becomes 120. As it was 16
  // bits before, the cast back loses nothing.
  fti.origin_zone = static_cast<uint16_t>(std::min<uint32_t>(fti.origin_zone, fti.text_length));
  if (list.list_name[0]) {
    fti.flags = 0;
    fti.origin_net |= kListMessage;
  }
  add(fti, list);
  // The larger position is taken so that the reader does not go back into what was already read.
  in_.seek(std::max(stop, in_.tell()));
}

// Scans from the reader's position for the end of the current section. `head` is true for the text
// before the first part, which is closed by other rows than the parts are. A confirmed mailbox
// separator ends a digest of any kind, so a digest without its end marker does not swallow the
// next message.
Cut Importer::cut(const Digest& digest, bool head, int64_t end) {
  MailboxLine line;
  int64_t text_end = -1;  // a listing's row of 30 "-" ends the text while the scan goes on
  int64_t last = in_.tell();
  // A row of dashes seen earlier takes precedence over the place where the scan stopped, so what
  // lies between them is left out of the text.
  auto ended = [&](int64_t at) { return text_end >= 0 ? text_end : at; };
  while (in_.tell() < end && in_.next_line(line)) {
    const std::string_view t = line.text;
    if (!sep_.text.empty() && is_separator_line(t, sep_) && separator_confirmed(in_, line.next))
      return {ended(line.start), line.start, CutEnd::kMessage};
    switch (digest.kind) {
      case DigestKind::kMime:
        // Whole lines are compared, so the closing "--abc--" is not taken for the ordinary
        // "--abc".
        if (equals_nocase(t, digest.boundary + "--")) return {line.start, 0, CutEnd::kDigestEnd};
        if (equals_nocase(t, digest.boundary)) {
          MailboxLine skipped;  // the line after a boundary goes too
          in_.next_line(skipped);
          return {line.start, in_.tell(), CutEnd::kNextPart};
        }
        break;
      case DigestKind::kClassic:
        if (end_marker(t)) return {line.start, 0, CutEnd::kDigestEnd};
        // The head ends at a row of at least 70 dashes, a part at a line of exactly 30. A 30-dash
        // row within the head therefore stays in its text.
        if (head && row_of(t, '-', 70, false)) return {line.start, line.next, CutEnd::kNextPart};
        if (!head && row_of(t, '-', 30, true)) {
          // The digest's last row of dashes has the end marker close behind it.
          MailboxLine ahead;
          // Looks at up to five lines: a marker on the fifth still ends the digest, one on the
          // sixth does not, and the row then counts as a separator between parts.
          for (int n = 0; n < 5 && in_.next_line(ahead); ++n)
            if (end_marker(ahead.text)) return {line.start, 0, CutEnd::kDigestEnd};
          in_.seek(line.next);
          return {line.start, line.next, CutEnd::kNextPart};
        }
        break;
      case DigestKind::kListing: {
        if (row_of(t, '=', 73, true)) return {ended(line.start), line.next, CutEnd::kNextPart};
        // A listing's head is closed by the row of "=" alone, so dashes or "From:" lines in it do
        // not start a part.
        if (head) break;
        if (end_marker(t)) return {ended(line.start), 0, CutEnd::kDigestEnd};
        if (text_end < 0 && row_of(t, '-', 30, true)) text_end = line.start;
        MailboxLine after;
        // Two neighbouring "From:" and "Date:" lines, in either order, start a part without any
        // row before them. `next` is the first of the two, as parse_headers must still read it.
        if (in_.peek_line(after) &&
            ((starts_nocase(t, "From:") && starts_nocase(after.text, "Date:")) ||
             (starts_nocase(t, "Date:") && starts_nocase(after.text, "From:"))))
          return {ended(line.start), line.start, CutEnd::kNextPart};
        break;
      }
      case DigestKind::kNone:
        break;
    }
    last = line.next;
  }
  // Nothing closed the section: its text runs to the last line read, unless a row of dashes had
  // ended it before.
  return {ended(last), end, CutEnd::kMessage};
}

// Adds the head first and then each part, all under one list name. That keeps them together when
// group_by_list sorts, with the head in front of its parts.
void Importer::index_digest(const Digest& digest, FtiRecord& head, ListRecord& list, int64_t end) {
  std::string name = rfc_display_name(digest.to, 56);
  // "Recipients of " has 14 characters: "Recipients of foo" becomes "foo".
  if (starts_nocase(name, "Recipients of ")) name = name.substr(14);
  const int64_t head_start = head.text_offset;
  // The reader still stands where parse_headers left it, so the scan begins in the head's text.
  Cut c = cut(digest, true, end);
  head.text_length = static_cast<uint32_t>(std::max<int64_t>(c.text_end - head_start, 0));
  head.origin_zone = static_cast<uint16_t>(std::min<uint32_t>(head.origin_zone, head.text_length));
  u4ncpy(head.to, name.c_str(), sizeof head.to);
  head.origin_net |= kDigestPart | kDigestHead;
  u4ncpy(list.list_name, name.c_str(), sizeof list.list_name);
  list.digest_head = list.digest_part = true;
  add(head, list);
  // Each round parses one part's headers and then cuts its text; the cut's result decides whether
  // another part follows.
  while (c.how == CutEnd::kNextPart) {
    in_.seek(c.next);
    skip_empty_lines();
    // Empty lines after the last separator make no part. When the numbers have run out the rest of
    // the digest is given up too, and run() stops on its own check.
    if (in_.tell() >= end || full()) {
      c.how = CutEnd::kMessage;
      c.next = end;
      break;
    }
    ListRecord part_list;
    u4ncpy(part_list.list_name, list.list_name, sizeof part_list.list_name);
    part_list.digest_part = true;
    HeaderValues values;
    FtiRecord part;
    int64_t start = 0;
    // A part has no separator bytes in front of its headers, so nothing is passed over, whatever
    // column the mailbox's separator stands at.
    parse_headers(in_, 0, sep_, end, part, start, static_cast<uint16_t>(records_.size() + 1),
                  part_list, values);
    // The part's own list headers do not take it out of its digest.
    u4ncpy(part_list.list_name, list.list_name, sizeof part_list.list_name);
    part_list.listed = false;
    c = cut(digest, false, end);
    part.text_length = static_cast<uint32_t>(std::max<int64_t>(c.text_end - start, 0));
    part.origin_zone =
        static_cast<uint16_t>(std::min<uint32_t>(part.origin_zone, part.text_length));
    u4ncpy(part.to, name.c_str(), sizeof part.to);
    part.origin_net |= kListMessage | kDigestPart;
    add(part, part_list);
  }
  int64_t next = c.next;
  // Text after the end marker belongs to no part. It is skipped up to the next separator line, or
  // to `end` where the message's length is known or there is no separator.
  if (c.how == CutEnd::kDigestEnd) {
    const bool by_lines = !sep_.text.empty() && job_.type != kMailboxRnews;
    next = by_lines ? next_message(in_.tell(), end) : end;
  }
  // Messages with a length of their own go on at that length, even if a separator-like line inside
  // stopped the cut earlier.
  if (job_.type == kMailboxLength || job_.type == kMailboxRnews) next = end;
  in_.seek(std::max(next, in_.tell()));
}

// Writes at the handle's current position, so group_by_list first moves to the end of the file.
// The number also serves as the echo tag.
bool write_area_info(Handle h, const std::string& number, const std::string& title,
                     uint16_t flags) {
  AreaInfo area;
  u4ncpy(area.area_number, number.c_str(), sizeof area.area_number);
  u4ncpy(area.echo_tag, number.c_str(), sizeof area.echo_tag);
  u4ncpy(area.title, title.c_str(), sizeof area.title);
  area.area_flags = flags;
  area.network_type = 2;
  std::array<uint8_t, kAreaInfoSize> bytes{};
  area_info_to_bytes(area, bytes);
  return file_write(h, bytes.data(), kAreaInfoSize) == kAreaInfoSize;
}

// Header records read back by offset through a small window of the file: the records of one
// list lie in file order, so most reads come from the window instead of a system call each.
class HeaderWindow {
 public:
  explicit HeaderWindow(Handle h) : h_(h), bytes_(kWindow) {}
  bool read(uint32_t offset, FtiRecord& fti) {
    // A new window starts at the wanted record, so records lying shortly after it need no further
    // read.
    if (offset < start_ || offset + kFtiRecordSize > start_ + length_) {
      if (file_seek(h_, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset))
        return false;
      const int got = file_read(h_, bytes_.data(), kWindow);
      // Near the end of the file the window comes back partly filled, which is fine as long as the
      // wanted record is whole.
      if (got < kFtiRecordSize) return false;
      start_ = offset;
      length_ = static_cast<uint32_t>(got);
    }
    fti = fti_record_from_bytes(
        std::span<const uint8_t>(bytes_.data() + (offset - start_), kFtiRecordSize));
    return true;
  }

 private:
  // Room for 128 records.
  static constexpr int kWindow = 16 * kFtiRecordSize * 8;
  Handle h_;
  std::vector<uint8_t> bytes_;
  uint32_t start_ = 0;
  uint32_t length_ = 0;
};

// The number of the last AreaInfo of NAME.inf: the area plain mail stays in.
int32_t last_area_number(Handle inf, const InfHeader& header) {
  const int32_t length = file_length(inf);
  // The record and header lengths come from the file, but smaller values than the layouts need are
  // raised. That also keeps the division below from dividing by zero.
  const int32_t record = std::max<int32_t>(header.area_record_length, kAreaInfoSize);
  const int32_t first = std::max<int32_t>(header.header_length, kInfHeaderSize);
  if (length < first + record) return 1;
  // Only whole records count. With a header of 1300 bytes, records of 100 and a file of 1650,
  // three records fit and the last is at 1300 + 300 - 100 = 1500; the 50 bytes left over are
  // ignored.
  const int32_t at = first + (length - first) / record * record - record;
  std::array<uint8_t, kAreaInfoSize> bytes{};
  if (file_seek(inf, at, 0) != at || file_read(inf, bytes.data(), kAreaInfoSize) != kAreaInfoSize)
    return 1;
  // A number that is missing or below 1 gives area 1, as does a file too short for any area.
  return std::max<int32_t>(text_to_number(area_info_from_bytes(bytes).area_number), 1);
}

}  // namespace

const char* import_failure_text(ImportStatus status) {
  switch (status) {
    case ImportStatus::kCannotCreateIndex:
      return "Can not create index file";
    case ImportStatus::kIndexWriteFailed:
      return "Disk full in creating index file";
    case ImportStatus::kGroupingFailed:
      return "Disk full in indexing...";
    case ImportStatus::kDone:
      break;
  }
  return "";
}

const char* mailbox_too_many_messages_text() {
  return "This mailbox holds more messages than can be read;only the first 65535 are shown";
}

// The header has to be written before the area. The "1" given to that area is what
// last_area_number later finds as the base for the list areas.
int write_internet_inf(const char* path, int kind, const char* login_name) {
  File out = File::create(path, 0);
  if (!out) return 0;
  InfHeader header = converted_inf_header(35, 71);
  u4ncpy(header.system_name, "Internet", sizeof header.system_name);
  u4ncpy(header.sysop_name, kind == kPacketSoup ? "SOUP" : "Internet", sizeof header.sysop_name);
  char name[kNameBufferSize] = {};
  split_path(path, nullptr, nullptr, name, nullptr);
  u4ncpy(header.packet_id, name, sizeof header.packet_id);
  u4ncpy(header.login_name, login_name ? login_name : "", sizeof header.login_name);
  const auto bytes = inf_header_bytes(header);
  if (file_write(out.get(), bytes.data(), kInfHeaderSize) != kInfHeaderSize) return 0;
  if (!write_area_info(out.get(), "1", "Email", 44)) return 0;
  // The result of closing counts too: a file that cannot be closed properly is not reported as
  // whole.
  return out.close() ? 1 : 0;
}

ImportResult import_mailbox(const MailboxImport& job) {
  const std::string dir = dir_of(job.file_path);
  File in = File::open(job.file_path.c_str(), kOpenRead);
  // A mailbox that cannot be opened is reported with the same status as an index that cannot be
  // created.
  if (!in) return {ImportStatus::kCannotCreateIndex, 0};
  const std::string header_path = dir + job.base_name + ".fti";
  File fti = File::create(header_path.c_str(), 0);
  if (!fti) return {ImportStatus::kCannotCreateIndex, 0};
  MailboxReader reader(in.get());
  HeaderWriter writer(std::move(fti));
  Importer importer(job, reader, writer);
  // An empty mailbox is no failure: it leaves an empty header file and a count of 0.
  ImportResult result = reader.size() > 0 ? importer.run() : ImportResult{};
  // Has to come before the grouping, which reads the header file again by its path and would miss
  // records still in the buffer.
  if (!writer.finish()) return {ImportStatus::kIndexWriteFailed, result.count};
  in.close();
  // News keeps the order of the mailbox and gets no list areas; the header file is final as it
  // stands.
  if (!job.news && result.count > 0 &&
      !group_by_list(job.base_name, job.inf_path, dir + job.base_name + ".mix", header_path,
                     importer.records(), job.settings, job.progress))
    return {ImportStatus::kGroupingFailed, result.count};
  return result;
}

bool group_by_list(const std::string& base_name, const std::string& inf_path,
                   const std::string& mix_path, const std::string& header_path,
                   std::vector<ListRecord>& records, const ConfigRecord* settings,
                   const std::function<void()>& progress) {
  static const ConfigRecord no_aliases = zeroed_config_record();
  const ConfigRecord& aliases = settings ? *settings : no_aliases;
  // Equal names keep the order of their headers in the file.
  std::stable_sort(records.begin(), records.end(), [](const ListRecord& a, const ListRecord& b) {
    return compare_folded(a.list_name, b.list_name) < 0;
  });

  File inf = File::open(inf_path.c_str(), kOpenReadWrite);
  if (!inf) return false;
  InfHeader header;
  if (read_inf_header(inf.get(), header) < kInfHeaderSize) return false;
  // Read before anything is added, because the new areas are numbered upwards from it.
  const int32_t base_area = last_area_number(inf.get(), header);
  if (file_seek(inf.get(), 0, 2) < 0) return false;

  File old_headers = File::open(header_path.c_str(), kOpenRead);
  if (!old_headers) return false;
  HeaderWindow window(old_headers.get());
  // Lies in the header file's own directory, so that the replacement at the end stays within one
  // directory.
  const std::string scratch = dir_of(header_path) + "temp.$$$";
  File new_file = File::create(scratch.c_str(), 0);
  if (!new_file) return false;
  HeaderWriter out(std::move(new_file));
  File mix = File::create(mix_path.c_str(), 0);
  if (!mix) return false;

  bool ok = true;
  auto write_mix = [&](const AreaEntry& e) {
    uint8_t bytes[kAreaEntrySize];
    area_entry_to_bytes(e, bytes);
    if (file_write(mix.get(), bytes, kAreaEntrySize) != kAreaEntrySize) ok = false;
  };
  auto entry_for = [&](int32_t number) {
    AreaEntry e;
    u4ncpy(e.area_number, std::to_string(number).c_str(), sizeof e.area_number);
    u4ncpy(e.prefix, base_name.c_str(), sizeof e.prefix);
    u4ncpy(e.mode, "b", sizeof e.mode);
    e.counted = 1;
    // The count of the whole mailbox, the same in each entry; the messages of the area itself are
    // counted in `total`.
    e.message_count = static_cast<uint16_t>(records.size());
    return e;
  };

  int32_t area = base_area;
  // Empty names sort first, so a name on the first record means there is no plain mail. The base
  // area still gets its entry, and the lists start one above it.
  if (!records.empty() && records.front().list_name[0]) {
    write_mix(entry_for(area));  // plain mail's own area, empty
    ++area;
  }
  uint16_t number = 0;
  std::size_t i = 0;
  while (i < records.size() && ok) {
    const ListRecord& first = records[i];
    AreaEntry e = entry_for(area);
    // The area's headers lie together in the new file, starting here.
    e.fti_offset = out.length();
    uint16_t head_number = 0;
    for (; i < records.size() && compare_folded(records[i].list_name, first.list_name) == 0; ++i) {
      FtiRecord fti;
      if (!window.read(records[i].fti_offset, fti)) {
        ok = false;
        break;
      }
      // Messages are renumbered from 0 in the new order, running on from one area to the next.
      fti.message_number = number;
      if (records[i].digest_head) {
        // Parts point to their head by number: with a head numbered 7, parts 8 and 9 get 7 in
        // origin_node. This needs the stable sort, which keeps a head directly before its parts.
        head_number = number;
        char subject[sizeof fti.subject];
        // Built in a second buffer, since the subject cannot be copied one place further on within
        // itself. A subject that fills its field loses its last character to the "!".
        u4ncpy(subject, "!", sizeof subject);
        u4ncat(subject, fti.subject, sizeof subject);
        std::memcpy(fti.subject, subject, sizeof subject);
      } else if (records[i].digest_part) {
        fti.origin_node = head_number;
      }
      out.append(fti);
      ++number;
      ++e.total;
      if (is_personal(aliases, header, fti.to)) ++e.personal;
      if (progress) progress();
    }
    // Written after the loop, when the totals are known.
    write_mix(e);
    // The base area is already described in NAME.inf; only the areas above it are added. The first
    // record of a group decides between "List: " and "Priv: ".
    if (area > base_area) {
      const std::string title = std::string(first.listed ? "List: " : "Priv: ") + first.list_name;
      if (!write_area_info(inf.get(), std::to_string(area), title, 104)) ok = false;
    }
    ++area;
  }
  // Closed before it is replaced, as some systems refuse to replace a file that is open.
  old_headers.close();
  if (!out.finish() || !mix.close() || !inf.close()) ok = false;
  if (!ok) {
    file_delete(scratch.c_str());
    return false;
  }
  // The rewritten headers take the place of the old ones in one step.
  return file_replace(scratch.c_str(), header_path.c_str()) == 0;
}

}  // namespace kelpo
