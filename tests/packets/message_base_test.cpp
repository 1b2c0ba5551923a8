/*
 * Exercises loading a packet into a MessageBase and then opening and closing its areas, with real
 * files on disk. Packets come either from the packet generator, unpacked on opening, or from a
 * FileSet whose records are written out directly and loaded in place. From there the tests follow
 * one path: open_message_base fills the area entries, open_area gives access to the headers and
 * the status table, xti_entry changes a status, and close_area brings the file up to date. The
 * settings record is shared by the whole process, so the fixture saves it before a test and
 * restores it afterwards.
 */
#include "packets/message_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/convert_packet.h"
#include "packets/open_packet_fixture.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::PacketHome;
using test::path_exists;

// A Bluewave file set written record by record into a directory, for the shapes the generator
// does not make.
struct FileSet {
  test::TempDir dir;
  InfHeader header;
  std::vector<AreaInfo> areas;
  std::vector<MixRecord> mix;
  std::vector<FtiRecord> fti;

  // The record lengths stated here must equal the sizes that write() emits, because they describe
  // the layout of the MIX and FTI files to the reader.
  FileSet() {
    header.header_length = kInfHeaderSize;
    header.area_record_length = kAreaInfoSize;
    header.mix_record_length = kMixRecordMinSize;
    header.fti_record_length = kFtiRecordSize;
    // Tests of personal mail depend on this name: headers addressed to it in any letter case are
    // marked personal.
    u4ncpy(header.login_name, "Demo User", sizeof header.login_name);
  }
  // Areas lie back to back in the header file in the order of the calls. The count must fit 16
  // bits, since it is stored as uint16_t.
  void area(const char* number, const char* title, int messages, const char* to = "All") {
    AreaInfo a;
    u4ncpy(a.area_number, number, sizeof a.area_number);
    u4ncpy(a.echo_tag, number, sizeof a.echo_tag);
    u4ncpy(a.title, title, sizeof a.title);
    areas.push_back(a);
    MixRecord m;
    u4ncpy(m.area_number, number, sizeof m.area_number);
    m.total_messages = static_cast<uint16_t>(messages);
    // Taken before the loop appends this area's headers, so it points at the first of them. After
    // an area of 2 messages, the next one starts at 2 * kFtiRecordSize.
    m.fti_offset = static_cast<uint32_t>(fti.size() * kFtiRecordSize);
    for (int i = 0; i < messages; ++i) {
      FtiRecord f;
      u4ncpy(f.from, "Someone", sizeof f.from);
      u4ncpy(f.to, to, sizeof f.to);
      // Any addressee but "All" raises the count in the MIX record, whether or not it matches the
      // login name.
      if (std::strcmp(to, "All") != 0) ++m.personal_messages;
      fti.push_back(f);
    }
    mix.push_back(m);
  }
  std::string write(const std::string& name = "PACK") {
    // The string copies the bytes within this one expression, so a temporary returned by
    // inf_header_bytes is still alive while it is read.
    std::string inf(reinterpret_cast<const char*>(inf_header_bytes(header).data()), kInfHeaderSize);
    for (const AreaInfo& a : areas) {
      uint8_t b[kAreaInfoSize];
      area_info_to_bytes(a, b);
      inf.append(reinterpret_cast<char*>(b), kAreaInfoSize);
    }
    std::string m, f;
    for (const MixRecord& r : mix) {
      uint8_t b[kMixRecordMinSize];
      mix_record_to_bytes(r, std::span<uint8_t>(b, kMixRecordMinSize));
      m.append(reinterpret_cast<char*>(b), kMixRecordMinSize);
    }
    for (const FtiRecord& r : fti) {
      uint8_t b[kFtiRecordSize];
      fti_record_to_bytes(r, b);
      f.append(reinterpret_cast<char*>(b), kFtiRecordSize);
    }
    dir.write(name + ".INF", inf);
    dir.write(name + ".MIX", m);
    dir.write(name + ".FTI", f);
    // Filler for the message texts. The tests using a FileSet look at headers and status, not at
    // bodies.
    dir.write(name + ".DAT", std::string(64, 'x'));
    return dir.path();
  }
};

// Loads an unpacked file set as the current kind.
int16_t load(MessageBase& base, const std::string& dir, const char* file = "PACK.MO1") {
  // The download directory is left empty and the last argument is true because the files are
  // already in dir. Tests that start from an archive pass false and name both directories.
  return open_message_base(base, "", dir.c_str(), file, true);
}

class MessageBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the assignments below, or TearDown would restore the test's values. A
    // PacketHome inside a test saves and restores the same record, and being a local it is undone
    // before TearDown runs.
    saved_ = config();
    config().packet_type = kPacketBluewave;
    config().List_Empty_Area = 0;
    config().use_bookmark = 0;
    start_scripted_screen("");
  }
  void TearDown() override { config() = saved_; }

 private:
  ConfigRecord saved_;
};

TEST(AreaEntryLayout, ThirtyThreeBytesAtTheirOffsets) {
  uint8_t b[kAreaEntrySize];
  // Gives each byte a value that reveals its offset, so a misplaced field shows up. Bytes 6 and 7
  // hold A6 and A7, which read low byte first make the total 0xA7A6.
  for (int i = 0; i < kAreaEntrySize; ++i) b[i] = static_cast<uint8_t>(0xA0 + i);
  std::memcpy(b, "12345", 6);
  std::memcpy(b + 14, "PREFIX01", 9);
  // The literal is four bytes long with its implicit terminator, which fills offsets 23 to 26
  // exactly.
  std::memcpy(b + 23, "bn\0", 4);
  const AreaEntry e = area_entry_from_bytes(b, kAreaEntrySize);
  EXPECT_STREQ(e.area_number, "12345");
  EXPECT_EQ(e.total, 0xA7A6);
  EXPECT_EQ(e.personal, 0xA9A8);
  EXPECT_EQ(e.fti_offset, 0xADACABAAu);
  EXPECT_STREQ(e.prefix, "PREFIX01");
  EXPECT_STREQ(e.mode, "bn");
  EXPECT_EQ(e.counted, 0xBCBB);
  EXPECT_EQ(e.message_count, 0xC0BF);
  uint8_t back[kAreaEntrySize];
  area_entry_to_bytes(e, back);
  // The round trip also covers offsets 29 and 30, which none of the checks above read.
  EXPECT_EQ(std::memcmp(b, back, kAreaEntrySize), 0);

  // A Bluewave MIX record of 14 bytes leaves the rest zero; full-width texts stay terminated.
  std::memcpy(b, "ABCDEF", 6);
  // The number now fills its six bytes with no terminator, so the comparison holds only if the
  // reader adds one. The 14 bytes end just before the prefix at offset 14.
  const AreaEntry short_entry = area_entry_from_bytes(b, 14);
  EXPECT_STREQ(short_entry.area_number, "ABCDEF");
  EXPECT_EQ(short_entry.prefix[0], 0);
  EXPECT_EQ(short_entry.message_count, 0);
}

TEST_F(MessageBaseTest, GeneratedBluewavePacketLoadsItsAreasAndCounts) {
  PacketHome h(kPacketBluewave);
  ASSERT_TRUE(h.generate({"--name", "MYBBS", "--areas", "3", "--messages", "5", "--personal", "2",
                          "--system", "Test Board"}));
  MessageBase base;
  ASSERT_EQ(
      open_message_base(base, h.download().c_str(), h.work("MO1").c_str(), "MYBBS.MO1", false), 1);
  // Messages and personal messages are given per area: 3 areas of 5 make 15, and 3 of 2 make 6.
  EXPECT_EQ(base.area_count(), 3);
  EXPECT_EQ(base.message_count(), 15);
  EXPECT_EQ(base.personal_count(), 6);
  EXPECT_STREQ(base.header().system_name, "Test Board");
  EXPECT_EQ(base.base_name(), "MYBBS");
  EXPECT_NE(base.bulletin_masks().find(h.work("MO1") + "/blt*.*"), std::string::npos);
  // Reading a header through the open area's handle.
  AreaEntry& second = base.areas()[1];
  // The header handle belongs to the open area, so the read below needs this call first. Closing
  // sets the handle back to 0.
  ASSERT_EQ(open_area(base, "MYBBS", second), 1);
  FtiRecord f;
  ASSERT_EQ(read_fti_record(base.fti_handle(), static_cast<int32_t>(second.fti_offset), f), 1);
  EXPECT_GT(f.text_length, 0u);
  close_area(base);
  EXPECT_EQ(base.fti_handle(), 0);
}

TEST_F(MessageBaseTest, EmptyAreasAreDroppedUnlessKeptOrAllAreEmpty) {
  FileSet set;
  set.area("1", "First", 2);
  set.area("2", "Empty", 0);
  set.area("3", "Third", 1);
  const std::string dir = set.write();
  {
    MessageBase base;
    ASSERT_EQ(load(base, dir), 1);
    ASSERT_EQ(base.area_count(), 2);
    EXPECT_STREQ(base.areas()[0].area_number, "1");
    EXPECT_STREQ(base.areas()[1].area_number, "3");
    EXPECT_EQ(base.message_count(), 3);
  }
  config().List_Empty_Area = 1;
  {
    MessageBase base;
    ASSERT_EQ(load(base, dir), 1);
    EXPECT_EQ(base.area_count(), 3);
  }
  // Switched off again so that the last case shows the areas being kept because all are empty, not
  // because of the setting.
  config().List_Empty_Area = 0;
  FileSet empty;
  empty.area("1", "One", 0);
  empty.area("2", "Two", 0);
  MessageBase base;
  ASSERT_EQ(load(base, empty.write()), 1);
  EXPECT_EQ(base.area_count(), 2);
  EXPECT_EQ(base.message_count(), 0);
}

TEST_F(MessageBaseTest, PersonalMailIsMarkedOnceInANewStatusFile) {
  FileSet set;
  set.area("1", "First", 3, "demo user");
  set.area("2", "Second", 2);
  const std::string dir = set.write();
  const std::string xti = dir + "/PACK.XTI";
  {
    MessageBase base;
    ASSERT_EQ(load(base, dir), 1);
    EXPECT_FALSE(path_exists(xti));  // only with use_bookmark
  }
  config().use_bookmark = 1;
  {
    MessageBase base;
    ASSERT_EQ(load(base, dir), 1);
    EXPECT_TRUE(base.xti_changed());
    const std::string table = test::read_file(xti);
    // The table has two bytes per message, flags in the first: 5 messages give 10 bytes, and
    // message m is found at m * 2.
    ASSERT_EQ(table.size(), 10u);
    for (int m = 0; m < 5; ++m)
      EXPECT_EQ(table[m * 2] & kXtiPersonal, m < 3 ? kXtiPersonal : 0) << m;
  }
  // Once the file exists it is left alone.
  MessageBase again;
  // The setting is still on here, so it is the existing file that keeps the marking from running
  // again.
  ASSERT_EQ(load(again, dir), 1);
  EXPECT_FALSE(again.xti_changed());
}

TEST_F(MessageBaseTest, StatusSurvivesClosingAndOnlyAChangeCountsAsOne) {
  FileSet set;
  set.area("1", "First", 2);
  set.area("2", "Second", 3);
  const std::string dir = set.write();
  // A table of the right size for 2 + 3 messages, so that any later change comes from the status
  // itself and not from creating or cutting the file.
  set.dir.write("PACK.XTI", std::string(10, '\0'));

  // The file itself, told apart from a replacement of it by its inode.
  auto inode = [&] {
    struct stat st {};
    return stat((dir + "/PACK.XTI").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto first_inode = inode();

  MessageBase base;
  ASSERT_EQ(load(base, dir), 1);
  AreaEntry& second = base.areas()[1];
  ASSERT_EQ(open_area(base, "PACK", second), 1);
  close_area(base);
  EXPECT_FALSE(base.xti_changed());
  EXPECT_EQ(inode(), first_inode) << "a status left as it was is not written again";

  ASSERT_EQ(open_area(base, "PACK", second), 1);
  // The second area starts at header 2, so its third message is header 4 and its flags are at byte
  // 4 * 2 = 8 of the file.
  const uint32_t third_message = second.fti_offset + 2 * kFtiRecordSize;
  xti_entry(base, third_message)[0] |= kXtiRead;
  close_area(base);
  EXPECT_TRUE(base.xti_changed());
  EXPECT_EQ(test::read_file(dir + "/PACK.XTI")[8], kXtiRead);

  // Header 4 lies outside this first area, yet its status can be read: the table spans the whole
  // packet, indexed by header offset.
  ASSERT_EQ(open_area(base, "PACK", base.areas()[0]), 1);
  EXPECT_EQ(xti_entry(base, third_message)[0], kXtiRead);
  // A header offset beyond the table has spare bytes of its own.
  uint8_t* spare = xti_entry(base, 1000 * kFtiRecordSize);
  // What is written to the spare bytes does not last. The next lookup reads 0, and the file keeps
  // its 10 bytes.
  spare[0] = 0xFF;
  EXPECT_EQ(xti_entry(base, 1000 * kFtiRecordSize)[0], 0);
  close_area(base);
  EXPECT_EQ(test::read_file(dir + "/PACK.XTI").size(), 10u);

  // A status file longer than the packet's messages is cut to them.
  MessageBase longer;
  // Twelve bytes are six entries for five messages. The cut counts as a change although no status
  // was touched.
  set.dir.write("PACK.XTI", std::string(12, '\0'));
  ASSERT_EQ(load(longer, dir), 1);
  ASSERT_EQ(open_area(longer, "PACK", longer.areas()[0]), 1);
  close_area(longer);
  EXPECT_TRUE(longer.xti_changed());
  EXPECT_EQ(test::read_file(dir + "/PACK.XTI"), std::string(10, '\0'));
}

TEST_F(MessageBaseTest, AreasAreFoundByEntryAndByHeader) {
  FileSet set;
  set.area("10", "Ten", 2);
  set.area("20", "Twenty", 3);
  set.area("30", "Thirty", 1);
  MessageBase base;
  ASSERT_EQ(load(base, set.write()), 1);
  EXPECT_STREQ(area_info_of_entry(base, base.areas()[1]).title, "Twenty");
  struct Case {
    uint32_t message;  // index in the header file
    const char* title;
  };
  // Headers 0 and 1 belong to Ten, 2 to 4 to Twenty and 5 to Thirty. An offset past the end, such
  // as 900, falls to the last area.
  for (const Case& c : {Case{0, "Ten"}, Case{1, "Ten"}, Case{2, "Twenty"}, Case{4, "Twenty"},
                        Case{5, "Thirty"}, Case{900, "Thirty"}}) {
    EXPECT_STREQ(area_of_header(base, c.message * kFtiRecordSize).title, c.title) << c.message;
  }
  // A number that no area has yields a record with an empty title instead of a failure, as does a
  // base that was never loaded.
  AreaEntry unknown;
  u4ncpy(unknown.area_number, "99", sizeof unknown.area_number);
  EXPECT_STREQ(area_info_of_entry(base, unknown).title, "");

  MessageBase none;
  EXPECT_STREQ(area_of_header(none, 0).title, "");
}

TEST_F(MessageBaseTest, DamagedFileSetLoadsWhatItCan) {
  FileSet set;
  set.area("1", "First", 4);
  set.area("2", "Second", 2);
  const std::string dir = set.write();
  // The header file loses its last messages; the MIX file ends inside a record.
  fs::resize_file(dir + "/PACK.FTI", 3 * kFtiRecordSize + 50);
  fs::resize_file(dir + "/PACK.MIX", kMixRecordMinSize + 5);
  MessageBase base;
  // Damage does not fail the load. The MIX file holds one whole record and 5 bytes of a second, so
  // one area remains.
  ASSERT_EQ(load(base, dir), 1);
  ASSERT_EQ(base.area_count(), 1);
  ASSERT_EQ(open_area(base, "PACK", base.areas()[0]), 1);
  FtiRecord f;
  // Header 3 has just 50 bytes left in the file, and a partial record is reported as 0.
  EXPECT_EQ(read_fti_record(base.fti_handle(), 3 * kFtiRecordSize, f), 0);
  close_area(base);

  // Without its files the base has no areas, and nothing can be opened.
  test::TempDir empty;
  MessageBase nothing;
  // Missing files still count as a successful load, so callers must look at the area count to
  // learn that there is nothing to show.
  ASSERT_EQ(load(nothing, empty.path()), 1);
  EXPECT_EQ(nothing.area_count(), 0);
  AreaEntry e;
  EXPECT_EQ(open_area(nothing, "PACK", e), 0);
  EXPECT_EQ(nothing.header().fti_record_length, kFtiRecordSize);
}

// A hostile area index: tens of thousands of areas each claiming 65,535 messages over a header
// file of three. The counts are held to what the header file holds, so the totals cannot
// overflow and an area's status table stays the size of the messages there are.
TEST_F(MessageBaseTest, AreaCountsAreHeldToTheHeaderFile) {
  FileSet set;
  set.area("1", "First", 3);
  const std::string dir = set.write();
  std::string mix;
  for (int i = 0; i < 40000; ++i) {
    MixRecord m;
    // The numbers repeat after 1000 records, and entries with the same number are not merged.
    u4ncpy(m.area_number, std::to_string(i % 1000).c_str(), sizeof m.area_number);
    m.total_messages = 65535;
    m.personal_messages = 65535;
    // Starts cycle through headers 0 to 3. The file ends after header 2, so a quarter of the 40000
    // areas start at its end and are dropped, leaving 30000.
    m.fti_offset = static_cast<uint32_t>((i % 4) * kFtiRecordSize);
    uint8_t b[kMixRecordMinSize];
    mix_record_to_bytes(m, std::span<uint8_t>(b, kMixRecordMinSize));
    mix.append(reinterpret_cast<char*>(b), kMixRecordMinSize);
  }
  set.dir.write("PACK.MIX", mix);
  MessageBase base;
  ASSERT_EQ(load(base, dir), 1);
  // The areas overlap, and their own totals add up to 10000 * (3 + 2 + 1) = 60000. The packet's
  // count is held to the 3 headers that exist.
  EXPECT_EQ(base.message_count(), 3);
  EXPECT_LE(base.personal_count(), 3);
  ASSERT_EQ(base.area_count(), 30000);  // the areas starting past the last header hold none
  for (const AreaEntry& e : base.areas()) {
    // An area can reach from its start to the end of the header file: 3, 2 or 1 messages for
    // starts at header 0, 1 or 2.
    EXPECT_EQ(e.total, 3 - e.fti_offset / kFtiRecordSize);
    EXPECT_LE(e.personal, e.total);
  }
  ASSERT_EQ(open_area(base, "PACK", base.areas()[0]), 1);
  EXPECT_EQ(base.xti_table_size(), 3 * 2);
  close_area(base);
  // There was no status file before. Opening and closing one area leaves one behind, two bytes for
  // each of the 3 messages.
  EXPECT_EQ(fs::file_size(dir + "/PACK.XTI"), 3u * 2);
}

TEST_F(MessageBaseTest, FailedOpeningLeavesTheBaseEmpty) {
  PacketHome h(kPacketBluewave);
  test::write_file(h.download() + "/BROKEN.MO1", "not an archive");
  start_scripted_screen("x");
  MessageBase base;
  EXPECT_EQ(
      open_message_base(base, h.download().c_str(), h.work("MO1").c_str(), "BROKEN.MO1", false),
      kOpenNotUnpacked);
  // A failed opening must leave neither entries nor an area table, so callers can test for a null
  // area_info().
  EXPECT_EQ(base.area_count(), 0);
  EXPECT_EQ(base.area_info(), nullptr);
}

TEST_F(MessageBaseTest, SoupAreasOfUnknownModesOrForeignFilesAreRefused) {
  config().packet_type = kPacketSoup;
  test::TempDir root;
  // The work directory sits one level below root, so that "../AREA" further down leads to files
  // that really exist.
  root.write("work/AREAS", "");
  MessageBase base;
  ASSERT_EQ(load(base, root.file("work"), "SOUP.ZIP"), 1);
  AreaEntry entry;
  u4ncpy(entry.prefix, "0000001", sizeof entry.prefix);
  u4ncpy(entry.mode, "Z", sizeof entry.mode);
  // The script stores the screen under the name "mode" before its x, which lets the message be
  // checked after open_area has returned.
  start_scripted_screen("<snap mode>x");
  EXPECT_EQ(open_area(base, "SOUP", entry), 0);
  EXPECT_TRUE(find_snapshot("mode")->contains(
      "Mode Z in SOUP packet is not supported in the current version"));

  // A prefix that names files outside the work directory opens nothing, though they exist.
  root.write("AREA.MSG", "x");
  root.write("AREA.FTI", std::string(kFtiRecordSize, '\0'));
  AreaEntry sneaky;
  u4ncpy(sneaky.prefix, "../AREA", sizeof sneaky.prefix);
  u4ncpy(sneaky.mode, "b", sizeof sneaky.mode);
  sneaky.counted = 1;
  EXPECT_EQ(open_area(base, "SOUP", sneaky), 0);
  EXPECT_EQ(base.fti_handle(), 0);
  // The refusal must also leave no status file beside the outside files.
  EXPECT_FALSE(path_exists(root.file("AREA.XTI")));
}

TEST(IsPersonal, LoginNameAndAliasesIgnoringCase) {
  ConfigRecord c{};
  u4ncpy(c.Alias[0], "Captain Kelp", sizeof c.Alias[0]);
  // Slots 1 to 3 stay empty, so the search has to go on past empty aliases without letting them
  // match the empty name.
  u4ncpy(c.Alias[4], "A Rather Long Alias Name Of Thirty", sizeof c.Alias[4]);
  InfHeader h;
  u4ncpy(h.login_name, "Demo User", sizeof h.login_name);
  struct Case {
    const char* name;
    bool personal;
  };
  // The long name has 27 characters and agrees with the alias in the first 25, so it matches
  // although the alias goes on. The one cut to 23 ends too early, and "Demo Users" differs at its
  // tenth character.
  const Case cases[] = {
      {"Demo User", true},
      {"DEMO USER", true},
      {"demo user", true},
      {"Demo Use", false},
      {"Demo Users", false},
      {"captain kelp", true},
      {"A RATHER LONG ALIAS NAME OF", true},  // 25 characters decide
      {"A Rather Long Alias Nam", false},
      {"", false},
      {"All", false},
  };
  for (const Case& t : cases) EXPECT_EQ(is_personal(c, h, t.name), t.personal) << t.name;

  // A header without a login name and empty aliases name nobody.
  InfHeader anonymous;
  ConfigRecord none{};
  EXPECT_FALSE(is_personal(none, anonymous, ""));
}

}  // namespace
}  // namespace kelpo
