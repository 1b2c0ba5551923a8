/*
 * Turns a message being written into its fixed byte image and back. One visitor function lists
 * each field with its offset, and a writer or a reader is passed through that list, so both
 * directions share one layout. Starting at offset 0 covers the whole image; starting at the Cc
 * field covers only the stored texts and passes over what lies before. Reading works on a
 * zero-padded copy, so short input never leads past its end.
 */
#include "writer/reply_record.h"

#include <algorithm>
#include <cstring>

#include "storage/record_layout.h"

namespace kelpo {

namespace {

// Every field of the image, named once with its offset and width; a visitor reads or writes
// it. A visitor with a base offset works on the part of the image from there on.
template <typename Record, typename Visitor>
void visit_reply_record(Record& r, Visitor& v) {
  // The array sizes set the widths in the image, so resizing a member breaks the layout: `from`
  // fills 0 to 35 and `to` must start at 36. Offsets 294 to 299 and 308 to 311 are not visited.
  v.text(0, r.from);
  v.text(36, r.to);
  v.text(72, r.subject);
  v.text(144, r.fido_address);
  v.text(180, r.internet_address);
  v.text(252, r.text_file);
  v.text(265, r.area_tag);
  v.u32(286, r.time_stamp);
  v.u16(290, r.area_flags);
  v.u16(292, r.is_private);
  v.u16(300, r.source_number);
  v.text(302, r.area_number);
  v.text(312, r.cc);
  v.text(393, r.bcc);
  v.text(474, r.reply_to);
  v.text(555, r.in_reply_to);
  v.text(636, r.references);
  v.text(892, r.newsgroups);
  v.text(942, r.followup_to);
  v.text(1023, r.keywords);
  v.text(1104, r.summary);
  v.text(1185, r.attach_file);
}

struct Writer {
  uint8_t* out;
  int base;
  template <std::size_t N>
  void text(int offset, const char (&field)[N]) {
    // A field before the base is skipped, the others move down by it: with base 312, Cc lands at 0
    // and attach_file at 1185 - 312 = 873, ending exactly at 938.
    if (offset >= base) std::memcpy(out + offset - base, field, N);
  }
  void u16(int offset, uint16_t value) {
    if (offset >= base) put_le16(out + offset - base, value);
  }
  void u32(int offset, uint32_t value) {
    if (offset >= base) put_le32(out + offset - base, value);
  }
};

struct Reader {
  const uint8_t* in;
  int base;
  template <std::size_t N>
  void text(int offset, char (&field)[N]) {
    if (offset < base) return;
    std::memcpy(field, in + offset - base, N);
    // The input may fill the whole width without a zero; the last byte is given up so that the
    // text always ends inside its array.
    field[N - 1] = '\0';
  }
  void u16(int offset, uint16_t& value) {
    if (offset >= base) value = get_le16(in + offset - base);
  }
  void u32(int offset, uint32_t& value) {
    if (offset >= base) value = get_le32(in + offset - base);
  }
};

// Bytes beyond N are ignored and missing ones read as zero, so the reader can take every offset
// without checking the length.
template <std::size_t N>
std::array<uint8_t, N> padded(std::span<const uint8_t> bytes) {
  std::array<uint8_t, N> out{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), N), out.begin());
  return out;
}

}  // namespace

std::array<uint8_t, kReplyRecordSize> reply_record_bytes(const ReplyRecord& record) {
  std::array<uint8_t, kReplyRecordSize> out{};
  Writer w{out.data(), 0};
  visit_reply_record(record, w);
  return out;
}

ReplyRecord reply_record_from_bytes(std::span<const uint8_t> bytes) {
  const auto in = padded<kReplyRecordSize>(bytes);
  ReplyRecord record;
  Reader r{in.data(), 0};
  visit_reply_record(record, r);
  return record;
}

void reply_texts_to_bytes(const ReplyRecord& record,
                          std::span<uint8_t, kReplyStoredTextsSize> out) {
  // The caller's buffer may hold old data, and the visitor writes only the fields, so it is
  // cleared first.
  std::fill(out.begin(), out.end(), uint8_t{0});
  Writer w{out.data(), kReplyStoredTextsOffset};
  visit_reply_record(record, w);
}

void reply_texts_from_bytes(std::span<const uint8_t> bytes, ReplyRecord& record) {
  const auto in = padded<kReplyStoredTextsSize>(bytes);
  Reader r{in.data(), kReplyStoredTextsOffset};
  // Fields before Cc keep the values the caller has already put in `record`.
  visit_reply_record(record, r);
}

}  // namespace kelpo
