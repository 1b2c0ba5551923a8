#include "packets/bluewave_records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "packets/bluewave_repair.h"
#include "text/text_utils.h"

namespace kelpo {

InfHeader converted_inf_header(uint8_t longest_from_to, uint8_t longest_subject) {
  InfHeader h;
  h.header_length = kInfHeaderSize;
  h.area_record_length = kAreaInfoSize;
  h.mix_record_length = kMixRecordSize;
  h.fti_record_length = kFtiRecordSize;
  h.longest_from_to = longest_from_to;
  h.longest_subject = longest_subject;
  return h;
}

InfHeader inf_header_from_bytes(std::span<const uint8_t> bytes) {
  InfHeader h;
  h.raw = padded_record<kInfHeaderSize>(bytes);
  read_record(h.raw.data(), h);
  return h;
}

void inf_header_to_bytes(const InfHeader& h, std::span<uint8_t, kInfHeaderSize> out) {
  std::copy(h.raw.begin(), h.raw.end(), out.begin());
  write_record(h, out.data());
}

std::array<uint8_t, kInfHeaderSize> inf_header_bytes(const InfHeader& header) {
  std::array<uint8_t, kInfHeaderSize> out{};
  inf_header_to_bytes(header, out);
  return out;
}

AreaInfo area_info_from_bytes(std::span<const uint8_t> bytes) {
  AreaInfo a;
  read_record(padded_record<kAreaInfoSize>(bytes).data(), a);
  return a;
}

void area_info_to_bytes(const AreaInfo& a, std::span<uint8_t, kAreaInfoSize> out) {
  write_record(a, out.data());
}

MixRecord mix_record_from_bytes(std::span<const uint8_t> bytes) {
  MixRecord m;
  read_record(padded_record<kMixRecordSize>(bytes).data(), m);
  return m;
}

void mix_record_to_bytes(const MixRecord& m, std::span<uint8_t> out) {
  std::array<uint8_t, kMixRecordSize> r{};
  write_record(m, r.data());
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(r.begin(), std::min(out.size(), r.size()), out.begin());
}

FtiRecord fti_record_from_bytes(std::span<const uint8_t> bytes) {
  FtiRecord f;
  // A whole record is read where it lies (a filter reads every header of a packet this way);
  // a short one through a zero-padded copy.
  if (bytes.size() >= kFtiRecordSize)
    read_record(bytes.data(), f);
  else
    read_record(padded_record<kFtiRecordSize>(bytes).data(), f);
  return f;
}

void fti_record_to_bytes(const FtiRecord& f, std::span<uint8_t, kFtiRecordSize> out) {
  write_record(f, out.data());
}

XtiRecord xti_record_from_bytes(std::span<const uint8_t> bytes) {
  XtiRecord x;
  read_record(padded_record<kXtiRecordSize>(bytes).data(), x);
  return x;
}

void xti_record_to_bytes(const XtiRecord& x, std::span<uint8_t, kXtiRecordSize> out) {
  write_record(x, out.data());
}

int read_inf_header(Handle h, InfHeader& header) {
  std::array<uint8_t, kInfHeaderSize> bytes{};
  if (file_seek(h, 0, 0) < 0) return -1;
  int got = file_read(h, bytes.data(), kInfHeaderSize);
  if (got < 0) return -1;
  header =
      inf_header_from_bytes(std::span<const uint8_t>(bytes.data(), static_cast<std::size_t>(got)));
  return got;
}

int write_inf_header(Handle h, const InfHeader& header) {
  const auto bytes = inf_header_bytes(header);
  if (file_seek(h, 0, 0) < 0) return 0;
  return file_write(h, bytes.data(), kInfHeaderSize) == kInfHeaderSize ? 1 : 0;
}

int load_inf_header(const char* path, InfHeader& header) {
  header = InfHeader{};
  File h = File::open(path, kOpenRead);
  int got = h ? read_inf_header(h.get(), header) : -1;
  h.close();
  if (got < 0) header = InfHeader{};
  repair_inf_header(header);
  return got == kInfHeaderSize ? 1 : 0;
}

int read_fti_record(Handle h, int32_t offset, FtiRecord& fti) {
  std::array<uint8_t, kFtiRecordSize> bytes{};
  if (offset < 0 || file_seek(h, offset, 0) != offset) return 0;
  if (file_read(h, bytes.data(), kFtiRecordSize) != kFtiRecordSize) return 0;
  fti = fti_record_from_bytes(bytes);
  return 1;
}

namespace {

// A text field of the header record in its raw bytes, which ends at its first NUL or after
// width - 1 bytes as the record's texts read, against a name, ignoring case.
bool field_is_name(const uint8_t* field, int width, const char* name) {
  for (int i = 0;; ++i) {
    const unsigned char x = i < width - 1 ? field[i] : 0;
    const unsigned char y = static_cast<unsigned char>(name[i]);
    if (to_upper_char(x) != to_upper_char(y)) return false;
    if (!x) return true;
  }
}

constexpr int64_t kMarkReadBlock = 1 << 20;

}  // namespace

int mark_personal_messages(Handle fti, const InfHeader& header, std::span<const MixRecord> areas,
                           std::span<uint8_t> xti_table) {
  // Only the "to" field is looked at, straight in the header records read in large blocks.
  constexpr FieldSpan kTo = field_of(&FtiRecord::to);
  const int64_t stride = std::max<int64_t>(header.fti_record_length, kFtiRecordSize);
  const int64_t per_block = std::max<int64_t>(kMarkReadBlock / stride, 1);
  std::vector<uint8_t> block;
  long wanted = 0;
  for (const MixRecord& area : areas) wanted += area.personal_messages;
  long marked = 0;
  for (const MixRecord& area : areas) {
    if (marked >= wanted) break;
    if (area.personal_messages == 0) continue;
    long matches = 0;
    bool area_done = false;
    for (long first = 0; first < area.total_messages && !area_done; first += per_block) {
      const int64_t start = static_cast<int64_t>(area.fti_offset) + first * stride;
      // Positions are 31-bit: headers beyond them cannot be read, as a damaged file's.
      const int64_t records = std::min(
          {per_block, area.total_messages - int64_t{first}, (int64_t{INT32_MAX} - start) / stride});
      if (records <= 0 || file_seek(fti, static_cast<int32_t>(start), 0) != start) break;
      block.resize(static_cast<std::size_t>(records * stride));
      const int got = file_read(fti, block.data(), static_cast<int>(block.size()));
      const int64_t whole = got > 0 ? got / stride : 0;
      // A header that cannot be read whole ends the area, as a damaged file does.
      if (whole < records) area_done = true;
      for (int64_t r = 0; r < whole && matches <= area.personal_messages; ++r) {
        const uint8_t* to = block.data() + r * stride + kTo.offset;
        if (!field_is_name(to, kTo.width, header.login_name)) continue;
        ++matches;
        // A damaged MIX offset may point past the table; such a header has no status bytes.
        const int64_t slot = (start + r * stride) / stride * kXtiRecordSize;
        if (slot + kXtiRecordSize <= static_cast<int64_t>(xti_table.size())) {
          xti_table[static_cast<std::size_t>(slot)] |= kXtiPersonal;
          ++marked;
          if (marked >= wanted) break;
        }
      }
      if (matches > area.personal_messages || marked >= wanted) area_done = true;
    }
  }
  return static_cast<int>(marked);
}

}  // namespace kelpo
