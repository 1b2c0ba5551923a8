#include "packets/reply_index_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "packets/bluewave_records.h"

namespace kelpo {

namespace {

template <std::size_t N>
std::array<uint8_t, N> padded(std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), out.begin());
  return out;
}

template <std::size_t N>
void get_bytes(const uint8_t* at, uint8_t (&out)[N]) {
  std::memcpy(out, at, N);
}

template <std::size_t N>
void put_bytes(uint8_t* at, const uint8_t (&bytes)[N]) {
  std::memcpy(at, bytes, N);
}

}  // namespace

ReplyIndexHeader reply_index_header_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kReplyIndexHeaderSize>(bytes);
  const uint8_t* b = r.data();
  ReplyIndexHeader h;
  get_bytes(b, h.reserved_0);
  get_text_field(b + 10, 20, h.version);
  h.major_version = b[30];
  h.minor_version = b[31];
  get_text_field(b + 32, 80, h.reader_name);
  h.header_length = get_le16(b + 112);
  h.record_length = get_le16(b + 114);
  get_text_field(b + 116, 44, h.login_name);
  get_text_field(b + 160, 44, h.alias_name);
  get_text_field(b + 204, 16, h.program_id);
  get_bytes(b + 220, h.reserved_220);
  return h;
}

void reply_index_header_to_bytes(const ReplyIndexHeader& h,
                                 std::span<uint8_t, kReplyIndexHeaderSize> out) {
  uint8_t* b = out.data();
  put_bytes(b, h.reserved_0);
  put_text_field(b + 10, 20, h.version);
  b[30] = h.major_version;
  b[31] = h.minor_version;
  put_text_field(b + 32, 80, h.reader_name);
  put_le16(b + 112, h.header_length);
  put_le16(b + 114, h.record_length);
  put_text_field(b + 116, 44, h.login_name);
  put_text_field(b + 160, 44, h.alias_name);
  put_text_field(b + 204, 16, h.program_id);
  put_bytes(b + 220, h.reserved_220);
}

StoredReply stored_reply_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kStoredReplyInternetSize>(bytes);
  const uint8_t* b = r.data();
  StoredReply s;
  get_text_field(b, 36, s.from);
  get_text_field(b + 36, 36, s.to);
  get_text_field(b + 72, 72, s.subject);
  s.dest_zone = get_le16(b + 144);
  s.dest_net = get_le16(b + 146);
  s.dest_node = get_le16(b + 148);
  s.dest_point = get_le16(b + 150);
  s.flags = get_le16(b + 152);
  s.more_flags = get_le16(b + 154);
  s.time_stamp = get_le32(b + 156);
  s.reply_to = get_le32(b + 160);
  get_text_field(b + 164, 13, s.text_file);
  get_text_field(b + 177, 21, s.area_tag);
  s.area_flags = get_le16(b + 198);
  get_bytes(b + 200, s.reserved_200);
  s.gateway = get_le16(b + 213);
  get_bytes(b + 215, s.reserved_215);
  get_text_field(b + 220, 100, s.internet_address);
  // The Internet texts are the reply's own fields with their own terminators: taken unchanged.
  get_bytes(b + kStoredReplySize, s.internet_texts);
  return s;
}

void stored_reply_to_bytes(const StoredReply& s, std::span<uint8_t> out) {
  std::array<uint8_t, kStoredReplyInternetSize> r{};
  uint8_t* b = r.data();
  put_text_field(b, 36, s.from);
  put_text_field(b + 36, 36, s.to);
  put_text_field(b + 72, 72, s.subject);
  put_le16(b + 144, s.dest_zone);
  put_le16(b + 146, s.dest_net);
  put_le16(b + 148, s.dest_node);
  put_le16(b + 150, s.dest_point);
  put_le16(b + 152, s.flags);
  put_le16(b + 154, s.more_flags);
  put_le32(b + 156, s.time_stamp);
  put_le32(b + 160, s.reply_to);
  put_text_field(b + 164, 13, s.text_file);
  put_text_field(b + 177, 21, s.area_tag);
  put_le16(b + 198, s.area_flags);
  put_bytes(b + 200, s.reserved_200);
  put_le16(b + 213, s.gateway);
  put_bytes(b + 215, s.reserved_215);
  put_text_field(b + 220, 100, s.internet_address);
  put_bytes(b + kStoredReplySize, s.internet_texts);
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(r.begin(), std::min(out.size(), r.size()), out.begin());
}

void shifted_version_text(const char* version, char out[20]) {
  std::memset(out, 0, 20);
  for (int i = 0; i < 19 && version && version[i]; ++i)
    out[i] = static_cast<char>(static_cast<unsigned char>(version[i]) - 10);
}

int32_t reply_header_length(const ReplyIndexHeader& header) {
  return std::max<int32_t>(header.header_length, kReplyIndexHeaderSize);
}

int32_t reply_record_length(const ReplyIndexHeader& header) {
  return std::max<int32_t>(header.record_length, kStoredReplySize);
}

int32_t stored_reply_offset(const ReplyIndexHeader& header, int32_t n) {
  const int64_t offset = static_cast<int64_t>(reply_header_length(header)) +
                         static_cast<int64_t>(n) * reply_record_length(header);
  return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, INT32_MAX));
}

int32_t stored_reply_count(const ReplyIndexHeader& header, int32_t file_length) {
  const int32_t start = reply_header_length(header);
  if (file_length <= start) return 0;
  return (file_length - start) / reply_record_length(header);
}

int read_reply_index_header(Handle h, ReplyIndexHeader& header) {
  std::array<uint8_t, kReplyIndexHeaderSize> bytes{};
  if (file_seek(h, 0, 0) != 0) return 0;
  if (file_read(h, bytes.data(), kReplyIndexHeaderSize) != kReplyIndexHeaderSize) return 0;
  header = reply_index_header_from_bytes(bytes);
  return 1;
}

int write_reply_index_header(Handle h, const ReplyIndexHeader& header) {
  std::array<uint8_t, kReplyIndexHeaderSize> bytes{};
  reply_index_header_to_bytes(header, bytes);
  if (file_seek(h, 0, 0) != 0) return 0;
  return file_write(h, bytes.data(), kReplyIndexHeaderSize) == kReplyIndexHeaderSize ? 1 : 0;
}

int read_stored_reply(Handle h, const ReplyIndexHeader& header, int32_t n, StoredReply& reply) {
  const int32_t length = reply_record_length(header);
  const int64_t offset =
      static_cast<int64_t>(reply_header_length(header)) + static_cast<int64_t>(n) * length;
  if (n < 0 || offset > INT32_MAX) return 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  if (file_seek(h, static_cast<int32_t>(offset), 0) != offset) return 0;
  if (file_read(h, bytes.data(), length) != length) return 0;
  reply = stored_reply_from_bytes(bytes);
  return 1;
}

int write_stored_reply(Handle h, const ReplyIndexHeader& header, int32_t n,
                       const StoredReply& reply) {
  const int32_t length = reply_record_length(header);
  const int64_t offset =
      static_cast<int64_t>(reply_header_length(header)) + static_cast<int64_t>(n) * length;
  if (n < 0 || offset > INT32_MAX) return 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  stored_reply_to_bytes(reply, bytes);
  if (file_seek(h, static_cast<int32_t>(offset), 0) != offset) return 0;
  return file_write(h, bytes.data(), length) == length ? 1 : 0;
}

}  // namespace kelpo
