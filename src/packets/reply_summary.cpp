/*
 * Builds the parts of a reply summary file: a short copy of a stored reply's main fields, and the
 * bytes of the header and the entries.
 */
#include "packets/reply_summary.h"

#include <cstring>

namespace kelpo {

ReplySummaryEntry reply_summary_entry_of(const StoredReply& reply) {
  ReplySummaryEntry e;
  // These whole-array copies rely on both structs giving the field the same size.
  std::memcpy(e.from, reply.from, sizeof e.from);
  std::memcpy(e.to, reply.to, sizeof e.to);
  std::memcpy(e.subject, reply.subject, sizeof e.subject);
  e.time_stamp = reply.time_stamp;
  std::memcpy(e.text_file, reply.text_file, sizeof e.text_file);
  std::memcpy(e.area_tag, reply.area_tag, sizeof e.area_tag);
  return e;
}

void reply_summary_header_to_bytes(const ReplySummaryHeader& header, uint8_t* out) {
  // The fields cover only 22 of the 55 bytes, so the rest is set to zero here.
  std::memset(out, 0, kReplySummaryHeaderSize);
  write_record(header, out);
}

void reply_summary_entry_to_bytes(const ReplySummaryEntry& entry, uint8_t* out) {
  std::memset(out, 0, kReplySummaryEntrySize);
  write_record(entry, out);
}

}  // namespace kelpo
