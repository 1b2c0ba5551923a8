#pragma once
// The offline configuration file that goes up with a Bluewave reply packet: the user's
// keywords, filters, macros and password from the information header, and the tags of the
// areas the board is to send from now on.

#include <cstdint>
#include <string>

#include "packets/bluewave_records.h"

namespace kelpo {

class AreaInfoFile;

// The head of the file, then one tag record per selected area.
inline constexpr int kOfflineConfigHeaderSize = 678;
inline constexpr int kOfflineConfigAreaSize = 21;
inline constexpr uint16_t kUserFlagAreaChanges = 4;  // bit 2 of the user flags

// The head from the information header: keywords (0), filters (210), the first 78 bytes of
// each macro (420), password (654), password type (675), user flags with bit 2 set (676).
void offline_config_header_bytes(const InfHeader& header, uint8_t out[kOfflineConfigHeaderSize]);

// Writes the head and the tag of every area whose selection word has bit 0 set, in area order.
// 1 when written; 0 when no area is selected (the file is then deleted); -1 when the file
// cannot be created or written whole (nothing is left of it).
int write_offline_config(const char* path, AreaInfoFile& info);

// "%s.pdq" of the host information's packet id (the host's ID when that is empty) in the
// reply work directory.
std::string offline_config_path(const char* packet_id, const char* host_id);

}  // namespace kelpo
