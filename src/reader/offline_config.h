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

// The head of the file, taken from the information header.
struct OfflineConfigHeader {
  char keywords[10][21] = {};
  char filters[10][21] = {};
  char macros[3][78] = {};  // the first 78 bytes of each of the header's macros
  char password[21] = {};
  uint8_t password_type = 0;
  uint16_t user_flags = 0;  // the header's, with kUserFlagAreaChanges set
};

template <class V>
constexpr void describe(V& v, OfflineConfigHeader& r) {
  v.texts(0, 21, r.keywords);
  v.texts(210, 21, r.filters);
  v.texts(420, 78, r.macros);
  v.text(654, 21, r.password);
  v.u8(675, r.password_type);
  v.u16(676, r.user_flags);
}

void offline_config_header_bytes(const InfHeader& header, uint8_t out[kOfflineConfigHeaderSize]);

// Writes the head and the tag of every area whose selection word has bit 0 set, in area order.
// 1 when written; 0 when no area is selected (the file is then deleted); -1 when the file
// cannot be created or written whole (nothing is left of it).
int write_offline_config(const char* path, AreaInfoFile& info);

// "%s.pdq" of the host information's packet id (the host's ID when that is empty) in the
// reply work directory.
std::string offline_config_path(const char* packet_id, const char* host_id);

}  // namespace kelpo
