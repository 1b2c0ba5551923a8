#include "packets/bluewave_records.h"

#include <algorithm>
#include <cstring>

#include "packets/bluewave_repair.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// The record's bytes, zero-padded when the input is short.
template <std::size_t N>
std::array<uint8_t, N> padded(std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), out.begin());
  return out;
}

template <std::size_t Rows, std::size_t Cols>
void get_text_rows(const uint8_t* at, char (&rows)[Rows][Cols]) {
  for (std::size_t i = 0; i < Rows; ++i)
    get_text_field(at + i * Cols, static_cast<int>(Cols), rows[i]);
}

template <std::size_t Rows, std::size_t Cols>
void put_text_rows(uint8_t* at, const char (&rows)[Rows][Cols]) {
  for (std::size_t i = 0; i < Rows; ++i)
    put_text_field(at + i * Cols, static_cast<int>(Cols), rows[i]);
}

bool same_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (to_upper_char(x) != to_upper_char(y)) return false;
    if (!x) return true;
  }
}

}  // namespace

void get_text_field(const uint8_t* at, int size, char* out) {
  if (size <= 0) return;
  std::memcpy(out, at, static_cast<std::size_t>(size));
  out[size - 1] = 0;
}

void put_text_field(uint8_t* at, int size, const char* text) {
  if (size <= 0) return;
  std::memcpy(at, text, static_cast<std::size_t>(size));
}

InfHeader inf_header_from_bytes(std::span<const uint8_t> bytes) {
  InfHeader h;
  h.raw = padded<kInfHeaderSize>(bytes);
  const uint8_t* b = h.raw.data();
  h.version = b[0];
  get_text_rows(b + 1, h.readerfiles);
  get_text_field(b + 76, 43, h.login_name);
  get_text_field(b + 119, 43, h.alias_name);
  get_text_field(b + 162, 21, h.password);
  h.password_type = b[183];
  get_text_field(b + 192, 41, h.sysop_name);
  get_text_field(b + 235, 65, h.system_name);
  h.max_file_requests = b[300];
  h.user_flags = get_le16(b + 307);
  get_text_rows(b + 309, h.keywords);
  get_text_rows(b + 519, h.filters);
  get_text_rows(b + 729, h.macros);
  h.header_length = get_le16(b + 976);
  h.area_record_length = get_le16(b + 978);
  h.mix_record_length = get_le16(b + 980);
  h.fti_record_length = get_le16(b + 982);
  h.longest_from_to = b[985];
  h.longest_subject = b[986];
  get_text_field(b + 987, 9, h.packet_id);
  h.total_messages = get_le16(b + 996);
  h.archiver_slot = b[1038];
  return h;
}

void inf_header_to_bytes(const InfHeader& h, std::span<uint8_t, kInfHeaderSize> out) {
  uint8_t* b = out.data();
  std::copy(h.raw.begin(), h.raw.end(), b);
  b[0] = h.version;
  put_text_rows(b + 1, h.readerfiles);
  put_text_field(b + 76, 43, h.login_name);
  put_text_field(b + 119, 43, h.alias_name);
  put_text_field(b + 162, 21, h.password);
  b[183] = h.password_type;
  put_text_field(b + 192, 41, h.sysop_name);
  put_text_field(b + 235, 65, h.system_name);
  b[300] = h.max_file_requests;
  put_le16(b + 307, h.user_flags);
  put_text_rows(b + 309, h.keywords);
  put_text_rows(b + 519, h.filters);
  put_text_rows(b + 729, h.macros);
  put_le16(b + 976, h.header_length);
  put_le16(b + 978, h.area_record_length);
  put_le16(b + 980, h.mix_record_length);
  put_le16(b + 982, h.fti_record_length);
  b[985] = h.longest_from_to;
  b[986] = h.longest_subject;
  put_text_field(b + 987, 9, h.packet_id);
  put_le16(b + 996, h.total_messages);
  b[1038] = h.archiver_slot;
}

std::array<uint8_t, kInfHeaderSize> inf_header_bytes(const InfHeader& header) {
  std::array<uint8_t, kInfHeaderSize> out{};
  inf_header_to_bytes(header, out);
  return out;
}

AreaInfo area_info_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kAreaInfoSize>(bytes);
  AreaInfo a;
  get_text_field(r.data(), 6, a.area_number);
  get_text_field(r.data() + 6, 21, a.echo_tag);
  get_text_field(r.data() + 27, 50, a.title);
  a.area_flags = get_le16(r.data() + 77);
  a.network_type = r[79];
  return a;
}

void area_info_to_bytes(const AreaInfo& a, std::span<uint8_t, kAreaInfoSize> out) {
  uint8_t* b = out.data();
  put_text_field(b, 6, a.area_number);
  put_text_field(b + 6, 21, a.echo_tag);
  put_text_field(b + 27, 50, a.title);
  put_le16(b + 77, a.area_flags);
  b[79] = a.network_type;
}

MixRecord mix_record_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kMixRecordSize>(bytes);
  MixRecord m;
  get_text_field(r.data(), 6, m.area_number);
  m.total_messages = get_le16(r.data() + 6);
  m.personal_messages = get_le16(r.data() + 8);
  m.fti_offset = get_le32(r.data() + 10);
  std::copy_n(r.data() + 14, sizeof m.kind_specific, m.kind_specific);
  return m;
}

void mix_record_to_bytes(const MixRecord& m, std::span<uint8_t> out) {
  std::array<uint8_t, kMixRecordSize> r{};
  put_text_field(r.data(), 6, m.area_number);
  put_le16(r.data() + 6, m.total_messages);
  put_le16(r.data() + 8, m.personal_messages);
  put_le32(r.data() + 10, m.fti_offset);
  std::copy_n(m.kind_specific, sizeof m.kind_specific, r.data() + 14);
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(r.begin(), std::min(out.size(), r.size()), out.begin());
}

FtiRecord fti_record_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kFtiRecordSize>(bytes);
  const uint8_t* b = r.data();
  FtiRecord f;
  get_text_field(b, 36, f.from);
  get_text_field(b + 36, 36, f.to);
  get_text_field(b + 72, 72, f.subject);
  get_text_field(b + 144, 20, f.date);
  f.message_number = get_le16(b + 164);
  f.reply_to = get_le16(b + 166);
  f.reply_at = get_le16(b + 168);
  f.text_offset = get_le32(b + 170);
  f.text_length = get_le32(b + 174);
  f.flags = get_le16(b + 178);
  f.origin_zone = get_le16(b + 180);
  f.origin_net = get_le16(b + 182);
  f.origin_node = get_le16(b + 184);
  return f;
}

void fti_record_to_bytes(const FtiRecord& f, std::span<uint8_t, kFtiRecordSize> out) {
  uint8_t* b = out.data();
  put_text_field(b, 36, f.from);
  put_text_field(b + 36, 36, f.to);
  put_text_field(b + 72, 72, f.subject);
  put_text_field(b + 144, 20, f.date);
  put_le16(b + 164, f.message_number);
  put_le16(b + 166, f.reply_to);
  put_le16(b + 168, f.reply_at);
  put_le32(b + 170, f.text_offset);
  put_le32(b + 174, f.text_length);
  put_le16(b + 178, f.flags);
  put_le16(b + 180, f.origin_zone);
  put_le16(b + 182, f.origin_net);
  put_le16(b + 184, f.origin_node);
}

XtiRecord xti_record_from_bytes(std::span<const uint8_t> bytes) {
  const auto r = padded<kXtiRecordSize>(bytes);
  return XtiRecord{r[0], r[1]};
}

void xti_record_to_bytes(const XtiRecord& x, std::span<uint8_t, kXtiRecordSize> out) {
  out[0] = x.status;
  out[1] = x.marks;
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

int mark_personal_messages(Handle fti, const InfHeader& header, std::span<const MixRecord> areas,
                           std::span<uint8_t> xti_table) {
  const int64_t stride = std::max<int64_t>(header.fti_record_length, kFtiRecordSize);
  long wanted = 0;
  for (const MixRecord& area : areas) wanted += area.personal_messages;
  long marked = 0;
  for (const MixRecord& area : areas) {
    if (marked >= wanted) break;
    if (area.personal_messages == 0) continue;
    long matches = 0;
    for (long i = 0; i < area.total_messages && matches <= area.personal_messages; ++i) {
      const int64_t offset = static_cast<int64_t>(area.fti_offset) + i * stride;
      FtiRecord record;
      if (offset > INT32_MAX || !read_fti_record(fti, static_cast<int32_t>(offset), record)) break;
      if (!same_ignoring_case(record.to, header.login_name)) continue;
      ++matches;
      // A damaged MIX offset may point past the table; such a header has no status bytes.
      const int64_t slot = offset / stride * 2;
      if (slot + 1 < static_cast<int64_t>(xti_table.size())) {
        xti_table[static_cast<std::size_t>(slot)] |= kXtiPersonal;
        ++marked;
        if (marked >= wanted) break;
      }
    }
  }
  return static_cast<int>(marked);
}

}  // namespace kelpo
