#pragma once
// ReplyRecord: one message being written, from the moment a reply, forward or new message is
// prepared until the outbox stores it. It has a fixed 1250-byte image; its texts from the Cc
// field (offset 312) to the end are stored unchanged in the reply index of Internet and SOUP
// packets, so that part of the image is a file format. Text fields are NUL-terminated within
// their widths.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "packets/bluewave_records.h"

namespace kelpo {

inline constexpr int kReplyRecordSize = 1250;
inline constexpr int kReplyStoredTextsOffset = 312;                                       // Cc
inline constexpr int kReplyStoredTextsSize = kReplyRecordSize - kReplyStoredTextsOffset;  // 938

struct ReplyRecord {
  char from[36] = {};              // 0
  char to[36] = {};                // 36: "ALL" for new echo messages
  char subject[72] = {};           // 72
  char fido_address[36] = {};      // 144: Fidonet destination, "zone:net/node"
  char internet_address[72] = {};  // 180: Internet mail, or Fidonet mail through the gateway
  char text_file[13] = {};         // 252: NAME.EXT of the message text file
  char area_tag[21] = {};          // 265
  uint32_t time_stamp = 0;         // 286: seconds since 1970, set when the form is accepted
  uint16_t area_flags = 0;         // 290: of the area's AreaInfo
  uint16_t is_private = 0;         // 292: 1 or 0
  uint16_t source_number = 0;      // 300: the answered message's number
  char area_number[6] = {};        // 302
  char cc[81] = {};                // 312
  char bcc[81] = {};               // 393
  char reply_to[81] = {};          // 474: news Reply-To
  char in_reply_to[81] = {};       // 555: the answered message's Message-Id
  char references[256] = {};       // 636
  char newsgroups[50] = {};        // 892
  char followup_to[81] = {};       // 942
  char keywords[81] = {};          // 1023
  char summary[81] = {};           // 1104
  char attach_file[65] = {};       // 1185
  // Held only while composing (offsets 296 and 308 of the image, written as zero): the
  // answered or forwarded message, for quoting and forwarding; none for a new message.
  std::string source_text;
  bool source_utf8 = false;  // the source text is UTF-8 (decoded)
  std::optional<FtiRecord> source;
};

// The whole image; input shorter than 1250 bytes reads as if padded with zeros.
std::array<uint8_t, kReplyRecordSize> reply_record_bytes(const ReplyRecord& record);
ReplyRecord reply_record_from_bytes(std::span<const uint8_t> bytes);

// The stored part (Cc to the end, 938 bytes), as the reply index keeps it. Reading sets only
// those fields.
void reply_texts_to_bytes(const ReplyRecord& record, std::span<uint8_t, kReplyStoredTextsSize> out);
void reply_texts_from_bytes(std::span<const uint8_t> bytes, ReplyRecord& record);

}  // namespace kelpo
