#pragma once
// Stored replies as RFC 822 messages: header lines, a blank line and the text, every line ended
// by a single line feed. The text file is copied line by line with the line reader, so a text
// line longer than the reader's limit comes out as several lines.

#include <cstdint>
#include <functional>
#include <string>

#include "packets/reply_index_layout.h"
#include "storage/file_layer.h"

namespace kelpo {

struct ConfigRecord;

// What the writer takes from the settings.
struct RfcIdentity {
  bool append_from_line = false;  // `append_from_line`: the program writes the own From line
  std::string address;            // `Internet`
  std::string name;               // `name`
  int kind = 0;                   // the PacketType of the host
  // Told "Attaching NAME to message, wait..." while a file is attached; may be empty.
  std::function<void(const char*)> attaching = {};
};
RfcIdentity rfc_identity(const ConfigRecord& c);

// The Internet header texts of a stored reply (its Cc field onwards).
struct ReplyInternetFields {
  std::string cc, bcc, reply_to, in_reply_to, references, newsgroups, followup_to, keywords,
      summary, attachment;
};
ReplyInternetFields reply_internet_fields(const StoredReply& reply);

// Writes `label` and the addresses of the file the value names after its "#" (one a line,
// "//" comments dropped), several to a line while it stays under 78 characters. 1 when
// written; 0 when the value does not start with "#"; -1 when the file does not exist.
int expand_address_file(const char* label, const char* value, std::string& out);

// The message of `reply` (its text file in `dir`) at the output's position. A reply naming a
// file to attach that exists becomes a MIME message (the packer's "mime.$$$" in `dir`), its
// subject in the MIME headers.
void write_rfc_message(const std::string& dir, Handle out, const StoredReply& reply,
                       const RfcIdentity& identity);

// The message write_rfc_message writes, as text.
std::string rfc_message_text(const std::string& dir, const StoredReply& reply,
                             const RfcIdentity& identity);
// The message write_prefixed_message puts behind its prefix, as text.
std::string prefixed_message_text(const std::string& dir, const StoredReply& reply,
                                  const RfcIdentity& identity, uint16_t* header_length,
                                  bool folder_form);

// A 4-byte big-endian length, then the message; in folder form (the Mail-Sent folder) with a
// "Date:" line first and short From/To lines. Returns the message's length without the prefix
// (0 when nothing could be written) and stores the length of its header part.
int32_t write_prefixed_message(const std::string& dir, Handle out, const StoredReply& reply,
                               const RfcIdentity& identity, uint16_t* header_length,
                               bool folder_form);

// Every reply of the index at `index_path` (texts in `reply_dir`) into the Internet reply file
// `target_dir`/NAME.TXT (NAME: the index's base name), each message followed by a line
// "$KELPO$". Returns the path written, empty when it could not be written whole.
std::string write_internet_replies(const std::string& reply_dir, const std::string& index_path,
                                   const std::string& target_dir, const RfcIdentity& identity);

// The reply summary next to the index: its name with the last character made "I", a 55-byte
// header and one 184-byte entry per reply. 1 when written.
int write_reply_summary(const std::string& index_path);

}  // namespace kelpo
