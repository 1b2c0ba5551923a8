#pragma once
// The reply summary file beside a reply index (NAME.upI): a 55-byte header and one 184-byte
// entry per reply, little-endian, texts NUL-terminated within their fields.

#include <cstdint>

#include "packets/reply_index_layout.h"
#include "storage/record_layout.h"

namespace kelpo {

inline constexpr int kReplySummaryHeaderSize = 55;
inline constexpr int kReplySummaryEntrySize = 184;

struct ReplySummaryHeader {
  uint8_t id[9] = {};        // the index header's first 9 bytes
  uint8_t version[13] = {};  // 13 bytes from the index header's offset 10
};

template <class V>
constexpr void describe(V& v, ReplySummaryHeader& r) {
  v.bytes(0, r.id);
  v.bytes(9, r.version);
}

struct ReplySummaryEntry {
  char from[36] = {};
  char to[36] = {};
  char subject[72] = {};
  uint32_t time_stamp = 0;
  char text_file[13] = {};
  char area_tag[21] = {};
};

template <class V>
constexpr void describe(V& v, ReplySummaryEntry& r) {
  v.text(0, 36, r.from);
  v.text(36, 36, r.to);
  v.text(72, 72, r.subject);
  v.u32(144, r.time_stamp);
  v.text(148, 13, r.text_file);
  v.text(161, 21, r.area_tag);
}

ReplySummaryEntry reply_summary_entry_of(const StoredReply& reply);
// Into zeroed buffers of the record's size.
void reply_summary_header_to_bytes(const ReplySummaryHeader& header, uint8_t* out);
void reply_summary_entry_to_bytes(const ReplySummaryEntry& entry, uint8_t* out);

}  // namespace kelpo
