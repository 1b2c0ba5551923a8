#pragma once
// The Bluewave file set, the one layout every opened packet is read from: NAME.inf (an
// InfHeader and AreaInfo records), NAME.mix (MixRecords), NAME.fti (FtiRecords) and NAME.xti
// (two status bytes per message). Records are plain structs; they are read from and written to
// byte buffers field by field at fixed offsets, little-endian. Texts are NUL-terminated
// within their fields: reading always leaves the last byte of a text field NUL, so a damaged
// field cannot run into its neighbour.

#include <array>
#include <cstdint>
#include <span>

#include "storage/file_layer.h"

namespace kelpo {

inline constexpr int kInfHeaderSize = 1230;
inline constexpr int kAreaInfoSize = 80;
inline constexpr int kMixRecordMinSize = 14;  // as Bluewave doors write it
inline constexpr int kMixRecordSize = 33;     // as held in memory and written by converters
inline constexpr int kFtiRecordSize = 186;
inline constexpr int kXtiRecordSize = 2;

// --- little-endian fields in byte buffers ---
inline uint16_t get_le16(const uint8_t* at) {
  return static_cast<uint16_t>(at[0] | (at[1] << 8));
}
inline uint32_t get_le32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
         (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}
inline void put_le16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void put_le32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
// Copies a text field of `size` bytes into `out` (size bytes), ending it with NUL at the latest
// in its last byte; bytes after an earlier NUL are kept as they are.
void get_text_field(const uint8_t* at, int size, char* out);
// Copies `size` bytes of a text field back.
void put_text_field(uint8_t* at, int size, const char* text);

// The information header at the start of NAME.inf (and of a host's information file).
struct InfHeader {
  uint8_t version = 0;              // 0: the door's layout version
  char readerfiles[5][13] = {};     // 1: welcome, news, goodbye ... files offered as bulletins
  char login_name[43] = {};         // 76
  char alias_name[43] = {};         // 119
  char password[21] = {};           // 162
  uint8_t password_type = 0;        // 183
  char sysop_name[41] = {};         // 192
  char system_name[65] = {};        // 235
  uint8_t max_file_requests = 0;    // 300
  uint16_t user_flags = 0;          // 307
  char keywords[10][21] = {};       // 309
  char filters[10][21] = {};        // 519
  char macros[3][80] = {};          // 729
  uint16_t header_length = 0;       // 976: offset of the first AreaInfo
  uint16_t area_record_length = 0;  // 978
  uint16_t mix_record_length = 0;   // 980
  uint16_t fti_record_length = 0;   // 982
  uint8_t longest_from_to = 0;      // 985: in replies
  uint8_t longest_subject = 0;      // 986: in replies
  char packet_id[9] = {};           // 987
  uint16_t total_messages = 0;      // 996: QWK only; 0 = no limit
  uint8_t archiver_slot = 0;        // 1038: archiver index + 1; 0 = not archived
  // Every byte as it was read; the named fields are written over it, so bytes the program does
  // not know travel unchanged. Zero in a header built from scratch.
  std::array<uint8_t, kInfHeaderSize> raw{};
};

struct AreaInfo {
  char area_number[6] = {};  // 0
  char echo_tag[21] = {};    // 6
  char title[50] = {};       // 27
  uint16_t area_flags = 0;   // 77
  uint8_t network_type = 0;  // 79
};

// One run of messages of one area in NAME.fti.
struct MixRecord {
  char area_number[6] = {};        // 0: key into the AreaInfo records
  uint16_t total_messages = 0;     // 6
  uint16_t personal_messages = 0;  // 8
  uint32_t fti_offset = 0;         // 10: first header of the run
  uint8_t kind_specific[19] = {};  // 14: SOUP's area fields; zero otherwise
};

struct FtiRecord {
  char from[36] = {};           // 0
  char to[36] = {};             // 36
  char subject[72] = {};        // 72
  char date[20] = {};           // 144: shown as is
  uint16_t message_number = 0;  // 164
  uint16_t reply_to = 0;        // 166
  uint16_t reply_at = 0;        // 168
  uint32_t text_offset = 0;     // 170
  uint32_t text_length = 0;     // 174
  uint16_t flags = 0;           // 178: bit 0 private
  uint16_t origin_zone = 0;     // 180: Internet/SOUP: length of the header part
  uint16_t origin_net = 0;      // 182: QWK: conference number; Internet/SOUP: flag bits
  uint16_t origin_node = 0;     // 184: Internet/SOUP: the digest's head message number
};
inline constexpr uint16_t kFtiPrivate = 1;

// Two status bytes per message, in NAME.fti order.
struct XtiRecord {
  uint8_t status = 0;
  uint8_t marks = 0;
};
// status byte
inline constexpr uint8_t kXtiRead = 1;
inline constexpr uint8_t kXtiReplied = 2;
inline constexpr uint8_t kXtiPersonal = 4;
// marks byte
inline constexpr uint8_t kXtiSaveMark = 1;
inline constexpr uint8_t kXtiReplyMark = 2;
inline constexpr uint8_t kXtiPrintMark = 4;
inline constexpr uint8_t kXtiDelMark = 8;
inline constexpr uint8_t kXtiSavedToFolder = 128;

// --- records and byte buffers ---
// Input shorter than the record reads as if padded with zeros; longer input is ignored beyond
// the record.
InfHeader inf_header_from_bytes(std::span<const uint8_t> bytes);
void inf_header_to_bytes(const InfHeader& header, std::span<uint8_t, kInfHeaderSize> out);
std::array<uint8_t, kInfHeaderSize> inf_header_bytes(const InfHeader& header);

AreaInfo area_info_from_bytes(std::span<const uint8_t> bytes);
void area_info_to_bytes(const AreaInfo& area, std::span<uint8_t, kAreaInfoSize> out);

// A MIX record is as long as the header says (at least 14 bytes): the first 33 bytes are the
// record's, anything beyond is not kept on reading and written as zero.
MixRecord mix_record_from_bytes(std::span<const uint8_t> bytes);
void mix_record_to_bytes(const MixRecord& mix, std::span<uint8_t> out);

FtiRecord fti_record_from_bytes(std::span<const uint8_t> bytes);
void fti_record_to_bytes(const FtiRecord& fti, std::span<uint8_t, kFtiRecordSize> out);

XtiRecord xti_record_from_bytes(std::span<const uint8_t> bytes);
void xti_record_to_bytes(const XtiRecord& xti, std::span<uint8_t, kXtiRecordSize> out);

// --- records and files (through the file layer) ---
// Reads the header from offset 0 as it is (no repairs); returns the bytes read (a short file
// leaves the rest zero) or -1 on a read error.
int read_inf_header(Handle h, InfHeader& header);
// Writes the 1230 bytes at offset 0; 1 when all were written.
int write_inf_header(Handle h, const InfHeader& header);
// Opens `path`, reads the header and repairs it (bluewave_repair.h); 1 when the whole header
// was there, 0 otherwise (the header then holds what could be read, repaired).
int load_inf_header(const char* path, InfHeader& header);

// The FTI record at `offset`; 1 when all 186 bytes were read.
int read_fti_record(Handle h, int32_t offset, FtiRecord& fti);

// Personal marking of a freshly opened Bluewave packet: in every area whose MIX record counts
// personal messages, the headers whose "to" equals the login name (ignoring letter case) get
// the personal bit in `xti_table` (two bytes per message). An area's scan stops once more of
// its headers than its personal count have matched, and the whole scan once the matches reach
// the packet's personal total. `header` must be repaired. Returns the number of messages
// marked.
int mark_personal_messages(Handle fti, const InfHeader& header, std::span<const MixRecord> areas,
                           std::span<uint8_t> xti_table);

}  // namespace kelpo
