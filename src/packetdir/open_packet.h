#pragma once
// Opening a packet of the packet list: choosing the archiver by the file's signature, unpacking
// (or copying) the packet file into its work directory, converting it, showing its reader files,
// and loading the message base. Every failure is told to the user here.

#include <cstdint>

namespace kelpo {

class MessageBase;
struct ConvertFindings;

// Result of open_packet.
inline constexpr int16_t kOpenNotUnpacked = -1;  // nothing was touched
inline constexpr int16_t kOpenFailed = 0;        // the work directory was emptied and removed
inline constexpr int16_t kOpenDone = 1;

// Opens `packet_file` of `packet_dir` into `work_dir` for the current packet kind. The archiver
// found by the file's signature goes to `archiver_index` (-1 for a plain mailbox, or when none
// matched).
// What the conversion found on the way goes to `findings` when given.
int16_t open_packet(const char* packet_dir, const char* work_dir, const char* packet_file,
                    const char* base_name, int* archiver_index,
                    ConvertFindings* findings = nullptr);

// Builds the base from the files in `work_dir`, first running open_packet unless the packet is
// already unpacked there. 1 on success; 0 or -1 (open_packet's result) on failure, the base
// then holding no areas.
int16_t open_message_base(MessageBase& base, const char* packet_dir, const char* work_dir,
                          const char* packet_file, bool already_unpacked);

}  // namespace kelpo
