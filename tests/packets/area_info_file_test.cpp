/*
 * Checks how an area information file is loaded and how its areas are found again by number, tag,
 * title or record index. The tests build the bytes from a list of areas, or let the packet
 * generator write the file, put it in a temporary directory and compare the answers of an
 * AreaInfoFile with what went in. Records count from 0 while the numbered lists count from 1, so
 * area n sits in record n - 1. Loading also sets the program-wide default archiver, so the last
 * test puts a known one in place before and after.
 */
#include "packets/area_info_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "external/archivers.h"
#include "reader/inf_fixture.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

using Area = test::InfArea;

// The two lengths are what the header claims. A test can make them disagree with the real layout,
// in which the records stay 80 bytes apart.
std::string inf_bytes(const std::vector<Area>& areas, uint16_t header_length = 1230,
                      uint16_t area_length = 80) {
  return test::inf_file(areas, {header_length, area_length, ""});
}

// The numbers rise by one, so a file built from this list counts as numeric. Odd areas get flags 9
// and even ones 16, which lets a test notice a record read from the neighbouring place.
std::vector<Area> numbered(int n) {
  std::vector<Area> areas;
  for (int i = 1; i <= n; ++i)
    areas.push_back({std::to_string(i), "TAG" + std::to_string(i), "Title " + std::to_string(i),
                     static_cast<uint16_t>(i % 2 ? 9 : 16)});
  return areas;
}

// The tag repeats the number behind a "T", so a record that was looked up shows which entry it
// came from.
std::vector<Area> with_numbers(const std::vector<std::string>& numbers) {
  std::vector<Area> areas;
  for (const std::string& n : numbers) areas.push_back({n, "T" + n, "", 0});
  return areas;
}

TEST(AreaInfoFile, FindsAreasByNumberNumericOrAsText) {
  struct Case {
    std::vector<std::string> numbers;
    bool numeric;
    std::vector<std::pair<std::string, int>> lookups;  // number -> record, -1 for none
  };
  // A list is numeric as long as its numbers never fall: 3, 3, 5, 20 passes in spite of the
  // duplicate, while 1, 10, 2 does not. Numeric lookup compares values, so "010" finds area 10 in
  // record 2. Text lookup ignores case but not leading zeros, so "a1" finds "A1" and "01" does not
  // find "1".
  const Case cases[] = {
      {{"1", "2", "10"}, true, {{"1", 0}, {"2", 1}, {"10", 2}, {"010", 2}, {"3", -1}}},
      {{"3", "3", "5", "20"}, true, {{"5", 2}, {"20", 3}, {"4", -1}}},
      // out of order: the index is sorted as text
      {{"1", "10", "2"}, false, {{"2", 2}, {"10", 1}, {"1", 0}, {"3", -1}}},
      {{"1", "A1", "2"}, false, {{"a1", 1}, {"A1", 1}, {"2", 2}, {"B", -1}}},
      // the personal area of a converted QWK packet comes first
      {{"#", "0", "1", "7"}, false, {{"#", 0}, {"0", 1}, {"7", 3}, {"01", -1}}},
      {{}, true, {{"1", -1}}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("BBS.INF", inf_bytes(with_numbers(c.numbers)));
    AreaInfoFile info;
    ASSERT_EQ(info.load(dir.file("BBS.INF").c_str()), 1);
    // front() must not be called on an empty vector, and the last case has no areas.
    std::string label = c.numbers.empty() ? "(none)" : c.numbers.front() + "...";
    EXPECT_EQ(info.numeric_area_numbers(), c.numeric) << label;
    for (const auto& [number, record] : c.lookups) {
      EXPECT_EQ(info.find_number(number.c_str()), record) << label << " " << number;
      AreaInfo area;
      EXPECT_EQ(info.record_by_number(number.c_str(), area), record >= 0);
      // A failed lookup gives -1, which must not be used as an index into the list.
      if (record >= 0) {
        EXPECT_EQ(std::string(area.echo_tag), "T" + c.numbers[record]);
      }
    }
  }
}

// Up to 100 areas are held in memory, more are read from the file; the answers are the same.
TEST(AreaInfoFile, MemoryAndOnDemandGiveTheSameAnswers) {
  for (int n : {100, 101}) {
    test::TempDir dir;
    dir.write("BIG.INF", inf_bytes(numbered(n)));
    AreaInfoFile info;
    ASSERT_EQ(info.load(dir.file("BIG.INF").c_str()), 1);
    EXPECT_EQ(info.count(), n);
    EXPECT_EQ(info.on_demand(), n > 100) << n;
    EXPECT_TRUE(info.numeric_area_numbers());
    for (int i = 0; i < n; ++i) {
      const std::string number = std::to_string(i + 1);
      ASSERT_EQ(info.find_number(number.c_str()), i) << n;
      ASSERT_EQ(info.find_tag(("TAG" + number).c_str()), i) << n;
      ASSERT_EQ(info.find_title(("Title " + number).c_str()), i) << n;
      const AreaInfo area = info.record(i);
      ASSERT_EQ(std::string(area.title), "Title " + number);
      ASSERT_EQ(area.network_type, 1);
      // The index is one less than the number, so an odd i means an even area: record 0 is area 1
      // with flags 9, record 1 is area 2 with flags 16.
      ASSERT_EQ(info.selection(i), i % 2 ? 16 : 9) << "selection starts as the flags";
    }
    EXPECT_EQ(info.find_tag("tag1"), -1) << "tags compare exactly";
    EXPECT_EQ(info.find_tag("TAG"), -1);
    // Indexes outside the list are answered, not refused with a crash: read_record returns false,
    // record gives a blank area and selection gives 0.
    AreaInfo beyond;
    EXPECT_FALSE(info.read_record(n, beyond));
    EXPECT_EQ(info.record(-1).area_number[0], 0);
    EXPECT_EQ(info.selection(n), 0);
  }
}

// Information files as the packet generator writes them for a door, small and large.
TEST(AreaInfoFile, ReadsGeneratedPackets) {
  for (int areas : {100, 101}) {
    test::TempDir dir;
    test::Session gen = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--out", dir.path(), "--no-zip", "--name", "GEN", "--areas", std::to_string(areas)}, {},
        dir.path(), 60);
    // The generator has to have finished without error before its GEN.INF can be loaded; its error
    // output becomes the failure message.
    ASSERT_EQ(gen.status, 0) << gen.err;
    AreaInfoFile info;
    ASSERT_EQ(info.load(dir.file("GEN.INF").c_str()), 1);
    EXPECT_EQ(info.count(), areas);
    EXPECT_EQ(info.on_demand(), areas > 100);
    EXPECT_TRUE(info.numeric_area_numbers());
    EXPECT_STREQ(info.header().system_name, "Kelpo Test BBS");
    EXPECT_STREQ(info.header().packet_id, "GEN");
    AreaInfo area;
    ASSERT_TRUE(info.record_by_number("1", area));
    EXPECT_STREQ(area.echo_tag, "NETMAIL");
    ASSERT_TRUE(info.record_by_number("100", area));
    EXPECT_STREQ(area.echo_tag, "ECHO_100");
    EXPECT_EQ(info.find_tag("ECHO_100"), 99);
    // Area 101 exists only in the larger packet, where it is the last record, 100.
    EXPECT_EQ(info.find_number("101"), areas > 100 ? 100 : -1);
  }
}

TEST(AreaInfoFile, CloseForgetsEverything) {
  test::TempDir dir;
  // With 150 areas the records are read from the file on demand, so closing has to end that state
  // as well. The object still answers afterwards, as an empty one.
  dir.write("BIG.INF", inf_bytes(numbered(150)));
  AreaInfoFile info;
  ASSERT_EQ(info.load(dir.file("BIG.INF").c_str()), 1);
  ASSERT_TRUE(info.on_demand());
  info.close();
  EXPECT_FALSE(info.loaded());
  EXPECT_EQ(info.count(), 0);
  EXPECT_EQ(info.find_number("1"), -1);
}

TEST(AreaInfoFile, RepairsTheHeaderAndReadsRecordsEightyBytesApart) {
  struct Case {
    uint16_t header_length, area_length;
    size_t junk;  // bytes after the last record
    int expected_count;
  };
  // The count comes from the bytes after the header, divided by 80 and rounded down. Three areas
  // take 240 bytes; with 79 more, 319 / 80 is still 3, and with 80 more, 320 / 80 gives 4.
  const Case cases[] = {
      {0, 0, 0, 3},       // taken as 1230 and 80
      {1230, 120, 0, 3},  // a longer record length does not change the stride
      {1300, 80, 0, 3},   // the areas start where the header says
      {1230, 80, 79, 3},  // a partial record is not an area
      {1230, 80, 80, 4},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string bytes = inf_bytes(numbered(3), c.header_length, c.area_length);
    bytes += std::string(c.junk, '\0');
    dir.write("R.INF", bytes);
    AreaInfoFile info;
    ASSERT_EQ(info.load(dir.file("R.INF").c_str()), 1);
    EXPECT_EQ(info.count(), c.expected_count) << c.header_length << "/" << c.junk;
    // These are lower bounds because larger lengths are kept as they stand, such as 1300 for the
    // header or 120 for a record.
    EXPECT_GE(info.header().header_length, 1230);
    EXPECT_GE(info.header().area_record_length, 80);
    EXPECT_EQ(info.header().longest_from_to, 35);
    EXPECT_EQ(info.header().longest_subject, 71);
    // The third record is found only if both the start of the areas and the stride are right,
    // since it lies 160 bytes after the first.
    EXPECT_EQ(std::string(info.record(2).echo_tag), "TAG3");
    EXPECT_EQ(info.record(1).area_flags, 16);
  }
}

TEST(AreaInfoFile, DamagedOrMissingFilesLoadNothing) {
  test::TempDir dir;
  const std::string whole = inf_bytes(numbered(3));
  // 600 bytes end inside the 1230-byte header, so there is no complete header to load.
  dir.write("SHORT.INF", whole.substr(0, 600));
  dir.write("EMPTY.INF", "");
  dir.write("HEADER.INF", whole.substr(0, 1230));
  for (const char* name : {"SHORT.INF", "EMPTY.INF", "MISSING.INF"}) {
    AreaInfoFile info;
    EXPECT_EQ(info.load(dir.file(name).c_str()), 0) << name;
    EXPECT_FALSE(info.loaded());
    EXPECT_EQ(info.count(), 0);
    EXPECT_EQ(info.find_tag("TAG1"), -1);
    EXPECT_EQ(info.header().header_length, 1230) << "the header is repaired all the same";
  }
  AreaInfoFile info;
  EXPECT_EQ(info.load(dir.file("HEADER.INF").c_str()), 1) << "a header without areas";
  EXPECT_EQ(info.count(), 0);
  // The object still holds a loaded file at this point, and a null path is reported as a plain
  // failure.
  EXPECT_EQ(info.load(nullptr), 0);
}

TEST(AreaInfoFile, LookupIgnoresTheCaseOfTheFileName) {
  test::TempDir dir;
  // The name on disk differs in case from the one asked for, which matters on file systems that
  // tell the two apart.
  dir.write("MyBBS.Inf", inf_bytes(numbered(2)));
  AreaInfoFile info;
  EXPECT_EQ(info.load(dir.file("MYBBS.INF").c_str()), 1);
  EXPECT_EQ(info.count(), 2);
}

TEST(AreaInfoFile, RecordedArchiverBecomesTheDefault) {
  test::TempDir dir;
  std::string bytes = inf_bytes(numbered(1));
  archivers_take_slot(1);  // ZIP
  // Byte 1038 holds the archiver slot, counted from 1. Zero means none is recorded, and loading
  // then leaves the current default alone.
  bytes[1038] = 0;
  dir.write("NONE.INF", bytes);
  bytes[1038] = 3;  // LZH + 1
  dir.write("LZH.INF", bytes);
  AreaInfoFile info;
  ASSERT_EQ(info.load(dir.file("NONE.INF").c_str()), 1);
  EXPECT_EQ(current_default_archiver(), kArchiverZip);
  ASSERT_EQ(info.load(dir.file("LZH.INF").c_str()), 1);
  EXPECT_EQ(current_default_archiver(), kArchiverLzh);
  // The default outlives this test, so it goes back to ZIP for whatever runs next in the same
  // process.
  archivers_take_slot(1);
}

}  // namespace
}  // namespace kelpo
