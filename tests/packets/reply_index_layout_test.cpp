/*
 * Pins down the bytes of the reply index file: a 256-byte header, then records of 320 bytes, or of
 * 1258 bytes when they carry the Internet texts. The layout tests fill the structures, turn them
 * into bytes and look at literal offsets, then read the bytes back and write them once more to
 * show that nothing is lost. The other tests cover how records are counted and located by the
 * lengths stored in the header, and how header and records are written, rewritten and read through
 * a file handle.
 */
#include "packets/reply_index_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

using test::le16;
using test::le32;
using test::text_at;

TEST(ReplyIndexLayout, HeaderFieldsSitAtTheirOffsets) {
  ReplyIndexHeader h;
  // Reserved bytes get marks too, since a file that is read and written again must keep them. This
  // one lies near the start of the header, the one in `reserved_220` is its last byte, 220 + 35 =
  // 255.
  h.reserved_0[3] = 0x33;
  shifted_version_text("1.20b", h.version);
  h.major_version = 1;
  h.minor_version = 2;
  std::strcpy(h.reader_name, "Kelpo-BW banner");
  h.header_length = 256;
  h.record_length = 320;
  std::strcpy(h.login_name, "Demo User");
  std::strcpy(h.alias_name, "Demo");
  std::strcpy(h.program_id, "Kelpo-BW");
  h.reserved_220[35] = 0x77;
  std::array<uint8_t, kReplyIndexHeaderSize> b{};
  reply_index_header_to_bytes(h, b);
  EXPECT_EQ(b.size(), 256u);
  EXPECT_EQ(b[3], 0x33);
  // "1.20b" less 10 in every character, NUL after it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 10), 6),
            std::string("\x27\x24\x28\x26\x58", 5) + '\0');
  EXPECT_EQ(b[30], 1);
  EXPECT_EQ(b[31], 2);
  EXPECT_EQ(text_at(b.data() + 32, 80), "Kelpo-BW banner");
  EXPECT_EQ(le16(b.data() + 112), 256);
  EXPECT_EQ(le16(b.data() + 114), 320);
  EXPECT_EQ(text_at(b.data() + 116, 44), "Demo User");
  EXPECT_EQ(text_at(b.data() + 160, 44), "Demo");
  EXPECT_EQ(text_at(b.data() + 204, 16), "Kelpo-BW");
  EXPECT_EQ(b[255], 0x77);

  // The bytes are compared and not the structures, so a field that only one of the two directions
  // handles shows up.
  std::array<uint8_t, kReplyIndexHeaderSize> again{};
  reply_index_header_to_bytes(reply_index_header_from_bytes(b), again);
  EXPECT_EQ(again, b);
}

// Fills the fields with values that differ, and marks the first and last bytes of several areas,
// so that a field shifted by one byte is noticed by its neighbour's check.
StoredReply sample_reply() {
  StoredReply r;
  std::strcpy(r.from, "From Name");
  std::strcpy(r.to, "To Name");
  std::strcpy(r.subject, "Subject");
  r.dest_zone = 1;
  r.dest_net = 234;
  r.dest_node = 5;
  r.dest_point = 6;
  r.flags = kReplyPrivate | kReplyNetmail;
  r.more_flags = kReplyNetmailMore;
  // Four different bytes, so a swapped byte order cannot pass.
  r.time_stamp = 0x31323334;
  r.reply_to = 0xABCD;
  std::strcpy(r.text_file, "KP123456");
  std::strcpy(r.area_tag, "NETMAIL");
  r.area_flags = 0x0031;
  r.reserved_200[0] = 0xE0;
  r.reserved_200[12] = 0xEC;
  r.gateway = 1;
  r.reserved_215[4] = 0xF4;
  std::strcpy(r.internet_address, "user@example.org");
  r.internet_texts[0] = 'c';
  // The last byte of the texts, at 320 + 937 = 1257 in the record.
  r.internet_texts[937] = 0x99;
  return r;
}

TEST(ReplyIndexLayout, RecordFieldsSitAtTheirOffsets) {
  const StoredReply r = sample_reply();
  // Starts as 0xFF while `again` below starts as zero: a byte that the writer leaves untouched
  // would differ between the two.
  std::vector<uint8_t> b(kStoredReplyInternetSize, 0xFF);
  stored_reply_to_bytes(r, b);
  EXPECT_EQ(text_at(b.data(), 36), "From Name");
  EXPECT_EQ(text_at(b.data() + 36, 36), "To Name");
  EXPECT_EQ(text_at(b.data() + 72, 72), "Subject");
  // 0x12 at 152 is the two bits of `flags` together, and 0x100 at 154 is `more_flags`. The gateway
  // word sits at the odd offset 213, directly behind the 13 reserved bytes from 200 on, so the
  // layout has no alignment padding.
  const std::pair<std::size_t, uint16_t> words[] = {
      {144, 1}, {146, 234}, {148, 5}, {150, 6}, {152, 0x12}, {154, 0x100}, {198, 0x0031}, {213, 1}};
  for (auto [offset, value] : words) EXPECT_EQ(le16(b.data() + offset), value) << offset;
  EXPECT_EQ(le32(b.data() + 156), 0x31323334u);
  EXPECT_EQ(le32(b.data() + 160), 0xABCDu);
  EXPECT_EQ(text_at(b.data() + 164, 13), "KP123456");
  EXPECT_EQ(text_at(b.data() + 177, 21), "NETMAIL");
  EXPECT_EQ(b[200], 0xE0);
  EXPECT_EQ(b[212], 0xEC);
  EXPECT_EQ(b[219], 0xF4);
  EXPECT_EQ(text_at(b.data() + 220, 100), "user@example.org");
  EXPECT_EQ(b[320], 'c');
  EXPECT_EQ(b[1257], 0x99);

  const StoredReply back = stored_reply_from_bytes(b);
  std::vector<uint8_t> again(kStoredReplyInternetSize);
  stored_reply_to_bytes(back, again);
  EXPECT_EQ(again, b);

  // A 320-byte record leaves the Internet texts out, both ways.
  std::vector<uint8_t> small(kStoredReplySize);
  // The size of the buffer decides how much is written; the first 320 bytes are the same in both
  // forms.
  stored_reply_to_bytes(r, small);
  EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.end()),
            std::vector<uint8_t>(b.begin(), b.begin() + 320));
  // The sample has 'c' here, so the zero shows that the texts are cleared when the record has
  // none.
  EXPECT_EQ(stored_reply_from_bytes(small).internet_texts[0], 0);
  // A longer record: the bytes beyond the layout are written as zero.
  std::vector<uint8_t> wide(1300, 0xFF);
  stored_reply_to_bytes(r, wide);
  for (std::size_t i = 1258; i < wide.size(); ++i) EXPECT_EQ(wide[i], 0) << i;
}

TEST(ReplyIndexLayout, RecordsAreFoundByTheHeadersLengths) {
  struct Case {
    uint16_t header_length, record_length;
    int32_t file_length;
    int32_t count;
    int32_t second_offset;
  };
  // In the third case 1535 - 256 = 1279 bytes hold three records of 320, and the 319 left over are
  // not counted as a fourth. A file of 255 bytes, shorter than the header, gives 0 and no negative
  // count. Lengths of 0 fall back to 256 and 320, which puts the second record at 576.
  const Case cases[] = {
      {256, 320, 256, 0, 576},
      {256, 320, 255, 0, 576},
      {256, 320, 256 + 3 * 320 + 319, 3, 576},
      {256, 1258, 256 + 2 * 1258, 2, 1514},
      {0, 0, 256 + 320, 1, 576},      // a damaged header: never a division by zero
      {300, 400, 300 + 800, 2, 700},  // the stored lengths are the ones used
  };
  for (const Case& c : cases) {
    ReplyIndexHeader h;
    h.header_length = c.header_length;
    h.record_length = c.record_length;
    EXPECT_EQ(stored_reply_count(h, c.file_length), c.count) << c.file_length;
    EXPECT_EQ(stored_reply_offset(h, 1), c.second_offset) << c.record_length;
  }
}

TEST(ReplyIndexLayout, HeaderAndRecordsThroughTheFileLayer) {
  test::TempDir dir;
  const std::string path = dir.file("MYBBS.upl");
  Handle h = file_create(path.c_str(), 0);
  ASSERT_GE(h, 0);
  ReplyIndexHeader header;
  header.header_length = 256;
  // With 320 here the Internet texts of the sample do not reach the file.
  header.record_length = 320;
  std::strcpy(header.login_name, "Demo User");
  ASSERT_EQ(write_reply_index_header(h, header), 1);
  StoredReply first = sample_reply(), second = sample_reply();
  std::strcpy(second.subject, "Second");
  ASSERT_EQ(write_stored_reply(h, header, 0, first), 1);
  ASSERT_EQ(write_stored_reply(h, header, 1, second), 1);
  EXPECT_EQ(file_length(h), 256 + 2 * 320);
  // Record 0 is written again after record 1, so the reads below show that it is replaced in place
  // and its neighbour is kept.
  std::strcpy(first.subject, "Rewritten");
  ASSERT_EQ(write_stored_reply(h, header, 0, first), 1);
  file_close(h);

  h = file_open(path.c_str(), kOpenRead);
  ReplyIndexHeader read_header;
  ASSERT_EQ(read_reply_index_header(h, read_header), 1);
  EXPECT_STREQ(read_header.login_name, "Demo User");
  ASSERT_EQ(stored_reply_count(read_header, file_length(h)), 2);
  StoredReply r;
  ASSERT_EQ(read_stored_reply(h, read_header, 0, r), 1);
  EXPECT_STREQ(r.subject, "Rewritten");
  ASSERT_EQ(read_stored_reply(h, read_header, 1, r), 1);
  EXPECT_STREQ(r.subject, "Second");
  EXPECT_EQ(r.time_stamp, 0x31323334u);
  // Valid numbers run from 0 to the count less one; 2 and -1 are refused with 0.
  EXPECT_EQ(read_stored_reply(h, read_header, 2, r), 0);
  EXPECT_EQ(read_stored_reply(h, read_header, -1, r), 0);
  file_close(h);

  // A file shorter than its header has no header.
  test::TempDir other;
  other.write("short.upl", std::string(100, 'x'));
  h = file_open(other.file("short.upl").c_str(), kOpenRead);
  EXPECT_EQ(read_reply_index_header(h, read_header), 0);
  file_close(h);
}

}  // namespace
}  // namespace kelpo
