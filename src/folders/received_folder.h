#pragma once
// The Mail-Received folder: messages taken out of packets, each stored as a self-contained
// RFC 822 article behind a "#! rnews" line, whatever the packet's kind, in a received-layout
// record file (NAME.rdx/.rdt).

#include <cstdint>
#include <string>

#include "packets/bluewave_records.h"
#include "reader/folder_hooks.h"
#include "storage/record_file.h"

namespace kelpo {

// Fields of the received layout's records beyond the message's own header.
inline constexpr int kReceivedHeaderLengthAt = 180;
inline constexpr int kReceivedListMarkAt = 184;  // s16 -1: from an Internet or SOUP packet
inline constexpr int kReceivedKindAt = 188;
inline constexpr int kReceivedBaseNameAt = 190;  // text 9
inline constexpr int kReceivedStatusAt = 199;    // the two status bytes when it was saved
inline constexpr int kReceivedReplyTimeAt = 203;
inline constexpr int kReceivedListFlagsAt = 207;  // bit 0: from a mailing list or digest
// Set in the first status byte when the user replied from the folder; in the second status
// byte of the packet when the message was saved.
inline constexpr uint8_t kReceivedRepliedBit = 0x02;
inline constexpr uint8_t kXtiSavedBit = 0x80;

// The folder entry of a message: the batch line, the article, and what follows it uncounted.
struct ReceivedEntry {
  std::string entry;
  std::string after;
  uint16_t header_length = 0;
};
// `body` is the message's text as the packet holds it.
ReceivedEntry received_entry(const FtiRecord& header, const std::string& body, int kind,
                             const std::string& area_title, const char* packet_base_name);

// Appends the message; 1 when it was stored (and marked saved in the packet), 0 otherwise. Its
// text reaches the disk with the caller's rf_commit of the folder, which ends a run of saves.
int save_to_received(RecordFile& folder, const ReceivedMessage& message,
                     const char* packet_base_name);

// The Mail-Received folder names of a visit: the host's (by the kind's setting, else the first
// eight characters of the host's ID) and the global one.
inline constexpr const char kGlobalReceivedName[] = "_kelpo_";

}  // namespace kelpo
