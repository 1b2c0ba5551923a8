#pragma once
// The Mail-Sent folder: a copy of every reply that left in a reply packet, as an RFC 822
// message, in a sent-layout record file (NAME.idx/.dat).

#include <cstdint>
#include <string>

#include "packets/reply_index_layout.h"
#include "packets/rfc_writer.h"
#include "storage/record_file.h"

namespace kelpo {

// Fields of the sent layout's records.
inline constexpr int kSentToAt = 0;        // text 36
inline constexpr int kSentSubjectAt = 36;  // text 72
inline constexpr int kSentTimeAt = 108;    // u32 Unix time
inline constexpr int kSentHeaderLengthAt = 122;

// Appends the reply (its text file in `dir`); 1 when stored.
int save_to_sent(RecordFile& folder, const std::string& dir, const StoredReply& reply,
                 const RfcIdentity& identity);

// Appends every reply of a reply index file, stopping at the first failure; the number stored.
int import_reply_index(RecordFile& folder, const std::string& dir, const std::string& index_path,
                       const RfcIdentity& identity);

}  // namespace kelpo
