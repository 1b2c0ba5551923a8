#include "packets/rfc_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "packets/bluewave_repair.h"
#include "platform/clock.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr const char kProgramName[] = "Kelpo";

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
  if (value.empty() && optional) return;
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

RfcIdentity rfc_identity(const ConfigRecord& c) {
  return {.append_from_line = c.append_from_line != 0,
          .address = text_of(c.Internet, sizeof c.Internet),
          .name = text_of(c.name, sizeof c.name),
          .kind = c.packet_type};
}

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
      line(out, current + ",");
      current = " " + address;
    }
  }
  line(out, current);
  return 1;
}

std::string rfc_message_text(const std::string& dir, const StoredReply& reply,
                             const RfcIdentity& identity) {
  const ReplyInternetFields f = reply_internet_fields(reply);
  std::string text;
  own_from_line(text, identity);
  address_header(
      text, "To: ", "To:", text_of(reply.internet_address, sizeof reply.internet_address), false);
  line(text, "Subject: " + text_of(reply.subject, sizeof reply.subject));
  address_header(text, "CC: ", "Cc:", f.cc, true);
  address_header(text, "BCC: ", "Bcc:", f.bcc, true);
  optional_header(text, "In-Reply-To:", f.in_reply_to);
  line(text, newsreader_line());
  line(text, std::string("X-Mailer: ") + kProgramName + " v" + program_version());
  std::string body = "\n";
  // A text that cannot be opened ends the message after its header lines.
  if (copy_text_lines(text_path(dir, reply), body)) text += body;
  return text;
}

void write_rfc_message(const std::string& dir, Handle out, const StoredReply& reply,
                       const RfcIdentity& identity) {
  write_all(out, rfc_message_text(dir, reply, identity));
}

std::string prefixed_message_text(const std::string& dir, const StoredReply& reply,
                                  const RfcIdentity& identity, uint16_t* header_length,
                                  bool folder_form) {
  if (header_length) *header_length = 0;
  const ReplyInternetFields f = reply_internet_fields(reply);
  // Mail outside the folder: the whole message as the Internet reply file holds it.
  if (f.newsgroups.empty() && !folder_form) return rfc_message_text(dir, reply, identity);
  std::string message;
  if (folder_form) line(message, folder_date(reply.time_stamp));
  if (f.newsgroups.empty()) {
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
    const File text = File::open(path.c_str(), kOpenRead);
    if (text) {
      const int32_t lines = count_lines(text.get());
      if (lines >= 0) line(message, "Lines: " + std::to_string(lines));
    }
  }
  if (header_length)
    *header_length = static_cast<uint16_t>(std::min<std::size_t>(message.size(), 0xFFFF));
  message += '\n';
  copy_text_lines(path, message);
  return message;
}

int32_t write_prefixed_message(const std::string& dir, Handle out, const StoredReply& reply,
                               const RfcIdentity& identity, uint16_t* header_length,
                               bool folder_form) {
  const std::string message =
      prefixed_message_text(dir, reply, identity, header_length, folder_form);
  // The prefix holds the whole length: a message is not cut at 65535 bytes.
  if (message.size() > static_cast<std::size_t>(INT32_MAX - 4)) return 0;
  const uint32_t length = static_cast<uint32_t>(message.size());
  const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  if (file_write(out, prefix, 4) != 4 || !write_all(out, message)) return 0;
  return static_cast<int32_t>(length);
}

}  // namespace kelpo
