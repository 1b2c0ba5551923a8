#pragma once
// The Bluewave file set, the one layout every opened packet is read from: NAME.inf (an
// InfHeader and AreaInfo records), NAME.mix (MixRecords), NAME.fti (FtiRecords) and NAME.xti
// (two status bytes per message). Records are plain structs, each with one description of its
// fields (storage/record_layout.h) that reads and writes it, little-endian. Texts are
// NUL-terminated within their fields: reading always leaves the last byte of a text field NUL,
// so a damaged field cannot run into its neighbour.

#include <array>
#include <cstdint>
#include <span>

#include "storage/file_layer.h"
#include "storage/record_layout.h"

namespace kelpo {

inline constexpr int kInfHeaderSize = 1230;
inline constexpr int kAreaInfoSize = 80;
inline constexpr int kMixRecordMinSize = 14;  // as Bluewave doors write it
inline constexpr int kMixRecordSize = 33;     // as held in memory and written by converters
inline constexpr int kFtiRecordSize = 186;
inline constexpr int kXtiRecordSize = 2;

// The information header at the start of NAME.inf (and of a host's information file).
struct InfHeader {
  uint8_t version = 0;           // the door's layout version
  char readerfiles[5][13] = {};  // welcome, news, goodbye ... files offered as bulletins
  uint8_t creator[10] = {};      // names the program that made the header
  char login_name[43] = {};
  char alias_name[43] = {};
  char password[21] = {};
  uint8_t password_type = 0;
  char sysop_name[41] = {};
  char system_name[65] = {};
  uint8_t max_file_requests = 0;
  uint16_t user_flags = 0;
  char keywords[10][21] = {};
  char filters[10][21] = {};
  char macros[3][80] = {};
  uint16_t header_length = 0;  // offset of the first AreaInfo
  uint16_t area_record_length = 0;
  uint16_t mix_record_length = 0;
  uint16_t fti_record_length = 0;
  uint8_t longest_from_to = 0;  // in replies
  uint8_t longest_subject = 0;  // in replies
  char packet_id[9] = {};
  uint16_t total_messages = 0;  // QWK only; 0 = no limit
  uint8_t archiver_slot = 0;    // archiver index + 1; 0 = not archived
  // Every byte as it was read; the named fields are written over it, so bytes the program does
  // not know travel unchanged. Zero in a header built from scratch.
  std::array<uint8_t, kInfHeaderSize> raw{};
};

template <class V>
constexpr void describe(V& v, InfHeader& r) {
  v.u8(0, r.version);
  v.texts(1, 13, r.readerfiles);
  v.bytes(66, r.creator);
  v.text(76, 43, r.login_name);
  v.text(119, 43, r.alias_name);
  v.text(162, 21, r.password);
  v.u8(183, r.password_type);
  v.text(192, 41, r.sysop_name);
  v.text(235, 65, r.system_name);
  v.u8(300, r.max_file_requests);
  v.u16(307, r.user_flags);
  v.texts(309, 21, r.keywords);
  v.texts(519, 21, r.filters);
  v.texts(729, 80, r.macros);
  v.u16(976, r.header_length);
  v.u16(978, r.area_record_length);
  v.u16(980, r.mix_record_length);
  v.u16(982, r.fti_record_length);
  v.u8(985, r.longest_from_to);
  v.u8(986, r.longest_subject);
  v.text(987, 9, r.packet_id);
  v.u16(996, r.total_messages);
  v.u8(1038, r.archiver_slot);
}

struct AreaInfo {
  char area_number[6] = {};
  char echo_tag[21] = {};
  char title[50] = {};
  uint16_t area_flags = 0;
  uint8_t network_type = 0;
};

template <class V>
constexpr void describe(V& v, AreaInfo& r) {
  v.text(0, 6, r.area_number);
  v.text(6, 21, r.echo_tag);
  v.text(27, 50, r.title);
  v.u16(77, r.area_flags);
  v.u8(79, r.network_type);
}

// The 14 bytes every MIX record begins with, as Bluewave doors write it; the records that hold
// it (MixRecord here, AreaEntry in the message base) describe their further bytes themselves.
template <class V, std::size_t N>
constexpr void describe_mix_head(V& v, char (&area_number)[N], uint16_t& total, uint16_t& personal,
                                 uint32_t& fti_offset) {
  v.text(0, 6, area_number);  // key into the AreaInfo records
  v.u16(6, total);
  v.u16(8, personal);
  v.u32(10, fti_offset);  // first header of the run
}

// One run of messages of one area in NAME.fti.
struct MixRecord {
  char area_number[6] = {};
  uint16_t total_messages = 0;
  uint16_t personal_messages = 0;
  uint32_t fti_offset = 0;
  uint8_t kind_specific[19] = {};  // SOUP's area fields; zero otherwise
};

template <class V>
constexpr void describe(V& v, MixRecord& r) {
  describe_mix_head(v, r.area_number, r.total_messages, r.personal_messages, r.fti_offset);
  v.bytes(kMixRecordMinSize, r.kind_specific);
}

struct FtiRecord {
  char from[36] = {};
  char to[36] = {};
  char subject[72] = {};
  char date[20] = {};  // shown as is
  uint16_t message_number = 0;
  uint16_t reply_to = 0;
  uint16_t reply_at = 0;
  uint32_t text_offset = 0;
  uint32_t text_length = 0;
  uint16_t flags = 0;        // bit 0 private
  uint16_t origin_zone = 0;  // Internet/SOUP: length of the header part
  uint16_t origin_net = 0;   // QWK: conference number; Internet/SOUP: flag bits
  uint16_t origin_node = 0;  // Internet/SOUP: the digest's head message number
};
inline constexpr uint16_t kFtiPrivate = 1;

template <class V>
constexpr void describe(V& v, FtiRecord& r) {
  v.text(0, 36, r.from);
  v.text(36, 36, r.to);
  v.text(72, 72, r.subject);
  v.text(144, 20, r.date);
  v.u16(164, r.message_number);
  v.u16(166, r.reply_to);
  v.u16(168, r.reply_at);
  v.u32(170, r.text_offset);
  v.u32(174, r.text_length);
  v.u16(178, r.flags);
  v.u16(180, r.origin_zone);
  v.u16(182, r.origin_net);
  v.u16(184, r.origin_node);
}

// Two status bytes per message, in NAME.fti order.
struct XtiRecord {
  uint8_t status = 0;
  uint8_t marks = 0;
};

template <class V>
constexpr void describe(V& v, XtiRecord& r) {
  v.u8(0, r.status);
  v.u8(1, r.marks);
}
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

// A header for a packet the program converts: the record lengths it writes and the longest
// From/To and subject its replies may carry.
InfHeader converted_inf_header(uint8_t longest_from_to, uint8_t longest_subject);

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
