/*
 * Converts reply index headers and records between structs and bytes, and reads and writes them by
 * position in an open file. The field descriptions do the byte work; the code here adds padding,
 * record geometry and range checks. Positions come from the two lengths in the index header, so a
 * caller reads or fills that header first and passes it to the record calls.
 */
#include "packets/reply_index_layout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kelpo {

ReplyIndexHeader reply_index_header_from_bytes(std::span<const uint8_t> bytes) {
  ReplyIndexHeader h;
  read_record(padded_record<kReplyIndexHeaderSize>(bytes).data(), h);
  return h;
}

void reply_index_header_to_bytes(const ReplyIndexHeader& h,
                                 std::span<uint8_t, kReplyIndexHeaderSize> out) {
  write_record(h, out.data());
}

StoredReply stored_reply_from_bytes(std::span<const uint8_t> bytes) {
  StoredReply s;
  read_record(padded_record<kStoredReplyInternetSize>(bytes).data(), s);
  return s;
}

// A full 1258-byte image is built first and then cut to the size of `out`, so a 320-byte record
// takes the first 320 bytes and drops the Internet texts.
void stored_reply_to_bytes(const StoredReply& s, std::span<uint8_t> out) {
  std::array<uint8_t, kStoredReplyInternetSize> r{};
  write_record(s, r.data());
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(r.begin(), std::min(out.size(), r.size()), out.begin());
}

// Stopping at 19 characters keeps the last byte NUL, and a null version gives 20 zero bytes. "1.0"
// (codes 49, 46, 48) is stored as 39, 36, 38.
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

// Worked out in 64 bits, as n times a record length of up to 65535 can pass 32 bits. With lengths
// 256 and 320, record 2 is at 896. An offset out of range is clamped here, while the read and
// write calls refuse it.
int32_t stored_reply_offset(const ReplyIndexHeader& header, int32_t n) {
  const int64_t offset = static_cast<int64_t>(reply_header_length(header)) +
                         static_cast<int64_t>(n) * reply_record_length(header);
  return static_cast<int32_t>(std::clamp<int64_t>(offset, 0, INT32_MAX));
}

// A partial record at the end is not counted: 1000 bytes give (1000 - 256) / 320 = 2. A negative
// file length gives 0.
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

// Leaves the file position just behind the header, where read_qwk_replies goes on to write its
// records without a seek.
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
  // Tested before the offset is narrowed to 32 bits for the seek. On failure `reply` keeps its old
  // contents.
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
  // The buffer spans the whole record length, so a longer record is overwritten to its end and
  // keeps no old bytes.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(length));
  stored_reply_to_bytes(reply, bytes);
  if (file_seek(h, static_cast<int32_t>(offset), 0) != offset) return 0;
  return file_write(h, bytes.data(), length) == length ? 1 : 0;
}

}  // namespace kelpo
