#pragma once
// RfcHeaderReader: the fields of one message's RFC 822 header block (Internet and SOUP
// packets), with continuation lines joined. A message cut out of a digest often has no
// addresses of its own; for those the address fields are taken from the digest's head message,
// read from the packet's header and text files.

#include <cstddef>
#include <cstdint>
#include <string>

#include "packets/bluewave_records.h"
#include "storage/file_layer.h"

namespace kelpo {

// The field names the program reads.
namespace rfc_field {
inline constexpr const char* kFrom = "From:";
inline constexpr const char* kSender = "Sender:";
inline constexpr const char* kReplyTo = "Reply-To:";
inline constexpr const char* kErrorsTo = "Errors-To:";
inline constexpr const char* kCc = "CC:";
inline constexpr const char* kTo = "To:";
inline constexpr const char* kNewsgroups = "Newsgroups:";
inline constexpr const char* kFollowupTo = "Followup-To:";
inline constexpr const char* kReferences = "References:";
inline constexpr const char* kSubject = "Subject:";
inline constexpr const char* kDate = "Date:";
inline constexpr const char* kMessageId = "Message-Id:";
inline constexpr const char* kReceived = "Received:";
inline constexpr const char* kInReplyTo = "In-Reply-To:";
inline constexpr const char* kMimeVersion = "Mime-Version:";
inline constexpr const char* kXTitle = "X-Title:";
inline constexpr const char* kXBoard = "X-board:";
}  // namespace rfc_field

// Logical header lines and values are cut to this many bytes.
inline constexpr int kRfcLineMax = 511;

// The bare address of a field value: the text inside "<" ">", else the text before "(", else
// the whole value; blanks around it removed, cut to size - 1 characters.
std::string rfc_address_of(const char* value, std::size_t size = kRfcLineMax + 1);

// Bits of the FtiRecord's word at 182 (origin_net) in Internet and SOUP packets, and of its
// flags word.
inline constexpr uint16_t kRfcDigestPart = 2;  // flags word at 182: cut out of a digest
inline constexpr uint16_t kRfcDigestHead = 4;  // flags word at 182: the digest itself
inline constexpr uint16_t kRfcMime = 8;        // flags word at 182: has a Mime-Version line
inline constexpr uint16_t kRfcNews = 16;       // flags word at 182: a news article

class RfcHeaderReader {
 public:
  enum ReplyMode { kReplyFrom = 0, kReplySender = 1, kReplyReplyTo = 2 };

  // The block is the first `block_length` bytes of `text` (cut to `text_length`). The text
  // stays the caller's.
  void set(const char* text, std::size_t text_length, std::size_t block_length);
  // Where the digest fall-back finds the head message: the packet's open header and text files
  // and the header of the current message.
  void set_files(Handle fti, Handle text, int fti_record_length, const FtiRecord& header);
  void clear();

  void set_reply_mode(int mode) { reply_mode_ = mode; }
  int reply_mode() const { return reply_mode_; }

  // From the start of the block again.
  void rewind() { position_ = 0; }
  // The next logical line (continuations appended without their first character); false at
  // the end of the block, which an empty line also marks.
  bool next_line(std::string& line);

  // The rest of the first line starting with `field` (letter case ignored), leading blanks
  // removed; empty when there is none.
  std::string value(const char* field);
  // The bare address of the field; a digest part without one takes its head's.
  std::string address(const char* field);
  // The address to answer: From, Sender or Reply-To by the reply mode.
  std::string reply_address();

  std::size_t block_length() const { return block_length_; }
  const char* text() const { return text_; }

 private:
  std::string head_value(const char* field);

  const char* text_ = nullptr;
  std::size_t block_length_ = 0;
  std::size_t position_ = 0;
  int reply_mode_ = kReplyFrom;
  Handle fti_ = 0;
  Handle text_file_ = 0;
  int fti_record_length_ = kFtiRecordSize;
  FtiRecord header_{};
  bool have_header_ = false;
};

}  // namespace kelpo
