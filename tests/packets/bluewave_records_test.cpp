/*
 * Pins down the byte layout of the Bluewave packet records, the repairs made to a header on
 * loading, and the marking of messages addressed to the user. The layout tests fill a record with
 * distinct values, turn it into bytes, look at fixed offsets and read the bytes back. The repair
 * tests feed in lengths and names at and beyond their limits. The marking tests work on generated
 * packets: the header gives the login name, the mix records say where each area's message headers
 * start and how many are personal, and the result goes into a table of two bytes per message.
 */
#include "packets/bluewave_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "packets/bluewave_repair.h"
#include "storage/file_layer.h"
#include "support/packetgen.h"
#include "support/record_bytes.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

using Bytes = std::vector<uint8_t>;

using test::le16;
using test::le32;
using test::text_at;

// An offset, the width of its field and what a record built with distinct values holds there.
struct Field {
  std::size_t offset;
  std::size_t width;
  std::string text;    // texts: the field's text (NUL after it)
  uint32_t value = 0;  // numbers: the value
};

// A non-empty text selects the text comparison; otherwise the width chooses how many bytes form
// the number, and any width but 1 or 2 is read as four. Offsets are not checked against the size
// of the buffer, so the caller must keep them inside it.
void expect_fields(const uint8_t* b, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    if (!f.text.empty())
      EXPECT_EQ(text_at(b + f.offset, f.width), f.text) << "offset " << f.offset;
    else if (f.width == 1)
      EXPECT_EQ(b[f.offset], f.value) << "offset " << f.offset;
    else if (f.width == 2)
      EXPECT_EQ(le16(b + f.offset), f.value) << "offset " << f.offset;
    else
      EXPECT_EQ(le32(b + f.offset), f.value) << "offset " << f.offset;
  }
}

// Of each array the first and the last element are set, which fixes both its start and the size of
// its elements. The last of the five reader files, for instance, must be at 1 + 4 * 13 = 53, and
// the last of the ten keywords at 309 + 9 * 21 = 498.
TEST(BluewaveRecords, InfHeaderFieldsSitAtTheirOffsets) {
  InfHeader h;
  h.version = 3;
  std::strcpy(h.readerfiles[0], "WELCOME");
  std::strcpy(h.readerfiles[4], "LAST.TXT");
  std::strcpy(h.login_name, "Login Name");
  std::strcpy(h.alias_name, "Alias");
  std::strcpy(h.password, "secret");
  h.password_type = 2;
  std::strcpy(h.sysop_name, "Sysop");
  std::strcpy(h.system_name, "System");
  h.max_file_requests = 7;
  // The two bytes differ, so a number written in the wrong byte order would show.
  h.user_flags = 0x1234;
  std::strcpy(h.keywords[0], "kw0");
  std::strcpy(h.keywords[9], "kw9");
  std::strcpy(h.filters[0], "f0");
  std::strcpy(h.filters[9], "f9");
  std::strcpy(h.macros[0], "m0");
  std::strcpy(h.macros[2], "m2");
  h.header_length = 1300;
  h.area_record_length = 81;
  h.mix_record_length = 33;
  h.fti_record_length = 190;
  h.longest_from_to = 30;
  h.longest_subject = 60;
  std::strcpy(h.packet_id, "MYBBS");
  h.total_messages = 0xBEEF;
  h.archiver_slot = 4;
  const auto b = inf_header_bytes(h);
  EXPECT_EQ(b.size(), 1230u);
  expect_fields(
      b.data(),
      {{0, 1, "", 3},        {1, 13, "WELCOME"},  {53, 13, "LAST.TXT"}, {76, 43, "Login Name"},
       {119, 43, "Alias"},   {162, 21, "secret"}, {183, 1, "", 2},      {192, 41, "Sysop"},
       {235, 65, "System"},  {300, 1, "", 7},     {307, 2, "", 0x1234}, {309, 21, "kw0"},
       {498, 21, "kw9"},     {519, 21, "f0"},     {708, 21, "f9"},      {729, 80, "m0"},
       {889, 80, "m2"},      {976, 2, "", 1300},  {978, 2, "", 81},     {980, 2, "", 33},
       {982, 2, "", 190},    {985, 1, "", 30},    {986, 1, "", 60},     {987, 9, "MYBBS"},
       {996, 2, "", 0xBEEF}, {1038, 1, "", 4}});
  // Reading the bytes gives the same header back.
  const InfHeader back = inf_header_from_bytes(b);
  // Comparing the bytes of the second conversion covers the whole header, including fields that
  // have no check of their own here.
  EXPECT_EQ(inf_header_bytes(back), b);
  EXPECT_STREQ(back.readerfiles[4], "LAST.TXT");
  EXPECT_STREQ(back.macros[2], "m2");
  EXPECT_EQ(back.total_messages, 0xBEEF);
}

TEST(BluewaveRecords, UnknownHeaderBytesTravelUnchanged) {
  // Every byte distinct from its neighbours: whatever the program does not name comes back.
  Bytes raw(1230);
  // Neighbours differ by 7, starting 1, 8, 15, so a byte that moves by one place is noticed. The
  // cast wraps the value at 256.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(i * 7 + 1);
  // Named text fields end with a NUL in their last byte, as the layout has them.
  for (std::size_t end : {13u, 26u, 39u, 52u, 65u, 118u, 161u, 182u, 232u, 299u, 995u})
    raw[end] = 0;
  // Keywords and filters are both ten texts of 21 bytes, so the last byte of each is at offset 20
  // within it. Reading ends a text in that byte, and any other value there would come back as 0
  // and spoil the comparison.
  for (int i = 0; i < 10; ++i) raw[309 + 21 * i + 20] = raw[519 + 21 * i + 20] = 0;
  for (int i = 0; i < 3; ++i) raw[729 + 80 * i + 79] = 0;
  InfHeader h = inf_header_from_bytes(raw);
  const auto out = inf_header_bytes(h);
  EXPECT_EQ(Bytes(out.begin(), out.end()), raw);

  h.archiver_slot = 9;  // what opening a packet changes
  // The slot is the single byte at 1038. Writing a header with a new slot must leave the other
  // 1229 bytes as they were read.
  const auto changed = inf_header_bytes(h);
  for (std::size_t i = 0; i < raw.size(); ++i)
    EXPECT_EQ(changed[i], i == 1038 ? 9 : raw[i]) << "byte " << i;
}

TEST(BluewaveRecords, TextFieldsWithoutTerminatorEndInTheirLastByte) {
  Bytes raw(1230, 'A');
  InfHeader h = inf_header_from_bytes(raw);
  // A field of n bytes holds at most n - 1 characters: 42 of 43 for the login name, 8 of 9 for the
  // packet id, 12 of 13 for a reader file.
  EXPECT_EQ(std::string(h.login_name), std::string(42, 'A'));
  EXPECT_EQ(std::string(h.packet_id), std::string(8, 'A'));
  EXPECT_EQ(std::string(h.readerfiles[4]), std::string(12, 'A'));
  // A short buffer reads as if padded with zeros.
  Bytes short_raw(80, 'B');
  InfHeader s = inf_header_from_bytes(short_raw);
  // The login name starts at offset 76, so an 80-byte buffer holds its first four characters only.
  // The header length at 976 lies past the end and reads as 0.
  EXPECT_EQ(std::string(s.login_name), std::string(4, 'B'));
  EXPECT_EQ(s.header_length, 0);
}

TEST(BluewaveRecords, AreaMixFtiAndXtiLayouts) {
  AreaInfo a;
  std::strcpy(a.area_number, "12345");
  std::strcpy(a.echo_tag, "FIDO_ECHO");
  std::strcpy(a.title, "A title");
  a.area_flags = 0xA55A;
  a.network_type = 2;
  std::array<uint8_t, kAreaInfoSize> ab{};
  area_info_to_bytes(a, ab);
  EXPECT_EQ(ab.size(), 80u);
  expect_fields(ab.data(), {{0, 6, "12345"},
                            {6, 21, "FIDO_ECHO"},
                            {27, 50, "A title"},
                            {77, 2, "", 0xA55A},
                            {79, 1, "", 2}});
  EXPECT_EQ(area_info_from_bytes(ab).area_flags, 0xA55A);
  EXPECT_STREQ(area_info_from_bytes(ab).title, "A title");

  MixRecord m;
  std::strcpy(m.area_number, "77");
  m.total_messages = 0x0102;
  m.personal_messages = 0x0304;
  m.fti_offset = 0x05060708;
  // The 19 bytes run from 0xC0 to 0xD2 and fill offsets 14 to 32, the end of a 33-byte record.
  for (int i = 0; i < 19; ++i) m.kind_specific[i] = static_cast<uint8_t>(0xC0 + i);
  std::array<uint8_t, kMixRecordSize> mb{};
  mix_record_to_bytes(m, mb);
  expect_fields(mb.data(), {{0, 6, "77"},
                            {6, 2, "", 0x0102},
                            {8, 2, "", 0x0304},
                            {10, 4, "", 0x05060708},
                            {14, 1, "", 0xC0},
                            {32, 1, "", 0xD2}});
  // A door's 14-byte record: the kind-specific bytes are not written and read as zero.
  std::array<uint8_t, kMixRecordMinSize> small{};
  // The size of the target decides how much is written. Fourteen bytes end exactly after the
  // four-byte offset at 10.
  mix_record_to_bytes(m, small);
  MixRecord from_small = mix_record_from_bytes(small);
  EXPECT_EQ(from_small.fti_offset, 0x05060708u);
  EXPECT_EQ(from_small.kind_specific[0], 0);
  // A longer record than 33 bytes: the excess is written as zero and ignored on reading.
  Bytes wide(40, 0xFF);
  // The buffer starts out as 0xFF, so the zeros found from byte 33 on must have been written by
  // this call.
  mix_record_to_bytes(m, wide);
  EXPECT_EQ(wide[32], 0xD2);
  for (std::size_t i = 33; i < wide.size(); ++i) EXPECT_EQ(wide[i], 0) << i;
  EXPECT_EQ(mix_record_from_bytes(wide).personal_messages, 0x0304);

  FtiRecord f;
  std::strcpy(f.from, "From Name");
  std::strcpy(f.to, "To Name");
  std::strcpy(f.subject, "Subject text");
  // The text is 19 characters long and fills its 20-byte field to the last byte before the NUL.
  std::strcpy(f.date, "05 Jan 96  12:34:56");
  f.message_number = 0x1111;
  f.reply_to = 0x2222;
  f.reply_at = 0x3333;
  f.text_offset = 0x44444444;
  f.text_length = 0x55555555;
  f.flags = 0x6666;
  f.origin_zone = 0x7777;
  f.origin_net = 0x8888;
  f.origin_node = 0x9999;
  std::array<uint8_t, kFtiRecordSize> fb{};
  fti_record_to_bytes(f, fb);
  EXPECT_EQ(fb.size(), 186u);
  expect_fields(fb.data(), {{0, 36, "From Name"},
                            {36, 36, "To Name"},
                            {72, 72, "Subject text"},
                            {144, 20, "05 Jan 96  12:34:56"},
                            {164, 2, "", 0x1111},
                            {166, 2, "", 0x2222},
                            {168, 2, "", 0x3333},
                            {170, 4, "", 0x44444444},
                            {174, 4, "", 0x55555555},
                            {178, 2, "", 0x6666},
                            {180, 2, "", 0x7777},
                            {182, 2, "", 0x8888},
                            {184, 2, "", 0x9999}});
  std::array<uint8_t, kFtiRecordSize> again{};
  // Going through the record and back must give identical bytes, which also covers the reading
  // side of every field checked above.
  fti_record_to_bytes(fti_record_from_bytes(fb), again);
  EXPECT_EQ(again, fb);

  std::array<uint8_t, kXtiRecordSize> xb{};
  // Each message has two bytes here, first the flags and then the marks. The two sets of bits are
  // independent, so each is combined and checked on its own.
  xti_record_to_bytes(XtiRecord{kXtiRead | kXtiPersonal, kXtiDelMark | kXtiSavedToFolder}, xb);
  EXPECT_EQ(xb[0], 5);
  EXPECT_EQ(xb[1], 136);
  EXPECT_EQ(xti_record_from_bytes(xb).marks, 136);
}

TEST(BluewaveRepair, LengthsAndLimitsOnLoading) {
  // The first six values go into the header and the last six are expected after the repair, in the
  // same order.
  struct Case {
    uint16_t header, area, mix, fti;
    uint8_t from_to, subject;
    uint16_t want_header, want_area, want_mix, want_fti;
    uint8_t want_from_to, want_subject;
  };
  // Lengths below the minimum are raised to it, so 1229 becomes 1230 and 13 becomes 14, while
  // larger ones are kept because a packet may use longer records. The two text limits work the
  // other way round: 0 or anything above 35 and 71 becomes the maximum, and smaller values such as
  // 25 or 1 stay.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 1230, 80, 14, 186, 35, 71},
      {1229, 79, 13, 185, 36, 72, 1230, 80, 14, 186, 35, 71},
      {1230, 80, 14, 186, 35, 71, 1230, 80, 14, 186, 35, 71},
      {1400, 96, 40, 200, 25, 25, 1400, 96, 40, 200, 25, 25},
      {1230, 80, 33, 186, 1, 1, 1230, 80, 33, 186, 1, 1},
  };
  for (const Case& c : cases) {
    InfHeader h;
    h.header_length = c.header;
    h.area_record_length = c.area;
    h.mix_record_length = c.mix;
    h.fti_record_length = c.fti;
    h.longest_from_to = c.from_to;
    h.longest_subject = c.subject;
    repair_inf_header(h);
    EXPECT_EQ(h.header_length, c.want_header) << c.header;
    EXPECT_EQ(h.area_record_length, c.want_area) << c.area;
    EXPECT_EQ(h.mix_record_length, c.want_mix) << c.mix;
    EXPECT_EQ(h.fti_record_length, c.want_fti) << c.fti;
    EXPECT_EQ(h.longest_from_to, c.want_from_to) << int(c.from_to);
    EXPECT_EQ(h.longest_subject, c.want_subject) << int(c.subject);
  }

  InfHeader h;
  // Blanks at the end of the login name are removed; the one between the words stays.
  std::strcpy(h.login_name, "Demo User   ");
  repair_inf_header(h);
  EXPECT_STREQ(h.login_name, "Demo User");
}

TEST(BluewaveRepair, AreaCountAndPlacesFollowTheHeaderLength) {
  InfHeader h;
  h.area_record_length = 96;  // whatever it says, areas are 80 bytes apart
  repair_inf_header(h);
  EXPECT_EQ(area_record_offset(h, 0), 1230);
  // The third area starts at 1230 + 2 * 80 = 1390, although the header claims 96 bytes per record.
  EXPECT_EQ(area_record_offset(h, 2), 1390);
  // Each pair is a file length and the number of whole areas in it. At 1309 only 79 bytes follow
  // the header, which makes none; one byte more completes the first. A file shorter than the
  // header gives 0, not a negative count.
  const std::pair<int32_t, int32_t> counts[] = {
      {0, 0}, {1230, 0}, {1309, 0}, {1310, 1}, {1389, 1}, {1390, 2}, {1230 + 800 + 79, 10}};
  for (auto [length, count] : counts) EXPECT_EQ(area_record_count(h, length), count) << length;
  // A longer header moves the start of the areas. A file of 1390 bytes now ends before them, and
  // 2160 leaves 160 bytes for two.
  h.header_length = 2000;
  EXPECT_EQ(area_record_count(h, 1390), 0);
  EXPECT_EQ(area_record_count(h, 2160), 2);
}

TEST(BluewaveRepair, NamesFromThePacketStayInsideTheWorkDirectory) {
  // Blanks around the name and everything up to the last slash, backslash or not, are dropped
  // first, and only what remains is judged. That is why "../../etc/passwd" becomes "passwd" while
  // "dir/.." leaves ".." and is refused. Inner blanks, wildcards, list separators, colons and
  // control characters also lead to refusal, and so do 13 characters or more.
  const std::pair<const char*, const char*> cases[] = {
      {"WELCOME", "WELCOME"},
      {"news.txt", "news.txt"},
      {"  GOODBYE  ", "GOODBYE"},
      {"../../etc/passwd", "passwd"},
      {"C:\\DOOR\\BULL.TXT", "BULL.TXT"},
      {"/etc/shadow", "shadow"},
      {"..", ""},
      {".", ""},
      {"dir/..", ""},
      {"", ""},
      {"a;/etc/passwd", "passwd"},  // cut at the directory; the rest is plain
      {"a;b", ""},                  // would split the bulletin mask list
      {"a,b", ""},
      {"a b", ""},
      {"*.*", ""},
      {"ABCDEFGH.TXTX", ""},  // more than 12 characters
      {"ABCDEFGH.TXT", "ABCDEFGH.TXT"},
      {"C:NAME", ""},
      {"bell\a", ""},
  };
  for (auto [text, want] : cases) {
    // The buffer takes 12 characters and a NUL. It starts with other text to show that a refusal
    // empties it and does not leave the old content behind.
    char out[13] = "junk";
    EXPECT_EQ(plain_packet_file_name(text, out), want[0] != 0) << text;
    EXPECT_STREQ(out, want) << text;
  }
}

TEST(BluewaveRepair, ReaderFilesAndPacketIdOnLoading) {
  InfHeader h;
  std::strcpy(h.readerfiles[0], "..");
  std::strcpy(h.readerfiles[1], "NEWS");
  // This name is 12 characters long and just fits its field; only the part after the last slash
  // survives.
  std::strcpy(h.readerfiles[2], "x/../GOODBYE");
  std::strcpy(h.readerfiles[3], "*");
  std::strcpy(h.readerfiles[4], "LAST");
  repair_inf_header(h);
  // Refused names drop out and the rest move up, so the list still ends at its first gap.
  EXPECT_STREQ(h.readerfiles[0], "NEWS");
  EXPECT_STREQ(h.readerfiles[1], "GOODBYE");
  EXPECT_STREQ(h.readerfiles[2], "LAST");
  EXPECT_STREQ(h.readerfiles[3], "");
  EXPECT_STREQ(h.readerfiles[4], "");

  const std::pair<const char*, const char*> ids[] = {
      {"MYBBS", "MYBBS"}, {" MYBBS ", "MYBBS"}, {"..", ""}, {"../UP", "UP"},
      {"A*", ""},         {"a;b", ""},          {"", ""},   {"12345678", "12345678"}};
  for (auto [id, want] : ids) {
    char field[9] = {};
    // At most eight characters are copied, and the zero-filled ninth byte ends even an id that
    // uses all eight.
    std::strncpy(field, id, 8);
    repair_packet_id(field);
    EXPECT_STREQ(field, want) << id;
  }
}

// A generated Bluewave packet, unpacked: the personal bits land on exactly the messages
// addressed to the login name.
class PersonalMarking : public ::testing::Test {
 protected:
  // A failed assertion in here keeps the test body from running, so the tests can rely on a
  // complete packet. The header is loaded before the mix file is split because it gives the length
  // of a mix record; a partial record at the end is left out.
  void SetUp() override {
    ASSERT_TRUE(test::packetgen({"--kind", "bluewave", "--no-zip", "--out", dir.path(), "--name",
                                 "PM", "--areas", "3", "--messages", "12", "--personal", "3",
                                 "--user", "Demo User"}));
    ASSERT_EQ(load_inf_header(dir.file("PM.INF").c_str(), header), 1);
    const std::string mix = dir.read("PM.MIX");
    for (std::size_t at = 0; at + header.mix_record_length <= mix.size();
         at += header.mix_record_length)
      areas.push_back(mix_record_from_bytes(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(mix.data()) + at, header.mix_record_length)));
    fti = dir.read("PM.FTI");
  }

  // The messages whose "to" is the user, read straight from the bytes.
  std::vector<bool> addressed_to_user() const {
    std::vector<bool> out;
    for (std::size_t at = 0; at + 186 <= fti.size(); at += 186)
      out.push_back(text_at(reinterpret_cast<const uint8_t*>(fti.data()) + at + 36, 36) ==
                    "Demo User");
    return out;
  }

  // Opens the file anew for each call, so every scan starts with its own handle. EXPECT is used
  // because the ASSERT macros return without a value and cannot stand in a function that returns
  // one.
  int mark(std::vector<uint8_t>& table) {
    Handle h = file_open(dir.file("PM.FTI").c_str(), kOpenRead);
    EXPECT_GE(h, 0);
    int n = mark_personal_messages(h, header, areas, table);
    file_close(h);
    return n;
  }

  test::TempDir dir;
  InfHeader header;
  std::vector<MixRecord> areas;
  std::string fti;
};

TEST_F(PersonalMarking, MarksExactlyTheUsersMessages) {
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_STREQ(header.login_name, "Demo User");
  const std::vector<bool> want = addressed_to_user();
  // Three areas with twelve messages each. With three personal messages per area, nine marks are
  // expected in all.
  ASSERT_EQ(want.size(), 36u);
  std::vector<uint8_t> table(want.size() * 2, 0);
  // This is the marks byte of message 0. Marking may touch only the flags bytes at the even
  // positions.
  table[1] = kXtiSaveMark;  // other bits stay as they are
  EXPECT_EQ(mark(table), 9);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((table[2 * i] & kXtiPersonal) != 0, want[i]) << "message " << i;
    // With the personal bit masked out nothing may remain, so no other flag was set on the way.
    EXPECT_EQ(table[2 * i] & ~kXtiPersonal, 0) << "message " << i;
  }
  EXPECT_EQ(table[1], kXtiSaveMark);
}

TEST_F(PersonalMarking, CountsInTheMixRecordsBoundTheScan) {
  const std::vector<bool> want = addressed_to_user();
  // The packet claims one personal message in the first area only: the scan of that area
  // stops after two matches (one more than it claims), and the whole scan after one.
  for (MixRecord& m : areas) m.personal_messages = 0;
  // One claimed message is fewer than the packet really has, so the claim and not the text must
  // end the scan.
  areas[0].personal_messages = 1;
  std::vector<uint8_t> table(want.size() * 2, 0);
  EXPECT_EQ(mark(table), 1);
  // Finds the first message addressed to the user, which is the one that must carry the mark.
  int first = -1;
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] && first < 0) first = static_cast<int>(i);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ((table[2 * i] & kXtiPersonal) != 0, static_cast<int>(i) == first) << i;

  // Claims in other areas are honoured; nothing is marked where none is claimed.
  areas[0].personal_messages = 0;
  areas[2].personal_messages = 3;
  std::vector<uint8_t> third(want.size() * 2, 0);
  EXPECT_EQ(mark(third), 3);
  // The third area starts at message 2 * 12 = 24, so nothing before that may be marked.
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(third[2 * i], 0) << i;
}

TEST_F(PersonalMarking, DamagedOffsetsNeverReachBeyondTheTable) {
  // Four bytes have room for two messages, so at most two can be counted, whatever the mix records
  // claim.
  std::vector<uint8_t> table(4, 0);  // far too small for the packet
  EXPECT_LE(mark(table), 2);
  areas[0].fti_offset = 0x7FFFFF00;  // beyond the file: nothing to read
  // This is the largest count the 16-bit field can hold, combined with a start far past the end of
  // the file. The test asks only that the call returns.
  areas[0].total_messages = 65535;
  std::vector<uint8_t> full(72, 0);
  mark(full);
  SUCCEED();
}

// An area of more headers than one read takes: every user's message is marked across the
// reads, names in any case and a "to" that fills its field included; a file that ends in the
// middle of a header marks what lies before it.
TEST(PersonalMarkingBig, MarksAcrossReadsUpToTheEndOfTheFile) {
  test::TempDir dir;
  ASSERT_TRUE(test::packetgen({"--kind", "bluewave", "--no-zip", "--out", dir.path(), "--name",
                               "PB", "--areas", "1", "--messages", "1", "--big-area", "12000",
                               "--personal", "5000", "--user", "Demo User"}));
  InfHeader header;
  ASSERT_EQ(load_inf_header(dir.file("PB.INF").c_str(), header), 1);
  std::string fti = dir.read("PB.FTI");
  const std::size_t count = fti.size() / 186;
  // One message from the ordinary area and 12000 from the big one.
  ASSERT_EQ(count, 12001u);
  std::vector<bool> want(count);
  for (std::size_t i = 0; i < count; ++i) {
    char* to = fti.data() + i * 186 + 36;
    // Ten bytes are the nine characters of the name and its NUL, so the rest of the field does not
    // count as text.
    if (i % 7 == 0) std::memcpy(to, "dEMO uSER", 10);
    // This comes second and wins where both apply, as at message 77. The field then has no NUL,
    // and its text must not run on into the subject behind it.
    if (i % 11 == 0) std::memcpy(to, std::string(36, 'D').data(), 36);  // no terminator
    // Worked out after both changes, and without regard to case, so it describes the file as it
    // will be scanned.
    want[i] =
        compare_nocase(text_at(reinterpret_cast<const uint8_t*>(to), 36).c_str(), "Demo User") == 0;
  }
  const long claimed = std::count(want.begin(), want.end(), true);
  // The areas are set up by hand because the changed names no longer match the counts in the
  // generated mix file. The first area has one header, so the second begins at byte 186.
  std::vector<MixRecord> areas(2);
  areas[0].total_messages = 1;
  areas[1].total_messages = 12000;
  areas[1].fti_offset = 186;
  // The bool becomes a count of 0 or 1, and the second area claims the rest. The claims must add
  // up to the real number, or the scan would stop early.
  areas[0].personal_messages = want[0];
  areas[1].personal_messages = static_cast<uint16_t>(claimed - want[0]);
  // The second length keeps 10000 whole headers and 90 bytes of the next. Those 90 bytes include
  // its complete "to" field, but a header that is cut off must not be marked even so.
  for (std::size_t cut : {fti.size(), std::size_t{10000 * 186 + 90}}) {
    dir.write("PB.FTI", fti.substr(0, cut));
    Handle h = file_open(dir.file("PB.FTI").c_str(), kOpenRead);
    std::vector<uint8_t> table(count * 2, 0);
    const int marked = mark_personal_messages(h, header, areas, table);
    file_close(h);
    long expected = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // A message counts only if its header ends within the file. With the shorter file, message
      // 9999 ends at 1860000 and counts, while message 10000 would end at 1860186, past the cut at
      // 1860090.
      const bool mine = want[i] && (i + 1) * 186 <= cut;
      expected += mine;
      ASSERT_EQ((table[2 * i] & kXtiPersonal) != 0, mine) << "cut " << cut << ", message " << i;
    }
    // The returned count has to agree with the marks in the table, for the whole file and for the
    // cut one.
    EXPECT_EQ(marked, expected) << cut;
  }
}

}  // namespace
}  // namespace kelpo
