#include "packets/bluewave_repair.h"

#include <cstring>

#include "text/text_utils.h"

namespace kelpo {

namespace {

// Characters that would make a name reach elsewhere or split a mask list.
bool unsafe_name_char(unsigned char c) {
  return c < 32 || c == 127 || std::strchr("/\\:*?;, ", c) != nullptr;
}

bool plain_name(const char* text, std::size_t limit, char* out, std::size_t out_size) {
  out[0] = 0;
  // Doors on other systems may name a file with its directory; only the name is ours.
  const char* name = text;
  for (const char* p = text; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  char trimmed[kPathBufferSize];
  u4ncpy(trimmed, name, sizeof trimmed);
  trim_both(trimmed, nullptr);
  std::size_t length = std::strlen(trimmed);
  if (length == 0 || length > limit || length >= out_size) return false;
  if (std::strcmp(trimmed, ".") == 0 || std::strcmp(trimmed, "..") == 0) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (unsafe_name_char(static_cast<unsigned char>(trimmed[i]))) return false;
  std::memcpy(out, trimmed, length + 1);
  return true;
}

}  // namespace

bool plain_packet_file_name(const char* text, char* out) {
  return plain_name(text ? text : "", 12, out, 13);
}

void repair_packet_id(char* id) {
  char kept[9];
  // An id from a door on a case-blind system keeps its case; only its shape is checked.
  plain_name(id, 8, kept, sizeof kept);
  std::memcpy(id, kept, std::strlen(kept) + 1);
}

void repair_inf_header(InfHeader& h) {
  if (h.header_length < kInfHeaderSize) h.header_length = kInfHeaderSize;
  if (h.area_record_length < kAreaInfoSize) h.area_record_length = kAreaInfoSize;
  if (h.mix_record_length < kMixRecordMinSize) h.mix_record_length = kMixRecordMinSize;
  if (h.fti_record_length < kFtiRecordSize) h.fti_record_length = kFtiRecordSize;
  if (h.longest_from_to == 0 || h.longest_from_to > 35) h.longest_from_to = 35;
  if (h.longest_subject == 0 || h.longest_subject > 71) h.longest_subject = 71;
  trim_right(h.login_name, nullptr);

  char kept[5][13] = {};
  int count = 0;
  for (auto& name : h.readerfiles) {
    if (!name[0]) break;
    if (plain_packet_file_name(name, kept[count])) ++count;
  }
  std::memcpy(h.readerfiles, kept, sizeof kept);
  repair_packet_id(h.packet_id);
}

int32_t area_record_offset(const InfHeader& header, int32_t n) {
  return static_cast<int32_t>(header.header_length) + n * kAreaInfoSize;
}

int32_t area_record_count(const InfHeader& header, int32_t file_length) {
  if (file_length <= header.header_length) return 0;
  return (file_length - header.header_length) / kAreaInfoSize;
}

}  // namespace kelpo
