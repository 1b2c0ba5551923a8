/*
 * Checks a line index built over a text file: opening fills it with offset and length pairs, and
 * reading, appending and sorting then work through those pairs. Each test writes a scratch file,
 * opens it in a buffer and compares the results with literal expectations. Reads go through a
 * current line, which has to be selected first, so the helper that fetches a line also moves that
 * selection. A buffer holds one file at a time: a successful open must be followed by close before
 * the next open, and the closing death tests pin that order.
 */
#include "tui/text_buffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

using namespace std::string_literals;

using Entries = std::vector<std::pair<int32_t, int>>;  // offset, length

// Copies the index into plain values, so that it can still be compared after the buffer is closed
// and opened again.
Entries entries_of(const TextBuffer& b) {
  Entries e;
  for (int i = 0; i < b.count(); ++i) e.emplace_back(b.line_offset(i), b.line_length(i));
  return e;
}

// Selecting the line is a side effect that stays: check current() before calling this. The buffer
// starts full of 'x', so stale bytes would show up in the result if the read left the text
// unterminated.
std::string current_line(TextBuffer& b, int line, int size = kTextLineBufferSize) {
  b.set_list_size(b.count(), line);
  std::vector<char> out(static_cast<std::size_t>(size), 'x');
  b.read_current_line(out.data(), size);
  return out.data();
}

TEST(TextBuffer, LineIndex) {
  const std::string a256(256, 'a');
  struct Case {
    const char* what;
    std::string bytes;
    Entries entries;
  };
  // An LF directly behind a full 256-byte piece is skipped but not counted. With 256 a's, LF, "b",
  // LF the first entry is {0, 256}, the LF sits at offset 256, and the next entry starts at 257
  // with length 2. So an offset plus its length need not equal the next offset.
  const Case cases[] = {
      {"empty file", "", {}},
      {"lines end at LF, counting it", "one\r\ntwo\n\n", {{0, 5}, {5, 4}, {9, 1}}},
      {"a last line without LF", "one\ntwo", {{0, 4}, {4, 3}}},
      {"end-of-file marks are no line", "one\r\n\x1A", {{0, 5}}},
      {"a long line is cut at 256", std::string(300, 'x'), {{0, 256}, {256, 44}}},
      {"the LF behind a cut belongs to it", a256 + "\nb\n", {{0, 256}, {257, 2}}},
      {"CR before the cut", std::string(255, 'c') + "\r\nz\n", {{0, 256}, {257, 2}}},
      {"several pieces", std::string(600, 'y') + "\n", {{0, 256}, {256, 256}, {512, 89}}},
      {"a line of exactly 256 with its LF", std::string(255, 'd') + "\n", {{0, 256}}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    dir.write("f.txt", c.bytes);
    TextBuffer b;
    ASSERT_EQ(b.open(dir.file("f.txt").c_str()), 1) << c.what;
    EXPECT_EQ(entries_of(b), c.entries) << c.what;
    EXPECT_EQ(b.current(), b.count() ? 0 : -1) << c.what;
    b.close();
  }
}

TEST(TextBuffer, IndexGrowsPastAThousandLines) {
  test::TempDir dir;
  std::string text;
  for (int i = 0; i < 2500; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.write("big.txt", text);
  TextBuffer b;
  ASSERT_EQ(b.open(dir.file("big.txt").c_str()), 1);
  ASSERT_EQ(b.count(), 2500);
  EXPECT_EQ(current_line(b, 999), "line 999");
  EXPECT_EQ(current_line(b, 1000), "line 1000");
  EXPECT_EQ(current_line(b, 2499), "line 2499");
  // The last line must end exactly at the end of the file, which shows that no offset drifted
  // while the index grew.
  EXPECT_EQ(b.line_offset(2499) + b.line_length(2499), static_cast<int32_t>(text.size()));
}

TEST(TextBuffer, ReadCurrentLine) {
  test::TempDir dir;
  // The s suffix keeps the bytes behind the embedded NUL, where a plain literal would end. The
  // index has five entries: "first", the L's in pieces of 256, 256 and 89 with the LF, then the
  // NUL line as entry 4.
  dir.write("f.txt", "first\r\n" + std::string(600, 'L') + "\nnul\0here\n"s);
  TextBuffer b;
  ASSERT_EQ(b.open(dir.file("f.txt").c_str()), 1);
  EXPECT_EQ(current_line(b, 0), "first");
  // The size includes the terminator, so 4 leaves room for three characters.
  EXPECT_EQ(current_line(b, 0, 4), "fir");
  EXPECT_EQ(current_line(b, 1), std::string(512, 'L'));  // the line reader's 512 bytes
  // Reading starts at the entry's offset and is not held to its indexed length: 600 - 256 = 344.
  EXPECT_EQ(current_line(b, 2), std::string(344, 'L'));  // its second piece, to the LF
  EXPECT_EQ(current_line(b, 4), "nul here");
  // With an empty list there is no current line, and the read must still overwrite the old "x"
  // with an empty string.
  b.set_list_size(0, 0);
  char out[8] = "x";
  b.read_current_line(out, sizeof out);
  EXPECT_STREQ(out, "");
}

TEST(TextBuffer, AppendLine) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"empty file", "", "new\r\n"},
      {"after a full line", "old\r\n", "old\r\nnew\r\n"},
      {"a last line without line end gets one", "old", "old\r\nnew\r\n"},
      {"end-of-file marks are written over", "old\r\n\x1A", "old\r\nnew\r\n"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    dir.write("f.txt", c.before);
    TextBuffer b;
    ASSERT_EQ(b.open(dir.file("f.txt").c_str()), 1);
    // The old count is also the index of the line about to be appended.
    const int lines = b.count();
    EXPECT_EQ(b.append_line("new"), 1) << c.what;
    EXPECT_EQ(b.count(), lines + 1) << c.what;
    EXPECT_EQ(current_line(b, lines), "new") << c.what;
    const Entries in_memory = entries_of(b);
    b.close();
    EXPECT_EQ(dir.read("f.txt"), c.after) << c.what;
    // The index kept while appending is the one a fresh open makes.
    ASSERT_EQ(b.open(dir.file("f.txt").c_str()), 1);
    // Completing an unfinished last line must also lengthen its entry: "old" goes from {0, 3} to
    // {0, 5}, and "new" follows as {5, 5}.
    EXPECT_EQ(entries_of(b), in_memory) << c.what;
    b.close();
  }
}

TEST(TextBuffer, AppendGrowsPastAThousandLines) {
  test::TempDir dir;
  dir.write("tags.txt", "");
  TextBuffer b;
  ASSERT_EQ(b.open(dir.file("tags.txt").c_str()), 1);
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(b.append_line(("tag " + std::to_string(i)).c_str()), 1);
  EXPECT_EQ(b.count(), 1200);
  EXPECT_EQ(current_line(b, 1199), "tag 1199");
}

TEST(TextBuffer, ReadOnlyFileIsShownButNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  test::TempDir dir;
  dir.write("ro.txt", "only\n");
  chmod(dir.file("ro.txt").c_str(), 0444);
  TextBuffer b;
  ASSERT_EQ(b.open(dir.file("ro.txt").c_str()), 1);
  EXPECT_EQ(b.count(), 1);
  // A refused append must leave the index alone as well, or it would list a line that the file
  // does not hold.
  EXPECT_EQ(b.append_line("more"), 0);
  EXPECT_EQ(b.count(), 1);
  b.close();
  EXPECT_EQ(dir.read("ro.txt"), "only\n");
}

TEST(TextBuffer, MissingFileGivesAnEmptyBuffer) {
  test::TempDir dir;
  TextBuffer b;
  EXPECT_EQ(b.open(dir.file("none.txt").c_str()), 0);
  EXPECT_FALSE(b.is_open());
  EXPECT_EQ(b.count(), 0);
  // Appending without an open file reports 0, while closing in that state is an assertion failure.
  EXPECT_EQ(b.append_line("x"), 0);
  // A failed open leaves the buffer ready for another.
  dir.write("there.txt", "a\n");
  EXPECT_EQ(b.open(dir.file("there.txt").c_str()), 1);
  EXPECT_EQ(b.file_name(), dir.file("there.txt"));
}

// Sorted by the text after the first blank: the way a list with a key column sorts.
class KeyedBuffer : public TextBuffer {
 public:
  int sort_key_length() override { return 6; }
  // Relies on the sort making each line current before it asks for the key. strncpy fills exactly
  // the 6 bytes promised by sort_key_length: "delta" is padded with a NUL, while "bravo-long-key"
  // gives "bravo-" with no terminator. A line without a blank gets six NULs.
  void sort_key(char* key) override {
    char line[kTextLineBufferSize];
    read_current_line(line, sizeof line);
    const char* blank = std::strchr(line, ' ');
    std::strncpy(key, blank ? blank + 1 : "", 6);
  }
};

TEST(TextBuffer, SortLinesByKey) {
  test::TempDir dir;
  // Byte 0x82 sorts last only if keys compare as unsigned bytes; as a signed char it would be
  // negative and come first.
  dir.write("adr.txt", "1 delta\r\n2 alpha\r\n3 \x82t\r\n4 Charlie\r\n5 bravo-long-key\r\n");
  KeyedBuffer b;
  ASSERT_EQ(b.open(dir.file("adr.txt").c_str()), 1);
  b.set_list_size(b.count(), 3);
  EXPECT_EQ(b.sort_lines(), 1);
  EXPECT_EQ(b.current(), 0);
  std::vector<std::string> order;
  for (int i = 0; i < b.count(); ++i) order.push_back(current_line(b, i));
  // Plain byte order: capitals first, code page 437 letters after ASCII.
  EXPECT_EQ(order, (std::vector<std::string>{"4 Charlie", "2 alpha", "5 bravo-long-key", "1 delta",
                                             "3 \x82t"}));
  b.close();
  EXPECT_EQ(dir.read("adr.txt").substr(0, 9), "1 delta\r\n");  // the file itself is not changed

  TextBuffer plain;  // no key: nothing to sort
  ASSERT_EQ(plain.open(dir.file("adr.txt").c_str()), 1);
  EXPECT_EQ(plain.sort_lines(), 0);
  dir.write("empty.txt", "");
  KeyedBuffer empty;
  ASSERT_EQ(empty.open(dir.file("empty.txt").c_str()), 1);
  EXPECT_EQ(empty.sort_lines(), 0);
}

// An index that keeps fewer lines than it finds breaks the buffer's invariant.
class ShortIndex : public TextBuffer {
 public:
  // Passes 1 on in place of the caller's fourth argument, so a file with two lines is enough to
  // make the counts differ.
  IndexCount index_lines(Handle h, std::vector<int32_t>& offsets, std::vector<uint16_t>& lengths,
                         int, int longest) override {
    IndexCount c = TextBuffer::index_lines(h, offsets, lengths, 1, longest);
    return c;
  }
};

TEST(TextBufferDeathTest, Invariants) {
  test::TempDir dir;
  dir.write("f.txt", "a\nb\n");
  const std::string path = dir.file("f.txt");
  // Each death statement runs in a child process, so the failed assertion ends only that child,
  // and its error output is matched against the pattern.
  EXPECT_DEATH(
      {
        TextBuffer b;
        b.open(path.c_str());
        b.open(path.c_str());
      },
      "Assertion failed: h==0, file qtxtb2, line [0-9]+");
  EXPECT_DEATH(
      {
        TextBuffer b;
        b.close();
      },
      "Assertion failed: h!=0, file qtxtb2");
  EXPECT_DEATH(
      {
        ShortIndex b;
        b.open(path.c_str());
      },
      "Assertion failed: l==n, file qtxtb2");
}

}  // namespace
}  // namespace kelpo
