/*
 * Checks DOS file habits on a Unix disk: masks, names that ignore case, attributes, directory
 * searches and packed dates. Apart from the mask table and the date packing, the tests work on
 * real files in a scratch directory. Paths are looked up first, and attributes and times are then
 * read from the file found. The archive bit depends on earlier calls, so the order of steps in its
 * test matters.
 */
#include "platform/dos_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/dos_errors.h"
#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

// A star may cover dots, so "*.qwk" takes "a.b.qwk". "*.*" also takes names without a dot, while
// "*." takes just those. A question mark needs exactly one character, so "MYBBS.?" refuses both
// "mybbs" and "mybbs.10". Case is ignored for ASCII letters but not for the UTF-8 bytes of é and
// É.
TEST(DosMask, MatchesOverTheWholeNameIgnoringCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "readme.txt", true},
      {"*.*", ".profile", true},
      {"NAME.*", "NAME", true},
      {"NAME.*", "name.qwk", true},
      {"NAME.*", "NAMES.qwk", false},
      {"*.qwk", "MYBBS.QWK", true},
      {"*.qwk", "a.b.qwk", true},
      {"*.qwk", "mybbs.qw", false},
      {"*.", "README", true},
      {"*.", "readme.txt", false},
      {"*", "a.b", true},
      {"README", "readme", true},
      {"MYBBS.?", "mybbs.1", true},
      {"MYBBS.?", "mybbs.10", false},
      {"MYBBS.?", "mybbs", false},
      {"?????.*", "abcde", true},
      {"*.T?T", "readme.txt", true},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"", "a", false},
      {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dos_mask_match(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// The three files in twins differ only in case, so this needs a file system that tells case apart.
// "TWINS/control.DAT" matches none of them exactly, and "CONTROL.DAT" wins because capitals sort
// before small letters in byte order.
TEST(DosNames, LookUpIgnoresCaseInEveryComponentAndExactWins) {
  test::TempDir dir;
  dir.write("works/control.dat", "lower");
  dir.write("works/Mixed.Inf", "mixed");
  dir.write("twins/CONTROL.DAT", "upper");
  dir.write("twins/control.dat", "lower");
  dir.write("twins/Control.dat", "title");
  struct Case {
    const char* asked;
    int16_t error;
    const char* found;  // relative to the scratch directory
  } cases[] = {
      {"WORKS/Control.DAT", kDosOk, "works/control.dat"},
      {"works/control.dat", kDosOk, "works/control.dat"},
      {"Works/MIXED.INF", kDosOk, "works/Mixed.Inf"},
      {"twins/Control.dat", kDosOk, "twins/Control.dat"},
      {"twins/CONTROL.DAT", kDosOk, "twins/CONTROL.DAT"},
      {"TWINS/control.DAT", kDosOk, "twins/CONTROL.DAT"},  // first in byte order
      {"works/missing.dat", kDosFileNotFound, nullptr},
      {"nowhere/control.dat", kDosPathNotFound, nullptr},
      {"WORKS/", kDosOk, "works/"},
  };
  for (const Case& c : cases) {
    std::string found;
    int16_t error = resolve_existing(dir.file(c.asked), found);
    EXPECT_EQ(error, c.error) << c.asked;
    if (c.found) {
      EXPECT_EQ(found, dir.file(c.found)) << c.asked;
    }
  }
  // New names keep their spelling; the directory on the way is looked up.
  EXPECT_EQ(path_for_create(dir.file("WORKS/NEW.TXT")), dir.file("works/NEW.TXT"));
  // With no directory to find, the path comes back as it was asked.
  EXPECT_EQ(path_for_create(dir.file("none/NEW.TXT")), dir.file("none/NEW.TXT"));
}

TEST(DosEntries, AttributesFollowTheDiskAndFindReportsAsDosDoes) {
  test::TempDir dir;
  dir.write("plain.txt", "x");
  dir.write(".hidden", "x");
  dir.write("locked.txt", "x");
  std::filesystem::create_directory(dir.file("sub"));
  // Mode 0444 takes away every write permission, which is what the read-only attribute is expected
  // to reflect.
  chmod(dir.file("locked.txt").c_str(), 0444);

  DosEntry e;
  ASSERT_EQ(dos_entry_of(dir.file("locked.txt"), e), kDosOk);
  // The comparison is masked because a newly written file can carry the archive bit as well.
  EXPECT_EQ(e.attributes & (kAttrReadOnly | kAttrHidden | kAttrDirectory), kAttrReadOnly);
  ASSERT_EQ(dos_entry_of(dir.file(".hidden"), e), kDosOk);
  EXPECT_EQ(e.attributes & (kAttrReadOnly | kAttrHidden | kAttrDirectory), kAttrHidden);
  ASSERT_EQ(dos_entry_of(dir.file("sub"), e), kDosOk);
  EXPECT_EQ(e.attributes & (kAttrSystem | kAttrVolume | kAttrDirectory | kAttrArchive),
            kAttrDirectory);

  // Joins the names in the order found, so the expected strings test the sorting as well as the
  // selection.
  auto names = [&](int attribute_mask) {
    std::vector<DosEntry> entries;
    find_dos_entries(dir.file("*.*"), attribute_mask, entries);
    std::string joined;
    for (const DosEntry& x : entries) joined += x.name + " ";
    return joined;
  };
  // The attribute mask adds kinds of entries and does not filter down to them: 0 still lists
  // ordinary and read-only files, and kAttrDirectory adds ".", ".." and "sub" but leaves ".hidden"
  // out.
  EXPECT_EQ(names(0), "locked.txt plain.txt ");
  EXPECT_EQ(names(kAttrHidden), ".hidden locked.txt plain.txt ");
  EXPECT_EQ(names(kAttrDirectory), ". .. locked.txt plain.txt sub ");

  std::vector<DosEntry> entries;
  // An existing directory without a match and a missing directory give different codes.
  EXPECT_EQ(find_dos_entries(dir.file("*.zip"), 0, entries), kDosNoMoreFiles);
  EXPECT_EQ(find_dos_entries(dir.file("gone/*.*"), 0, entries), kDosPathNotFound);
}

TEST(DosEntries, ArchiveBitSeesAnOutsideSave) {
  test::TempDir dir;
  dir.write("msg.txt", "hello");
  std::string path = dir.file("msg.txt");
  auto archive = [&] {
    DosEntry e;
    EXPECT_EQ(dos_entry_of(path, e), kDosOk);
    return (e.attributes & kAttrArchive) != 0;
  };
  EXPECT_TRUE(archive());  // no record taken yet
  // Clearing the bit sets the state that later reads compare with. It is cleared again before each
  // kind of change below; otherwise the bit would still be set from the last change and the next
  // check would prove nothing.
  ASSERT_EQ(change_attributes(path, kAttrArchive, false), kDosOk);
  EXPECT_FALSE(archive());
  // Same size, only the time differs.
  std::filesystem::last_write_time(
      path, std::filesystem::last_write_time(path) + std::chrono::nanoseconds(1));
  EXPECT_TRUE(archive());

  ASSERT_EQ(change_attributes(path, kAttrArchive, false), kDosOk);
  { std::ofstream(path, std::ios::app) << "!"; }  // an editor appends
  EXPECT_TRUE(archive());

  ASSERT_EQ(change_attributes(path, kAttrArchive, false), kDosOk);
  // After the append msg.txt also holds "hello!", so the size is 6 bytes in both files and cannot
  // reveal the replacement.
  dir.write("msg.new", "hello!");  // an editor that saves a new file and renames it
  std::filesystem::rename(dir.file("msg.new"), path);
  EXPECT_TRUE(archive());

  ASSERT_EQ(change_attributes(path, kAttrArchive, false), kDosOk);
  // Setting the bit by hand must work although the file has not changed since it was cleared.
  ASSERT_EQ(change_attributes(path, kAttrArchive, true), kDosOk);
  EXPECT_TRUE(archive());
  EXPECT_EQ(change_attributes(dir.file("none.txt"), kAttrArchive, false), kDosFileNotFound);
}

TEST(DosEntries, DateAndTimeFieldsRoundTrip) {
  test::TempDir dir;
  dir.write("f.txt", "x");
  uint16_t date = pack_dos_date(1996, 1, 5), time = pack_dos_time(13, 30, 47);
  // Written as F.TXT and read back as f.txt, so both calls must find the file whatever the case.
  ASSERT_EQ(set_file_date_time(dir.file("F.TXT"), date, time), kDosOk);
  uint16_t d = 0, t = 0;
  ASSERT_EQ(get_file_date_time(dir.file("f.txt"), d, t), kDosOk);
  EXPECT_EQ(d, date);
  EXPECT_EQ(t, time);
  EXPECT_EQ(dos_year(d), 1996);
  EXPECT_EQ(dos_month(d), 1);
  EXPECT_EQ(dos_day(d), 5);
  EXPECT_EQ(dos_hours(t), 13);
  EXPECT_EQ(dos_minutes(t), 30);
  // 47 seconds are stored as 23 units and read back as 46.
  EXPECT_EQ(dos_seconds(t), 46);  // two-second units
  // DOS dates start at 1980, so an earlier year is raised to it.
  EXPECT_EQ(dos_year(pack_dos_date(1975, 6, 1)), 1980);
}

}  // namespace
}  // namespace kelpo
