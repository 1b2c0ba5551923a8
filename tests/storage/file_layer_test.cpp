/*
 * Checks the file layer by its return values, its error record and the bytes that end up on disk.
 * Reads, writes and seeks on a handle share one logical position, which many tests follow with
 * file_tell, since read-ahead may have taken more from the file than the caller has seen. Named
 * operations first look the path up without regard to case, then report failures through the error
 * record. The retry hook, the sealed directory and PATH hold for the whole process, so whoever
 * changes them sets them back; a mask search also keeps its state between calls.
 */
#include "storage/file_layer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os_files.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// Restores the module-wide hook after each test.
class FileLayer : public ::testing::Test {
 protected:
  // A hook left behind would be asked about the failing opens of later tests.
  void TearDown() override { set_retry_hook(nullptr); }
  // Each call rewrites the same t.txt, so callers close one handle before they ask for the next.
  Handle open_text(const std::string& bytes) {
    dir_.write("t.txt", bytes);
    Handle h = file_open(dir_.file("t.txt").c_str(), kOpenRead);
    EXPECT_GE(h, 0);
    return h;
  }
  // Every read_line until the end, with the position after each.
  std::vector<std::pair<std::string, int32_t>> all_lines(Handle h, LineRules rules = {}) {
    std::vector<std::pair<std::string, int32_t>> lines;
    // Room for 2048 characters, the highest limit a line can have, and the closing NUL.
    char buf[2049];
    while (!file_at_end(h)) {
      read_line(h, buf, rules);
      // The position shows what the text hides: how many terminator and dropped bytes the read
      // consumed.
      lines.emplace_back(buf, file_tell(h));
    }
    return lines;
  }
  test::TempDir dir_;
};

using Lines = std::vector<std::pair<std::string, int32_t>>;

TEST_F(FileLayer, ReadLineSplitsAsTheLimitAndTerminatorSay) {
  // Each expected line pairs the text with the position after it. With terminator 227, the CR and
  // LF inside the first line are dropped from the text but still counted: 2 + 2 + 2 and the
  // terminator make 7, then "ef" and its terminator make 10. With limit 4, the ten letters break
  // at 4 and 8, and the last piece takes two letters and the LF, ending at 11.
  struct Case {
    const char* name;
    std::string bytes;
    int limit;
    int end;
    Lines lines;
  } cases[] = {
      {"crlf", "ab\r\ncd\r\n", 512, 10, {{"ab", 4}, {"cd", 8}}},
      {"no final line end", "ab\ncd", 512, 10, {{"ab", 3}, {"cd", 5}}},
      {"empty lines", "\n\r\nx\n", 512, 10, {{"", 1}, {"", 3}, {"x", 5}}},
      // n - 1 characters and CR fill the n bytes; the LF left over is a line of its own.
      {"n-1 chars + CR LF", "abc\r\nd\n", 4, 10, {{"abc", 4}, {"", 5}, {"d", 7}}},
      {"longer line in pieces", "abcdefghij\n", 4, 10, {{"abcd", 4}, {"efgh", 8}, {"ij", 11}}},
      {"NUL is a blank", std::string("a\0b\n", 4), 512, 10, {{"a b", 4}}},
      {"terminator 227",
       "ab\r\ncd\xe3"
       "ef\xe3",
       512,
       227,
       {{"abcd", 7}, {"ef", 10}}},
      {"limit clamps to 1", "abc", 0, 10, {{"a", 1}, {"b", 2}, {"c", 3}}},
  };
  for (const Case& c : cases) {
    const LineRules rules{.end = static_cast<unsigned char>(c.end), .limit = c.limit};
    Handle h = open_text(c.bytes);
    EXPECT_EQ(all_lines(h, rules), c.lines) << c.name;
    file_close(h);
  }
}

TEST_F(FileLayer, CountLinesAgreesWithReadLine) {
  // With the limit held to 2048, 5000 characters make pieces of 2048, 2048 and 904, so the two
  // long lines below count as six.
  std::string long_line(5000, 'x');
  struct Case {
    std::string bytes;
    int limit;
    int end;
  } cases[] = {
      {"", 512, 10},
      {"one", 512, 10},
      {"a\nb\n", 512, 10},
      {"a\nb", 512, 10},
      {"\n\n\n", 512, 10},
      {"abc\r\nd\n", 4, 10},
      {"abcd", 4, 10},  // exactly n bytes at the end: one line
      {"abcdefgh\n", 4, 10},
      {long_line + "\n" + long_line, 3000, 10},  // the limit stops at 2048
      {"ab\xe3\r\ncd\xe3", 512, 227},
  };
  for (const Case& c : cases) {
    const LineRules rules{.end = static_cast<unsigned char>(c.end), .limit = c.limit};
    Handle h = open_text(c.bytes);
    int32_t counted = count_lines(h, rules);
    // Counting reads to the end but must put the position back; all_lines then starts from the
    // same place on the same handle.
    EXPECT_EQ(file_tell(h), 0);
    EXPECT_EQ(counted, static_cast<int32_t>(all_lines(h, rules).size())) << c.bytes.substr(0, 20);
    file_close(h);
  }
  // From the current position, which stays.
  Handle h = open_text("a\nb\nc\n");
  // Position 2 is the start of "b", so two of the three lines are left to count.
  file_seek(h, 2, 0);
  EXPECT_EQ(count_lines(h), 2);
  EXPECT_EQ(file_tell(h), 2);
  file_close(h);
  // The handle has just been closed; -1 keeps this failure apart from an empty file, which counts
  // 0.
  EXPECT_EQ(count_lines(h), -1);
}

TEST_F(FileLayer, ReadAheadKeepsEveryPositionAsIfEachReadWentToTheFile) {
  // Lines that straddle the read-ahead blocks, mixed with reads, seeks and writes.
  std::string text;
  std::vector<std::string> expected;
  // The varying run of dots makes line lengths differ, so line ends meet the block borders at many
  // different offsets.
  for (int i = 0; text.size() < 300000; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(i % 97, '.');
    expected.push_back(line);
    text += line + "\r\n";
  }
  dir_.write("big.txt", text);
  Handle h = file_open(dir_.file("big.txt").c_str(), kOpenReadWrite);
  ASSERT_GE(h, 0);
  char buf[513];
  std::size_t at = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_STREQ(read_line(h, buf), expected[i].c_str()) << i;
    // The two extra bytes are the CR and LF, consumed but not returned.
    at += expected[i].size() + 2;
    ASSERT_EQ(file_tell(h), static_cast<int32_t>(at));
  }
  EXPECT_EQ(file_at_end(h), 1);

  // A record read right after a line starts just behind the terminator.
  file_seek(h, 0, 0);
  // This read may pull a whole block into memory, so the next calls must go by the logical
  // position and not by how far the file was really read.
  read_line(h, buf);
  char record[6] = {};
  EXPECT_EQ(file_read(h, record, 5), 5);
  EXPECT_STREQ(record, "line ");
  EXPECT_EQ(file_tell(h), static_cast<int32_t>(expected[0].size() + 2 + 5));

  // A write lands at the logical position and is seen by the next read.
  file_seek(h, 0, 0);
  read_line(h, buf);
  EXPECT_EQ(file_write(h, "LINE", 4), 4);
  // A relative seek counts from the logical position as well: back over the four bytes just
  // written, to the start of the second line.
  file_seek(h, -4, 1);
  EXPECT_STREQ(read_line(h, buf), ("LINE" + expected[1].substr(4)).c_str());

  // A second handle on the same file sees the first one's writes.
  Handle other = file_open(dir_.file("BIG.TXT").c_str(), kOpenRead);
  ASSERT_GE(other, 0);
  // Fills this handle's own read-ahead with the start of the file. The write through h below must
  // make that block stale, or the next read here would return the old first letter.
  EXPECT_STREQ(read_line(other, buf), expected[0].c_str());
  file_seek(h, 0, 0);
  EXPECT_EQ(file_write(h, "X", 1), 1);
  file_seek(other, 0, 0);
  EXPECT_EQ(read_line(other, buf)[0], 'X');
  file_close(other);
  file_close(h);
}

TEST_F(FileLayer, LargeReadsFillBuffersAtAnyAddressExactly) {
  // A large read lands in two parts when the buffer is off a cache line: every byte must still
  // come to its place, from a file at any position and from a pipe.
  std::string bytes(200000, '\0');
  // The i / 251 term breaks the 256-byte period of i * 7, so data landing a whole block away from
  // its place does not compare equal.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  dir_.write("blocks.dat", bytes);
  int16_t error = 0;
  const int fd = os_open(dir_.file("blocks.dat"), 0, error);
  ASSERT_GE(fd, 0);
  std::vector<char> buffer(bytes.size() + 128);
  // The shifts try aligned and unaligned starts, the positions block borders and an odd offset;
  // each pair must give the same bytes.
  for (const std::size_t shift : {0, 1, 16, 31, 32, 63})
    for (const int64_t from : {int64_t{0}, int64_t{5}, int64_t{4096}, int64_t{65536}}) {
      const std::size_t count = 100000;
      // Refilled for each read, so that bytes of the last round cannot pass for a correct read and
      // the byte just behind the target shows any overrun.
      std::fill(buffer.begin(), buffer.end(), '\x55');
      EXPECT_EQ(os_read_at(fd, buffer.data() + shift, count, from, error),
                static_cast<int64_t>(count));
      EXPECT_EQ(std::memcmp(buffer.data() + shift, bytes.data() + from, count), 0)
          << shift << " " << from;
      EXPECT_EQ(buffer[shift + count], '\x55');
    }
  // The end of the file ends the read, wherever the buffer starts.
  EXPECT_EQ(os_read_at(fd, buffer.data() + 3, 50000, 180000, error), 20000);
  os_close(fd);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // A Linux pipe holds 64 KiB by default, so 60000 bytes go in without a reader and the write does
  // not block.
  ASSERT_EQ(write(ends[1], bytes.data(), 60000), 60000);
  close(ends[1]);
  // A pipe has no positions, so the read has to work without positioned access and collect the
  // bytes as they come.
  EXPECT_EQ(os_read_at(ends[0], buffer.data() + 17, 60000, 0, error), 60000);
  EXPECT_EQ(std::memcmp(buffer.data() + 17, bytes.data(), 60000), 0);
  close(ends[0]);
}

TEST_F(FileLayer, WritesSeeksLengthAndEnd) {
  std::string path = dir_.file("w.dat");
  Handle h = file_create(path.c_str(), 0);
  ASSERT_GE(h, 0);
  EXPECT_EQ(file_write(h, "hello world", 11), 11);
  EXPECT_EQ(file_seek(h, 3, 0), 3);
  // On DOS a write of zero bytes cuts the file at the position. Here that is left to
  // file_truncate, and neither length nor position changes.
  EXPECT_EQ(file_write(h, "ignored", 0), 0);  // never cuts
  EXPECT_EQ(file_length(h), 11);
  EXPECT_EQ(file_tell(h), 3);
  EXPECT_EQ(file_seek(h, 0, 2), 11);
  EXPECT_EQ(file_at_end(h), 1);
  EXPECT_EQ(file_seek(h, 5, 0), 5);
  EXPECT_EQ(file_at_end(h), 0);
  // Cuts at the current position, 5, which leaves "hello" and puts the handle at the new end.
  EXPECT_EQ(file_truncate(h), 1);
  EXPECT_EQ(file_length(h), 5);
  EXPECT_EQ(file_at_end(h), 1);
  // Ten past a length of 5 gives 15. Seeking there does not make the file longer, as the read of
  // just five bytes below shows.
  EXPECT_EQ(file_seek(h, 10, 2), 15);
  EXPECT_EQ(file_at_end(h), 0);  // beyond the end is not the end
  // A target before the start and an unknown origin are both refused with -1.
  EXPECT_EQ(file_seek(h, -1, 0), -1);
  EXPECT_EQ(file_seek(h, 0, 7), -1);
  EXPECT_EQ(file_seek(h, 0, 0), 0);
  char buf[16] = {};
  EXPECT_EQ(file_read(h, buf, 16), 5);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(file_read(h, buf, 16), 0);
  // Written at position 5, where the reads stopped: 5 bytes of "hello", 4 of "line" with CR LF,
  // and 4 of "tail" add up to the 15 checked below.
  EXPECT_EQ(write_line(h, "line"), 1);
  EXPECT_EQ(write_text(h, ""), 1);
  EXPECT_EQ(write_text(h, "tail"), 1);
  EXPECT_EQ(file_commit(h), 1);
  EXPECT_EQ(file_close(h), 1);
  EXPECT_EQ(dir_.read("w.dat"), "helloline\r\ntail");
  EXPECT_EQ(file_size(path.c_str()), 15);

  // A file past what 32-bit positions reach (sparse, so it costs no space).
  fs::resize_file(path, 3LL << 30);
  h = file_open(path.c_str(), kOpenRead);
  EXPECT_EQ(file_length(h), -1);
  EXPECT_EQ(file_error_code(), 25);
  EXPECT_EQ(file_seek(h, 0, 2), -1);
  EXPECT_EQ(file_size(path.c_str()), -1);
  EXPECT_EQ(file_read(h, buf, 5), 5);
  file_close(h);

  // A closed or unknown handle fails as DOS does.
  for (Handle bad : {h, Handle(-1), Handle(0), Handle(30000)}) {
    EXPECT_EQ(file_read(bad, buf, 1), -1);
    EXPECT_EQ(file_error_code(), 6);
    // Counting as at the end lets a loop that runs until file_at_end stop on a bad handle.
    EXPECT_EQ(file_at_end(bad), 1);
    EXPECT_EQ(file_close(bad), 0);
    EXPECT_EQ(file_tell(bad), -1);
  }
}

TEST_F(FileLayer, OpensIgnoreCaseAndTheExactNameWins) {
  dir_.write("works/control.dat", "lower");
  dir_.write("twins/CONTROL.DAT", "upper");
  dir_.write("twins/control.dat", "lower");
  auto first_line = [](const std::string& path) {
    Handle h = file_open(path.c_str(), kOpenRead);
    // The text stays "(none)" when the open fails, so a missed lookup shows up as a wrong result
    // and not as stray memory.
    char buf[513] = "(none)";
    if (h >= 0) read_line(h, buf);
    file_close(h);
    return std::string(buf);
  };
  EXPECT_EQ(first_line(dir_.file("WORKS/Control.DAT")), "lower");
  // Both spellings exist in twins, so a lookup that took the first match regardless of case would
  // fail one of these two checks.
  EXPECT_EQ(first_line(dir_.file("twins/CONTROL.DAT")), "upper");
  EXPECT_EQ(first_line(dir_.file("twins/control.dat")), "lower");
  EXPECT_EQ(file_size(dir_.file("Works/CONTROL.dat").c_str()), 5);

  // Created files keep the spelling asked for, in the directory found.
  Handle h = file_create(dir_.file("WORKS/NEW.MSG").c_str(), 0);
  ASSERT_GE(h, 0);
  file_close(h);
  EXPECT_TRUE(fs::exists(dir_.file("works/NEW.MSG")));
  EXPECT_EQ(file_delete(dir_.file("works/new.msg").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_.file("works/NEW.MSG")));
}

TEST_F(FileLayer, FailuresFillTheErrorRecordAndAskTheHook) {
  EXPECT_EQ(file_open(dir_.file("missing.dat").c_str(), kOpenRead), -1);
  // Code 2 stands for a missing file in an existing directory, 3 for a missing directory on the
  // way, and 5 below for a directory opened as a file.
  EXPECT_EQ(file_error_code(), 2);
  EXPECT_EQ(file_error_class(), 8);
  EXPECT_EQ(file_error().code, 2);
  EXPECT_EQ(file_open(dir_.file("none/missing.dat").c_str(), kOpenRead), -1);
  EXPECT_EQ(file_error_code(), 3);
  EXPECT_EQ(file_create(dir_.file("none/new.dat").c_str(), 0), -1);
  EXPECT_EQ(file_error_code(), 3);
  fs::create_directory(dir_.file("adir"));
  EXPECT_EQ(file_open(dir_.file("adir").c_str(), kOpenRead), -1);
  EXPECT_EQ(file_error_code(), 5);
  EXPECT_EQ(file_open("", kOpenRead), -1);
  EXPECT_EQ(file_open(nullptr, kOpenRead), -1);

  // A success clears the record.
  dir_.write("there.dat", "x");
  Handle h = file_open(dir_.file("there.dat").c_str(), kOpenRead);
  EXPECT_EQ(file_error_code(), 0);
  EXPECT_EQ(file_error_class(), 0);
  file_close(h);

  // The hook sees the operation, the code and the path; non-zero means try again.
  static std::vector<std::string> calls;
  static std::string to_make;
  calls.clear();
  to_make = dir_.file("late.dat");
  set_retry_hook([](int operation, int16_t code, const char* path) -> int16_t {
    calls.push_back(std::to_string(operation) + " " + std::to_string(code) + " " + path);
    // The first call changes nothing, so the retry fails again. The second creates the file, and
    // the third attempt opens it: two calls in the log, both with operation 0 (open) and code 2.
    if (calls.size() == 2) {
      FILE* f = std::fopen(to_make.c_str(), "w");
      std::fclose(f);
    }
    return 1;
  });
  h = file_open(to_make.c_str(), kOpenRead);
  EXPECT_GE(h, 0);
  file_close(h);
  EXPECT_EQ(calls, (std::vector<std::string>{"0 2 " + to_make, "0 2 " + to_make}));
  calls.clear();
  // Setting a hook returns the one it replaces. This one answers 0, so the failed create is
  // reported after a single question.
  RetryHook previous = set_retry_hook([](int operation, int16_t code, const char*) -> int16_t {
    calls.push_back(std::to_string(operation) + " " + std::to_string(code));
    return 0;
  });
  EXPECT_NE(previous, nullptr);
  EXPECT_EQ(file_create(dir_.file("none/x.dat").c_str(), 0), -1);
  EXPECT_EQ(file_size(dir_.file("none/x.dat").c_str()), -1);  // no hook for other operations
  // One entry, operation 1 (create) with code 3; the failing file_size added none.
  EXPECT_EQ(calls, (std::vector<std::string>{"1 3"}));
}

TEST_F(FileLayer, CopiesKeepTheDateAndNeverLeaveAPartialFile) {
  dir_.write("src.txt", "packet contents");
  // Dated two days back, so a copy that merely got the current time would not compare equal.
  fs::last_write_time(dir_.file("src.txt"),
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  EXPECT_EQ(file_copy(dir_.file("SRC.TXT").c_str(), dir_.file("dst.txt").c_str()), 15);
  EXPECT_EQ(dir_.read("dst.txt"), "packet contents");
  EXPECT_EQ(fs::last_write_time(dir_.file("dst.txt")), fs::last_write_time(dir_.file("src.txt")));

  // Onto itself it would be lost.
  EXPECT_EQ(file_copy(dir_.file("src.txt").c_str(), dir_.file("Src.txt").c_str()), -1);
  EXPECT_EQ(dir_.read("src.txt"), "packet contents");
  EXPECT_EQ(file_copy(dir_.file("none.txt").c_str(), dir_.file("x.txt").c_str()), -1);
  EXPECT_EQ(file_copy(dir_.file("src.txt").c_str(), dir_.file("no/x.txt").c_str()), -1);
}

TEST_F(FileLayer, CopyOntoAFullDiskLeavesNoDestination) {
  // The destination is a link to the always-full device; what gets deleted is the link.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "no /dev/full";
  dir_.write("src.txt", "packet contents");
  // Opening the destination follows the link, so the failure comes with the written bytes and not
  // with the open.
  fs::create_symlink("/dev/full", dir_.file("full.txt"));
  EXPECT_EQ(file_copy(dir_.file("src.txt").c_str(), dir_.file("full.txt").c_str()), -1);
  EXPECT_EQ(file_error_code(), 39);
  // Looks at the link itself; following it would find the device, which is still there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_.file("full.txt"))));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// Below the sealed directory a write never goes through a link; elsewhere links are followed
// as before. A replacement puts the new file in the old one's place in one step.
TEST_F(FileLayer, WritesBelowTheSealedDirectoryNeverFollowALink) {
  test::TempDir outside;
  outside.write("victim.txt", "keep me");
  fs::create_directories(dir_.file("works/sub"));
  fs::create_symlink(outside.file("victim.txt"), dir_.file("works/sub/link.txt"));
  fs::create_symlink(outside.file("victim.txt"), dir_.file("free.txt"));
  // From here on, a link below works, in a subdirectory too, may be read through but not opened
  // for writing or created over.
  os_refuse_links_below(dir_.file("works"));
  // Creating through the link would empty the file outside, so the refusal must come before
  // anything is cut.
  EXPECT_LT(file_create(dir_.file("works/sub/link.txt").c_str(), 0), 0);
  EXPECT_LT(file_open(dir_.file("works/sub/link.txt").c_str(), kOpenReadWrite), 0);
  const Handle read = file_open(dir_.file("works/sub/link.txt").c_str(), kOpenRead);
  EXPECT_GE(read, 0);
  file_close(read);
  EXPECT_EQ(outside.read("victim.txt"), "keep me");
  // This link leads to the same file but lies outside the sealed directory, so opening it for
  // writing works.
  const Handle free = file_open(dir_.file("free.txt").c_str(), kOpenReadWrite);
  EXPECT_GE(free, 0);
  file_close(free);
  // TearDown restores just the hook, so the test sets the sealed directory again itself.
  os_refuse_links_below("");

  dir_.write("kept.txt", "old");
  dir_.write("kept.txt.new", "new");
  // The destination is found under its existing spelling, so the new content appears as kept.txt.
  EXPECT_EQ(file_replace(dir_.file("kept.txt.new").c_str(), dir_.file("KEPT.TXT").c_str()), 0);
  EXPECT_EQ(dir_.read("kept.txt"), "new");
  EXPECT_FALSE(fs::exists(dir_.file("kept.txt.new")));
}

TEST_F(FileLayer, CopyBytesTakesWhatTheSourceHasLeft) {
  dir_.write("src.txt", "0123456789");
  // Copying starts at the source's position: from 4, six of the ten bytes are left, so a count of
  // 100 returns 6. A count of -2 takes all that is left, while -5 is refused with -1 and writes
  // nothing.
  struct Case {
    int32_t start;
    int32_t count;
    int32_t result;
    const char* copied;
  } cases[] = {
      {0, -2, 10, "0123456789"}, {4, -2, 6, "456789"}, {4, 3, 3, "456"},
      {4, 100, 6, "456789"},     {0, 0, 0, ""},        {10, -2, 0, ""},
      {0, -5, -1, ""},
  };
  for (const Case& c : cases) {
    Handle from = file_open(dir_.file("src.txt").c_str(), kOpenRead);
    Handle to = file_create(dir_.file("dst.txt").c_str(), 0);
    file_seek(from, c.start, 0);
    EXPECT_EQ(file_copy_bytes(from, to, c.count), c.result) << c.start << " " << c.count;
    file_close(from);
    file_close(to);
    EXPECT_EQ(dir_.read("dst.txt"), c.copied);
  }
}

TEST_F(FileLayer, RenameAndDeleteLookUpNamesAndNeverReplace) {
  dir_.write("a.txt", "a");
  dir_.write("b.txt", "b");
  // B.txt matches the existing b.txt, so the rename is refused; going by exact names would leave
  // two files that differ only in case.
  EXPECT_EQ(file_rename(dir_.file("A.TXT").c_str(), dir_.file("B.txt").c_str()), -1);
  EXPECT_EQ(file_error_code(), 5);
  EXPECT_EQ(dir_.read("b.txt"), "b");
  EXPECT_EQ(file_rename(dir_.file("A.TXT").c_str(), dir_.file("c.txt").c_str()), 0);
  EXPECT_EQ(dir_.read("c.txt"), "a");
  // The lookup of the new name finds the source itself, which must not count as a file in the way,
  // or changing the case of a name would be impossible.
  EXPECT_EQ(file_rename(dir_.file("c.txt").c_str(), dir_.file("C.TXT").c_str()), 0);
  EXPECT_TRUE(fs::exists(dir_.file("C.TXT")));
  EXPECT_EQ(file_rename(dir_.file("gone.txt").c_str(), dir_.file("d.txt").c_str()), -1);
  EXPECT_EQ(file_error_code(), 2);
  EXPECT_EQ(file_delete(dir_.file("gone.txt").c_str()), -1);
  EXPECT_EQ(file_error_code(), 2);
}

TEST_F(FileLayer, ReplaceRenamesOverTheFileOfAnyCase) {
  dir_.write("NEW.TMP", "new");
  dir_.write("Kept.Dat", "old");
  // The replacement takes over the spelling found on disk, Kept.Dat, so no second file KEPT.DAT
  // appears beside it.
  EXPECT_EQ(file_replace(dir_.file("new.tmp").c_str(), dir_.file("KEPT.DAT").c_str()), 0);
  EXPECT_EQ(dir_.read("Kept.Dat"), "new");
  EXPECT_FALSE(fs::exists(dir_.file("NEW.TMP")));
  EXPECT_FALSE(fs::exists(dir_.file("KEPT.DAT")));
  dir_.write("x.tmp", "x");
  // With no file to replace, the new one gets the name as given.
  EXPECT_EQ(file_replace(dir_.file("x.tmp").c_str(), dir_.file("fresh.dat").c_str()), 0);
  EXPECT_EQ(dir_.read("fresh.dat"), "x");
  // A missing source fails before the destination is touched.
  EXPECT_EQ(file_replace(dir_.file("gone.tmp").c_str(), dir_.file("fresh.dat").c_str()), -1);
  EXPECT_EQ(file_error_code(), 2);
  EXPECT_EQ(dir_.read("fresh.dat"), "x");
}

TEST_F(FileLayer, MaskListSearches) {
  dir_.write("MYBBS.QWK", "q");
  dir_.write("mybbs.qw1", "q");
  dir_.write("other.zip", "z");
  dir_.write("README", "r");
  dir_.write(".hidden", "h");
  dir_.write("locked.txt", "l");
  // Without write permission the file counts as read-only, just as a leading dot makes .hidden
  // count as hidden.
  chmod(dir_.file("locked.txt").c_str(), 0444);
  fs::create_directory(dir_.file("sub"));
  std::string d = dir_.path() + "/";

  auto walk = [](const std::string& list, int flags) {
    std::string names;
    char name[kNameBufferSize];
    // An empty name marks the end of the search. find_next takes no list, as it goes on with the
    // search that find_first began.
    for (find_first(list.c_str(), flags, name); *name; find_next(name))
      names += std::string(name) + " ";
    return names;
  };
  // Masks may be separated by semicolons, commas or blanks and are worked off in turn, each with
  // its matches in byte order, so capitals come first. The mask readme.* also finds README, which
  // has no extension. With no flags, plain files alone are listed; a directory or read-only flag
  // narrows the list to such entries, unless kFindAcceptAll is set as well.
  struct Case {
    std::string list;
    int flags;
    const char* names;
  } cases[] = {
      {d + "mybbs.*", 0, "MYBBS.QWK mybbs.qw1 "},
      {d + "*.zip;" + d + "readme.*", 0, "other.zip README "},
      {d + "*.zip, " + d + "none.* " + d + "*.QWK", 0, "other.zip MYBBS.QWK "},
      {d + "*.*", 0, "MYBBS.QWK README mybbs.qw1 other.zip "},
      {d + "*.*", kAttrDirectory, ". .. sub "},
      {d + "*.*", kAttrDirectory | kFindSkipDots, "sub "},
      {d + "*.*", kAttrReadOnly, "locked.txt "},
      {d + "*.*", kFindAcceptAll | kFindSkipDots | kAttrHidden | kAttrDirectory,
       ".hidden MYBBS.QWK README locked.txt mybbs.qw1 other.zip sub "},
      {"", 0, ""},
      {d + "none/*.*", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.list, c.flags), c.names) << c.list;

  char name[kNameBufferSize], path[kPathBufferSize];
  EXPECT_STREQ(find_first((d + "OTHER.*").c_str(), 0, name), "other.zip");
  EXPECT_EQ(found_path(path), d + "other.zip");
  EXPECT_EQ(found_entry().size, 1);
  // The name buffer may be null. The search is over here, so found_path turns empty too.
  EXPECT_STREQ(find_next(nullptr), "");
  EXPECT_STREQ(found_path(path), "");
  EXPECT_STREQ(find_first((d + "*.*").c_str(), kAttrDirectory, nullptr), ".");
  EXPECT_STREQ(found_path(path), ".");

  EXPECT_EQ(count_files((d + "*.*").c_str(), 0), 4);
  // Each mask is counted by itself: mybbs.* finds two files and *.qwk finds MYBBS.QWK a second
  // time, which makes 3.
  EXPECT_EQ(count_files((d + "mybbs.*;" + d + "*.qwk").c_str(), 0), 3);
  EXPECT_EQ(count_files("", 0), 0);

  EXPECT_EQ(file_exists((d + "mybbs.qwk").c_str(), 0), 1);
  EXPECT_EQ(file_exists((d + "sub").c_str(), 0), 0);
  EXPECT_EQ(file_exists((d + "SUB").c_str(), kAttrDirectory), 1);
  EXPECT_EQ(file_exists((d + "*.*").c_str(), kAttrDirectory), 1);
  EXPECT_EQ(file_exists((d + "*.arj").c_str(), 0), 0);
  EXPECT_EQ(files_exist("", 0), 0);
  // files_exist wants a match for each name in the list, so one missing name makes it 0.
  EXPECT_EQ(files_exist((d + "README " + d + "other.zip").c_str(), 0), 1);
  EXPECT_EQ(files_exist((d + "README " + d + "other.arj").c_str(), 0), 0);

  // Only plain files go: not read-only, hidden or directories.
  EXPECT_EQ(delete_files((d + "*.*").c_str()), 4);
  EXPECT_EQ(walk(d + "*.*", kFindAcceptAll | kFindSkipDots | kAttrHidden | kAttrDirectory),
            ".hidden locked.txt sub ");
}

TEST_F(FileLayer, ProgramsAreFoundAlongPathAndDirectoryLists) {
  dir_.write("bin1/other", "x");
  dir_.write("bin2/Unzip", "x");
  dir_.write("bin3/unzip", "x");
  fs::create_directory(dir_.file("bin1/unzip"));  // a directory is not a program
  // PATH belongs to the process, so it is saved here and put back before the directory lists are
  // tried.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir_.file("bin1") + "::" + dir_.file("bin2") + ":" + dir_.file("bin3")).c_str(),
         1);
  char result[kPathBufferSize];
  // The directory named unzip in bin1 and the empty PATH entry are passed over. Then bin2/Unzip
  // wins over the exact spelling in bin3: the order of directories counts before letter case.
  EXPECT_EQ(std::string(search_path("unzip", result)), dir_.file("bin2/Unzip"));
  EXPECT_STREQ(search_path("no-such-program", result), "");
  // The directory in the request is dropped and its last part is looked up along PATH.
  EXPECT_EQ(std::string(search_path("/elsewhere/other", result)), dir_.file("bin1/other"));
  setenv("PATH", saved.c_str(), 1);

  // This list is split at semicolons, and the final slash on bin3 must not be doubled in the
  // result.
  std::string list = dir_.file("bin1") + ";" + dir_.file("bin3/");
  EXPECT_EQ(std::string(search_dirs("UNZIP", list.c_str(), result)), dir_.file("bin3/unzip"));
  EXPECT_STREQ(search_dirs("unzip", "", result), "");
}

TEST_F(FileLayer, PathTexts) {
  // Names are cut to 8 characters and extensions to a dot and 3, so "longername1.text" gives
  // "longerna" and ".tex". In "a.b.c" the name ends at the first dot and the extension starts at
  // the last. A blank ends a part: "my file.t t" gives "my" and ".t". The directory loses its
  // final slash unless it is the root.
  struct Split {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  } splits[] = {
      {"/home/u/works/mybbs.qwk", "", "/home/u/works", "mybbs", ".qwk"},
      {"/mybbs.qwk", "", "/", "mybbs", ".qwk"},
      {"works/", "", "works", "", ""},
      {"longername1.text", "", "", "longerna", ".tex"},
      {"C:/dl/file.zip", "C:", "/dl", "file", ".zip"},
      {"c:file", "c:", "", "file", ""},
      {"a.b.c", "", "", "a", ".c"},
      {"my file.t t", "", "", "my", ".t"},
      {"", "", "", "", ""},
  };
  for (const Split& s : splits) {
    // The sizes are the longest parts plus a NUL: 2 for the drive, 8 for the name, 4 for the
    // extension with its dot.
    char drive[3], dir[kPathBufferSize], name[9], ext[5];
    split_path(s.path, drive, dir, name, ext);
    EXPECT_STREQ(drive, s.drive) << s.path;
    EXPECT_STREQ(dir, s.dir) << s.path;
    EXPECT_STREQ(name, s.name) << s.path;
    EXPECT_STREQ(ext, s.ext) << s.path;
  }
  // Parts the caller does not want may be null.
  split_path("/x/y.z", nullptr, nullptr, nullptr, nullptr);

  char out[kPathBufferSize];
  // The missing slash and dot are added here; the next call brings both along and must not get
  // them twice.
  EXPECT_STREQ(merge_path("", "/works", "mybbs", "qwk", out), "/works/mybbs.qwk");
  EXPECT_STREQ(merge_path(nullptr, "/", "mybbs", ".qwk", out), "/mybbs.qwk");
  EXPECT_STREQ(merge_path("", "", "mybbs", "", out), "mybbs");
  EXPECT_STREQ(merge_path("C:", "works/", "a", "b", out), "C:works/a.b");

  // Unlike split_path, blanks are taken out instead of ending the name: "long file name.text"
  // first becomes "longfilename.text" and is then cut to "longfile.tex". A dot with nothing after
  // it is dropped.
  struct Name {
    const char* path;
    const char* name;
  } names[] = {
      {"/dl/MYBBS.QWK", "MYBBS.QWK"},
      {"c:long file name.text", "longfile.tex"},
      {"noext", "noext"},
      {"/dir/", ""},
      {"C:x.y", "x.y"},
      {"trailing.", "trailing"},
  };
  for (const Name& n : names) EXPECT_STREQ(file_name_of(n.path, out), n.name) << n.path;

  // Letters count from A as 1 to Z as 26, in either case and after leading blanks or tabs. Without
  // a drive letter, or with a null path, the answer is 3, the number of C.
  struct Drive {
    const char* path;
    int drive;
  } drives[] = {
      {" c:", 3}, {"a:x", 1}, {"B:", 2}, {"\tz:/", 26}, {"/home", 3},
      {"", 3},    {"  ", 3},  {"1:", 3}, {"works", 3},  {nullptr, 3},
  };
  for (const Drive& d : drives) EXPECT_EQ(drive_of(d.path), d.drive) << (d.path ? d.path : "null");
}

TEST_F(FileLayer, DatesTimesAndAttributesOfNamedFiles) {
  dir_.write("f.txt", "x");
  std::string path = dir_.file("F.TXT");
  ASSERT_EQ(set_file_date(path.c_str(), 1996, 1, 5), 1);
  ASSERT_EQ(set_file_time(path.c_str(), 13, 30, 47), 1);
  char text[16];
  // Month, day and two-digit year, so 5 January 1996 reads 01-05-96.
  EXPECT_STREQ(file_date_text(path.c_str(), text), "01-05-96");
  EXPECT_STREQ(file_time_text(path.c_str(), text), " 1:30p");
  // Setting the time must carry the date over, as both are part of one timestamp. Hour 0 is shown
  // as 12 with an "a".
  ASSERT_EQ(set_file_time(path.c_str(), 0, 5, 0), 1);
  EXPECT_STREQ(file_date_text(path.c_str(), text), "01-05-96");  // the date stays
  EXPECT_STREQ(file_time_text(path.c_str(), text), "12:05a");
  ASSERT_EQ(set_file_date(path.c_str(), 1970, 2, 3), 1);  // before 1980 counts as 1980
  EXPECT_STREQ(file_date_text(path.c_str(), text), "02-03-80");
  // Month 13 and hour 25 are refused with 0 instead of rolling over into the next year or day.
  EXPECT_EQ(set_file_date(path.c_str(), 1996, 13, 1), 0);
  EXPECT_EQ(set_file_time(path.c_str(), 25, 0, 0), 0);
  EXPECT_STREQ(file_date_text(dir_.file("none").c_str(), text), "");
  EXPECT_EQ(file_error_code(), 2);
  EXPECT_EQ(set_file_date(dir_.file("none").c_str(), 1996, 1, 1), 0);

  // The archive bit tells whether someone saved the file since it was cleared.
  EXPECT_EQ(set_attribute_bits(path.c_str(), kAttrArchive, false), 1);
  EXPECT_EQ(has_archive_bit(path.c_str()), 0);
  Handle h = file_open(path.c_str(), kOpenReadWrite);
  file_write(h, "y", 1);  // same size: a write of the program's own sets the bit too
  file_close(h);
  EXPECT_EQ(has_archive_bit(path.c_str()), 1);
  EXPECT_EQ(set_attribute_bits(path.c_str(), kAttrArchive, false), 1);
  // Stands for a save by another program; the bit has to come back although no handle of this
  // layer was used for writing.
  dir_.write("f.txt", "an editor saved this");
  EXPECT_EQ(has_archive_bit(path.c_str()), 1);
  EXPECT_EQ(has_archive_bit(dir_.file("none").c_str()), 0);

  EXPECT_EQ(set_attribute_bits(path.c_str(), kAttrReadOnly, true), 1);
  EXPECT_EQ(file_exists(path.c_str(), kAttrReadOnly), 1);
  // Clearing the hidden bit as well is no error, though it was not set.
  EXPECT_EQ(set_attribute_bits(path.c_str(), kAttrReadOnly | kAttrHidden, false), 1);
  EXPECT_EQ(file_exists(path.c_str(), kAttrReadOnly), 0);
  EXPECT_EQ(set_attribute_bits(dir_.file("none").c_str(), kAttrReadOnly, true), 0);
}

TEST_F(FileLayer, LineRulesHoldOnlyForTheReadTheyArePassedTo) {
  Handle h = open_text(
      "a\xe3"
      "b\nc\xe3"
      "d\n");
  char buf[2049];
  // The rules go with the call, so the handle keeps no terminator: this read stops at byte 227,
  // and the next one, on the same handle, at LF.
  EXPECT_STREQ(read_line(h, buf, {.end = 227}), "a");
  EXPECT_STREQ(read_line(h, buf), "b");  // the default is LF again
  EXPECT_STREQ(read_line(h, buf, {.end = 227, .limit = 5000}), "c");
  EXPECT_STREQ(read_line(h, buf, {.limit = -1}), "d");  // taken as 1..2048
  file_close(h);
}

TEST_F(FileLayer, AFileObjectClosesItsHandleExactlyOnce) {
  dir_.write("f.txt", "abc");
  const std::string path = dir_.file("f.txt");
  Handle h = -1;
  {
    File f = File::open(path.c_str(), kOpenRead);
    ASSERT_TRUE(f);
    // The bare number is kept to ask about the handle after its owner is gone.
    h = f.get();
    File moved = std::move(f);  // the new owner closes; the old one holds nothing
    EXPECT_FALSE(f);
    EXPECT_EQ(moved.get(), h);
    EXPECT_EQ(file_length(h), 3);
  }
  // A failing length is the proof of closing, as a handle still open would answer 3.
  EXPECT_EQ(file_length(h), -1);  // closed on leaving the scope

  File f = File::open(path.c_str(), kOpenRead);
  File other = File::open(path.c_str(), kOpenRead);
  // Noted before the assignment, since afterwards f holds the other handle and the old number
  // could not be asked for.
  const Handle replaced = f.get();
  f = std::move(other);  // the handle it held is closed
  EXPECT_EQ(file_length(replaced), -1);
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.close());  // nothing left to close
  // A failed open gives an object that holds nothing and tests false, so callers can check the
  // object itself.
  EXPECT_FALSE(File::open(dir_.file("none").c_str(), kOpenRead));
}

}  // namespace
}  // namespace kelpo
