/*
 * Composes mail and news messages as RFC text from stored replies and writes the files that carry
 * them. A message grows in a string: headers from the record and the identity, then the reply's
 * text file line by line, then charset labels where it leaves the program. rfc_message_text makes
 * the mail form used in the Internet reply file; prefixed_message_text adds the news and folder
 * forms, which are written behind a length prefix. write_reply_summary stands apart and derives a
 * summary file from the index. Folder dates are formatted through a date picture shared with other
 * code.
 */
#include "packets/rfc_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "packets/bluewave_repair.h"
#include "packets/mime_pack.h"
#include "packets/reply_encoding.h"
#include "packets/reply_summary.h"
#include "platform/clock.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr const char kProgramName[] = "Kelpo";

// A field filled to its last byte has no NUL, so the search for the end is bounded by the field
// size.
std::string field(const uint8_t* at, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, size));
}

std::string text_of(const char* at, std::size_t size) {
  return std::string(at, strnlen(at, size));
}

void line(std::string& out, const std::string& text) {
  out += text;
  out += '\n';
}

void optional_header(std::string& out, const char* label, const std::string& value) {
  if (!value.empty()) line(out, std::string(label) + " " + value);
}

void own_from_line(std::string& out, const RfcIdentity& id) {
  if (id.append_from_line) line(out, "From: " + id.address + " (" + id.name + ")");
}

// An address header: a "#file" value is expanded, anything else (a missing file too) written
// as it is.
void address_header(std::string& out, const char* file_label, const char* plain_label,
                    const std::string& value, bool optional) {
  // A required header with an empty value is still written, as its label alone. Reading value[0]
  // is then still defined: an empty std::string gives NUL there.
  if (value.empty() && optional) return;
  // Only a result of 1 means the header was written. When the file cannot be opened nothing has
  // been added to `out`, so the line below can write the "#" value itself. The file label ends in
  // a blank because the first address is joined straight to it.
  if (value[0] == '#' && expand_address_file(file_label, value.c_str(), out) == 1) return;
  line(out, std::string(plain_label) + " " + value);
}

std::string newsreader_line() {
  return std::string("X-Newsreader: ") + kProgramName + " v" + program_version();
}

bool write_all(Handle out, const std::string& text) {
  return file_write(out, text.data(), static_cast<int>(text.size())) ==
         static_cast<int>(text.size());
}

// Appends the text file line by line; false when it cannot be opened.
bool copy_text_lines(const std::string& path, std::string& out) {
  const File h_file = File::open(path.c_str(), kOpenRead);
  if (!h_file) return false;
  const Handle h = h_file.get();
  // Each line is given an LF, the last one too, so whatever is appended next starts on a new line.
  char buffer[2049];
  while (!file_at_end(h)) line(out, read_line(h, buffer));
  return true;
}

// The name comes from a reply index, which may have travelled in a packet: only a plain name
// of the directory is read; any other gives a path that opens nothing.
std::string text_path(const std::string& dir, const StoredReply& reply) {
  char name[13];
  if (std::strpbrk(reply.text_file, "/\\") || !plain_packet_file_name(reply.text_file, name))
    return {};
  return dir + "/" + name;
}

std::string folder_date(uint32_t stamp) {
  const LocalTime t = local_time_of(stamp);
  // The picture is a setting shared with other code, so it is saved, replaced for one format_date
  // call and put back. An early return between these steps would leave the changed picture in
  // force.
  char picture[256] = {};
  get_date_picture(picture);
  set_date_picture("MMM DD,YY");
  char date[300] = {};
  format_date(t.year, t.month, t.day, date);
  set_date_picture(picture);
  char text[340];
  std::snprintf(text, sizeof text, "Date: %s %02d:%02d:%02d", date, t.hour, t.minute, t.second);
  return text;
}

}  // namespace

// The texts are copied, so the identity does not depend on the configuration record afterwards.
// The status callback starts empty, and no progress is reported until a caller sets one.
RfcIdentity rfc_identity(const ConfigRecord& c) {
  return {.append_from_line = c.append_from_line != 0,
          .address = text_of(c.Internet, sizeof c.Internet),
          .name = text_of(c.name, sizeof c.name),
          .kind = c.packet_type,
          .attaching = {}};
}

// The offsets count from byte 320 of the record and run without gaps: the last field starts at 873
// and its 65 bytes end at 938, the size of the array. A 320-byte record reads as zeros here, so
// all the fields come out empty and the reply counts as mail.
ReplyInternetFields reply_internet_fields(const StoredReply& reply) {
  const uint8_t* t = reply.internet_texts;
  return {.cc = field(t + 0, 81),
          .bcc = field(t + 81, 81),
          .reply_to = field(t + 162, 81),
          .in_reply_to = field(t + 243, 81),
          .references = field(t + 324, 256),
          .newsgroups = field(t + 580, 50),
          .followup_to = field(t + 630, 81),
          .keywords = field(t + 711, 81),
          .summary = field(t + 792, 81),
          .attachment = field(t + 873, 65)};
}

// Returns 0 when the value is not of the "#file" form, -1 when the file cannot be opened and 1
// when the header has been written. `out` is changed only in the last case.
int expand_address_file(const char* label, const char* value, std::string& out) {
  if (!value || value[0] != '#') return 0;
  const File h_file = File::open(value + 1, kOpenRead);
  if (!h_file) return -1;
  const Handle h = h_file.get();
  std::string current = label ? label : "";
  bool first = true;
  char buffer[2049];
  while (!file_at_end(h)) {
    read_line(h, buffer);
    // A comment may follow an address on the same line. A line with nothing but a comment is empty
    // after the cut and the trimming, and is skipped like a blank one.
    if (char* comment = std::strstr(buffer, "//")) *comment = '\0';
    trim_right(buffer, nullptr);
    if (!buffer[0]) continue;
    const std::string address = buffer;
    if (first) {
      current += address;
      first = false;
    } else if (address.size() + 2 < 78 - current.size()) {
      current += ", " + address;
    } else {
      // The comma stays at the end of the full line and the next one starts with a blank, which
      // marks it as a continuation of the same header.
      line(out, current + ",");
      current = " " + address;
    }
  }
  // Writes the line still being filled. A file without addresses gives the label alone and still
  // counts as written.
  line(out, current);
  return 1;
}

std::string rfc_message_text(const std::string& dir, const StoredReply& reply,
                             const RfcIdentity& identity) {
  const ReplyInternetFields f = reply_internet_fields(reply);
  const std::string subject = text_of(reply.subject, sizeof reply.subject);
  const bool attach = !f.attachment.empty() && file_exists(f.attachment.c_str(), 0);
  std::string text;
  own_from_line(text, identity);
  address_header(
      text, "To: ", "To:", text_of(reply.internet_address, sizeof reply.internet_address), false);
  // Kept apart from `text` because the two endings differ: the plain form puts its Subject line
  // between the two parts, while the packed form gets its Subject from the packer's output behind
  // them.
  std::string headers_after_subject;
  address_header(headers_after_subject, "CC: ", "Cc:", f.cc, true);
  address_header(headers_after_subject, "BCC: ", "Bcc:", f.bcc, true);
  optional_header(headers_after_subject, "In-Reply-To:", f.in_reply_to);
  line(headers_after_subject, newsreader_line());
  line(headers_after_subject, std::string("X-Mailer: ") + kProgramName + " v" + program_version());
  if (attach) {
    if (identity.attaching) {
      char status[160];
      std::snprintf(status, sizeof status, "Attaching %s to message, wait...",
                    f.attachment.c_str());
      identity.attaching(status);
    }
    // The packer writes the subject with the MIME headers, then the parts.
    const std::string packed = dir + "/mime.$$$";
    const bool done = mime_pack({.subject = subject,
                                 .description_file = text_path(dir, reply),
                                 .output_file = packed,
                                 .attachment_file = f.attachment});
    // Collected in its own string, so a failed packing or copy leaves `text` and the later headers
    // as they were for the plain form. The work file is deleted on both paths.
    std::string mime;
    if (done && copy_text_lines(packed, mime)) {
      file_delete(packed.c_str());
      return label_rfc_reply(text + headers_after_subject + mime);
    }
    // A file that cannot be packed leaves the text to go as plain mail: never lost.
    file_delete(packed.c_str());
  }
  line(text, "Subject: " + subject);
  text += headers_after_subject;
  // Starts with the empty line that ends the headers, so header block and text are added together
  // or not at all.
  std::string body = "\n";
  // A text that cannot be opened ends the message after its header lines.
  if (copy_text_lines(text_path(dir, reply), body)) text += body;
  return label_rfc_reply(std::move(text));
}

void write_rfc_message(const std::string& dir, Handle out, const StoredReply& reply,
                       const RfcIdentity& identity) {
  write_all(out, rfc_message_text(dir, reply, identity));
}

std::string prefixed_message_text(const std::string& dir, const StoredReply& reply,
                                  const RfcIdentity& identity, uint16_t* header_length,
                                  bool folder_form) {
  // Set before the early return below, so a caller that gets the plain mail form reads 0 and not a
  // leftover value.
  if (header_length) *header_length = 0;
  const ReplyInternetFields f = reply_internet_fields(reply);
  // Mail outside the folder: the whole message as the Internet reply file holds it.
  if (f.newsgroups.empty() && !folder_form) return rfc_message_text(dir, reply, identity);
  std::string message;
  if (folder_form) line(message, folder_date(reply.time_stamp));
  if (f.newsgroups.empty()) {
    // Internet and SOUP mail is addressed with the user's own address and the record's Internet
    // address. Other packet kinds use the from and to names stored in the record.
    if (identity.kind == kPacketInternet || identity.kind == kPacketSoup) {
      own_from_line(message, identity);
      line(message, "To: " + text_of(reply.internet_address, sizeof reply.internet_address));
    } else {
      line(message, "From: " + text_of(reply.from, sizeof reply.from));
      line(message, "To: " + text_of(reply.to, sizeof reply.to));
    }
    line(message, "Subject: " + text_of(reply.subject, sizeof reply.subject));
    optional_header(message, "Cc:", f.cc);
    optional_header(message, "Bcc:", f.bcc);
    optional_header(message, "In-Reply-To:", f.in_reply_to);
  } else {
    own_from_line(message, identity);
    line(message, "Newsgroups: " + f.newsgroups);
    line(message, "Subject: " + text_of(reply.subject, sizeof reply.subject));
    optional_header(message, "Keywords:", f.keywords);
    optional_header(message, "Summary:", f.summary);
    optional_header(message, "Reply-To:", f.reply_to);
    optional_header(message, "References:", f.references);
    optional_header(message, "Followup-To:", f.followup_to);
  }
  line(message, newsreader_line());
  const std::string path = text_path(dir, reply);
  {
    // The line count goes into the headers, before the text itself is copied, so the file is read
    // twice. The inner scope closes it before copy_text_lines opens it again. If it cannot be
    // opened, the Lines header is left out.
    const File text = File::open(path.c_str(), kOpenRead);
    if (text) {
      const int32_t lines = count_lines(text.get());
      if (lines >= 0) line(message, "Lines: " + std::to_string(lines));
    }
  }
  // Measured before the empty line is added, so it covers the header lines with their LFs: "A:
  // b\n" counts 5. The limit keeps a larger size from wrapping in 16 bits, where 65536 would
  // become 0.
  if (header_length)
    *header_length = static_cast<uint16_t>(std::min<std::size_t>(message.size(), 0xFFFF));
  message += '\n';
  copy_text_lines(path, message);
  if (folder_form) return message;
  // The copy in the folder stays as written; what goes out declares its charset.
  std::string labelled = label_rfc_reply(std::move(message));
  if (header_length) {
    // Encoded words and added MIME headers can change the size of the header block, so it is
    // measured again. blank + 1 includes the LF of the last header line, the same way of counting
    // as above.
    const std::size_t blank = labelled.find("\n\n");
    *header_length = static_cast<uint16_t>(
        std::min<std::size_t>(blank == std::string::npos ? labelled.size() : blank + 1, 0xFFFF));
  }
  return labelled;
}

int32_t write_prefixed_message(const std::string& dir, Handle out, const StoredReply& reply,
                               const RfcIdentity& identity, uint16_t* header_length,
                               bool folder_form) {
  const std::string message =
      prefixed_message_text(dir, reply, identity, header_length, folder_form);
  // The prefix holds the whole length: a message is not cut at 65535 bytes.
  if (message.size() > static_cast<std::size_t>(INT32_MAX - 4)) return 0;
  // The limit above keeps the length, and the length plus its 4-byte prefix, within the signed
  // 32-bit range of the return value.
  const uint32_t length = static_cast<uint32_t>(message.size());
  // The highest byte comes first: a length of 300 is written as 0, 0, 1, 44. Neither the stored
  // length nor the returned one includes these 4 bytes.
  const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  if (file_write(out, prefix, 4) != 4 || !write_all(out, message)) return 0;
  return static_cast<int32_t>(length);
}

std::string write_internet_replies(const std::string& reply_dir, const std::string& index_path,
                                   const std::string& target_dir, const RfcIdentity& identity) {
  char base[kNameBufferSize] = {};
  split_path(index_path.c_str(), nullptr, nullptr, base, nullptr);
  const std::string target = target_dir + "/" + base + ".TXT";
  File index = File::open(index_path.c_str(), kOpenRead);
  ReplyIndexHeader header;
  // Checked before the target is created, so an index without a whole header leaves an existing
  // target file alone.
  if (!index || read_reply_index_header(index.get(), header) != 1) return {};
  File out = File::create(target.c_str(), 0);
  if (!out) return {};
  bool ok = true;
  const int32_t count = stored_reply_count(header, file_length(index.get()));
  for (int32_t n = 0; n < count && ok; ++n) {
    StoredReply reply;
    if (read_stored_reply(index.get(), header, n, reply) != 1) break;
    // The composed message ends in LF, so the marker stands on a line of its own.
    ok = write_all(out.get(), rfc_message_text(reply_dir, reply, identity) + "$KELPO$\n");
  }
  // The close is tested first so that it runs in either case: the file is closed before it is
  // deleted, and an error reported on closing also discards it. The caller gets a path only for a
  // complete file.
  if (!out.close() || !ok) {
    file_delete(target.c_str());
    return {};
  }
  return target;
}

int write_reply_summary(const std::string& index_path) {
  if (index_path.empty()) return 0;
  File index = File::open(index_path.c_str(), kOpenReadWrite);
  if (!index) return 0;
  // The raw bytes are kept beside the parsed header because the summary copies two stretches of
  // them unchanged, bytes 0 to 8 and 10 to 22.
  std::vector<uint8_t> head(kReplyIndexHeaderSize);
  if (file_read(index.get(), head.data(), kReplyIndexHeaderSize) != kReplyIndexHeaderSize) return 0;
  const ReplyIndexHeader header = reply_index_header_from_bytes(head);
  const int32_t count = stored_reply_count(header, file_length(index.get()));
  ReplySummaryHeader summary;
  std::memcpy(summary.id, head.data(), sizeof summary.id);
  std::memcpy(summary.version, head.data() + 10, sizeof summary.version);
  std::vector<uint8_t> bytes(kReplySummaryHeaderSize);
  reply_summary_header_to_bytes(summary, bytes.data());
  for (int32_t n = 0; n < count; ++n) {
    StoredReply reply;
    if (read_stored_reply(index.get(), header, n, reply) != 1) break;
    const std::size_t at = bytes.size();
    // The entry's address is taken after the resize, which may move the buffer. Entries follow the
    // 55-byte header directly: the third starts at 55 + 2 * 184 = 423.
    bytes.resize(at + kReplySummaryEntrySize);
    reply_summary_entry_to_bytes(reply_summary_entry_of(reply), bytes.data() + at);
  }
  // The index is no longer needed once the entries are in memory, so it is closed before the
  // summary is written beside it.
  index.close();
  std::string target = index_path;
  // Only the last character changes: NAME.upl becomes NAME.upI. The empty path refused at the top
  // would have no last character to change.
  target.back() = 'I';
  return file_replace_with(target.c_str(), bytes.data(), static_cast<int>(bytes.size())) ? 1 : 0;
}

}  // namespace kelpo
