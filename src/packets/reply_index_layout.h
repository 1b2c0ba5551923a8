#pragma once
// The reply index file (NAME.upl, the Bluewave upload layout, used for every packet kind): a
// 256-byte header and one stored reply record per reply, 320 bytes for Bluewave and QWK, 1258
// for Internet and SOUP. Each record has one description of its fields (storage/record_layout.h)
// that reads and writes it, little-endian; texts are NUL-terminated within their fields.

#include <cstdint>
#include <span>

#include "storage/file_layer.h"
#include "storage/record_layout.h"

namespace kelpo {

inline constexpr int kReplyIndexHeaderSize = 256;
inline constexpr int kStoredReplySize = 320;           // Bluewave and QWK
inline constexpr int kStoredReplyInternetSize = 1258;  // Internet and SOUP
inline constexpr int kReplyInternetTextsSize = 938;

struct ReplyIndexHeader {
  uint8_t reserved_0[10] = {};  // zero
  char version[20] = {};        // the version text, every character shifted down by 10
  uint8_t major_version = 0;
  uint8_t minor_version = 0;
  char reader_name[80] = {};  // program id and a one-line banner
  uint16_t header_length = 0;
  uint16_t record_length = 0;
  char login_name[44] = {};
  char alias_name[44] = {};
  char program_id[16] = {};
  uint8_t reserved_220[36] = {};
};

template <class V>
constexpr void describe(V& v, ReplyIndexHeader& r) {
  v.bytes(0, r.reserved_0);
  v.text(10, 20, r.version);
  v.u8(30, r.major_version);
  v.u8(31, r.minor_version);
  v.text(32, 80, r.reader_name);
  v.u16(112, r.header_length);
  v.u16(114, r.record_length);
  v.text(116, 44, r.login_name);
  v.text(160, 44, r.alias_name);
  v.text(204, 16, r.program_id);
  v.bytes(220, r.reserved_220);
}

// Private, and the two marks of a Fidonet destination.
inline constexpr uint16_t kReplyPrivate = 0x02;
inline constexpr uint16_t kReplyNetmail = 0x10;       // flags
inline constexpr uint16_t kReplyNetmailMore = 0x100;  // more_flags

struct StoredReply {
  char from[36] = {};
  char to[36] = {};
  char subject[72] = {};
  uint16_t dest_zone = 0;
  uint16_t dest_net = 0;
  uint16_t dest_node = 0;
  uint16_t dest_point = 0;
  uint16_t flags = 0;
  uint16_t more_flags = 0;
  uint32_t time_stamp = 0;  // seconds since 1970
  uint32_t reply_to = 0;    // the source message's number
  char text_file[13] = {};  // the message text file in the reply work directory
  char area_tag[21] = {};
  uint16_t area_flags = 0;
  uint8_t reserved_200[13] = {};    // carried as they are
  uint16_t gateway = 0;             // Fidonet destination and Internet address both given
  uint8_t reserved_215[5] = {};     // carried as they are
  char internet_address[100] = {};  // Internet and SOUP
  // Internet and SOUP records only, the reply's Cc field onwards, unchanged: the reply's own
  // fields with their own terminators.
  uint8_t internet_texts[kReplyInternetTextsSize] = {};
};

template <class V>
constexpr void describe(V& v, StoredReply& r) {
  v.text(0, 36, r.from);
  v.text(36, 36, r.to);
  v.text(72, 72, r.subject);
  v.u16(144, r.dest_zone);
  v.u16(146, r.dest_net);
  v.u16(148, r.dest_node);
  v.u16(150, r.dest_point);
  v.u16(152, r.flags);
  v.u16(154, r.more_flags);
  v.u32(156, r.time_stamp);
  v.u32(160, r.reply_to);
  v.text(164, 13, r.text_file);
  v.text(177, 21, r.area_tag);
  v.u16(198, r.area_flags);
  v.bytes(200, r.reserved_200);
  v.u16(213, r.gateway);
  v.bytes(215, r.reserved_215);
  v.text(220, 100, r.internet_address);
  v.bytes(kStoredReplySize, r.internet_texts);
}

// Input shorter than the layout reads as if padded with zeros.
ReplyIndexHeader reply_index_header_from_bytes(std::span<const uint8_t> bytes);
void reply_index_header_to_bytes(const ReplyIndexHeader& header,
                                 std::span<uint8_t, kReplyIndexHeaderSize> out);

// A record is as long as the index header says: the Internet texts are read from and written to
// records of 1258 bytes or more; bytes beyond 1258 read as nothing and are written as zero.
StoredReply stored_reply_from_bytes(std::span<const uint8_t> bytes);
void stored_reply_to_bytes(const StoredReply& reply, std::span<uint8_t> out);

// The version field's form: every character code of `version` less 10 (at most 19 characters).
void shifted_version_text(const char* version, char out[20]);

// Record geometry. A header length below 256 or a record length below 320 (a damaged index)
// counts as 256 and 320, so records never overlap the header and the count never divides by 0.
int32_t reply_header_length(const ReplyIndexHeader& header);
int32_t reply_record_length(const ReplyIndexHeader& header);
int32_t stored_reply_offset(const ReplyIndexHeader& header, int32_t n);  // n from 0
int32_t stored_reply_count(const ReplyIndexHeader& header, int32_t file_length);

// Through the file layer: 1 when the whole header or record was read or written.
int read_reply_index_header(Handle h, ReplyIndexHeader& header);
int write_reply_index_header(Handle h, const ReplyIndexHeader& header);
int read_stored_reply(Handle h, const ReplyIndexHeader& header, int32_t n, StoredReply& reply);
int write_stored_reply(Handle h, const ReplyIndexHeader& header, int32_t n,
                       const StoredReply& reply);

}  // namespace kelpo
