#include "writer/kept_text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "writer/address_book.h"

namespace kelpo {
namespace {

using Lines = std::vector<std::string>;

TEST(KeptTextFile, LinesAndEndOfFileMarks) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\x1a", {"a"}},
      {"a\x1a\x1a", {"a"}},
      {"", {}},
      // A mark with text after it belongs to its line: the lists show that text.
      {"a\r\n\x1a\r\nb\r\n", {"a", "\x1a", "b"}},
      {"a\x1a"
       "b\r\n\x1a",
       {"a\x1a"
        "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(text_file_lines(c.bytes), c.lines) << c.bytes;
}

TEST(KeptTextFile, AnAddedLineFollowsTheLastLineWhateverItsEnd) {
  test::TempDir dir;
  const std::string path = dir.file("taglines.txt");
  for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
           {"a\r\n", "a\r\nnew\r\n"},
           {"a", "a\r\nnew\r\n"},
           {"a\r", "a\r\nnew\r\n"},  // a lone CR ends a line: no empty line after it
           {"a\n\x1a\x1a", "a\nnew\r\n"},
           {"", "new\r\n"}}) {
    dir.write("taglines.txt", before);
    ASSERT_TRUE(add_line_to_kept_file(path, "new"));
    EXPECT_EQ(dir.read("taglines.txt"), after) << before;
    EXPECT_EQ(text_file_lines(after).size(), text_file_lines(before).size() + 1) << before;
  }
}

TEST(KeptTextFile, AddingAndSortingKeepEveryLineOfTheBook) {
  test::TempDir dir;
  const std::string path = dir.file("kelpo.adr");
  // An old editor's end-of-file mark in the middle: the lines after it are the user's too.
  dir.write("kelpo.adr", "zeta *1:2/3\r\n\x1a\r\nalpha *1:2/4\r\n");
  AddressBook book;
  ASSERT_TRUE(book.load(path));
  ASSERT_TRUE(book.add_lines({"mid $mid@example.org"}));
  ASSERT_TRUE(book.sort_file());
  book.unload();
  EXPECT_EQ(dir.read("kelpo.adr"),
            "\x1a\r\nalpha *1:2/4\r\nmid $mid@example.org\r\nzeta *1:2/3\r\n");
}

}  // namespace
}  // namespace kelpo
