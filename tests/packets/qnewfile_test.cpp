/*
 * Checks the new files window with its file requests, and the display of bulletins. The window
 * tests share a fixture that writes a small list and fills in the options; a key script is queued,
 * show_new_files runs until the script has closed it, and the snapshots and the request file are
 * compared. Marked lines end up in the request file as records of 13 bytes, whose encoding has a
 * test of its own. The bulletin tests cover the choice between rendering escape sequences and the
 * plain text viewer, which depends on the start of the file.
 */
#include "packets/qnewfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "packets/bulletin.h"
#include "packets/file_requests.h"
#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "tui/screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// The cut is made in code page 437, where a cell is one byte, and converted afterwards. In UTF-8 a
// character such as √ takes three bytes, and columns would no longer match positions.
std::string at(const ScreenSnapshot& snap, int r, int col, int n) {
  return cp437_to_utf8(snap.cp437.at(static_cast<std::size_t>(r))
                           .substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
}

TEST(NewFiles, TheFifthLineTellsWhetherThereAreNewFiles) {
  // These are four lines, the third of them empty, so whatever a case appends starts on the fifth.
  const std::string heading = "Board\r\n=====\r\n\r\nNew files since 01-01-97\r\n";
  struct Case {
    std::string list;
    bool expected;
  };
  // The words are recognised in capitals or small letters, after leading blanks and with colour
  // sequences between them. A list that stops before its fifth line counts as having no new files.
  const Case cases[] = {
      {heading + "FOO.ZIP   1234  A file\r\n", true},
      {heading + "\x1b[1;31mNO NEW \x1b[0mFILES since your last call\r\n", false},
      {heading + "   no new files\r\n", false},
      {heading, false},  // four lines
      {"", false},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    dir.write("newfiles.bw", c.list);
    EXPECT_EQ(has_new_files(dir.file("newfiles.bw")), c.expected) << c.list;
  }
  EXPECT_FALSE(has_new_files(dir.file("missing.bw")));
}

TEST(FileRequests, RecordsAndTheirTextForm) {
  // The length 13 is given because a string made from the literal alone would end at the first
  // NUL. An encoded record holds up to twelve characters of the name and is filled up with NULs.
  EXPECT_EQ(encode_request_record("FOO.ZIP"), std::string("FOO.ZIP\0\0\0\0\0\0", 13));
  EXPECT_EQ(encode_request_record("ABCDEFGHIJKLMN"), std::string("ABCDEFGHIJKL\0", 13));
  EXPECT_EQ(decode_request_record("ABCDEFGHIJKLM"),
            "ABCDEFGHIJKL"
            "M");  // 13 bytes, no NUL
  // A marked line: the name, two blanks and the first digits of the size.
  EXPECT_EQ(file_request_name(" FOO.ZIP  12345  A fine file"), "FOO.ZIP  123");
  EXPECT_EQ(file_request_name(std::string(60, ' ').c_str()), "");

  test::TempDir dir;
  const std::string req = dir.file("MYBBS.req");
  const std::string txt = dir.file("freq.txt");
  // A missing request file gives an empty text, a missing text an empty request file.
  ASSERT_TRUE(request_file_to_text(req, txt));
  EXPECT_EQ(dir.read("freq.txt"), "");
  ASSERT_TRUE(text_to_request_file(dir.file("none.txt"), req));
  EXPECT_EQ(dir.read("MYBBS.req"), "");

  // Blanks around a name and blank lines are dropped, and a line may end in LF alone. The long
  // name is cut to its first twelve characters, A-VERY-LONG-.
  dir.write("freq.txt", "  first.zip  \r\n\r\n   \r\nA-VERY-LONG-NAME.ZIP\nlast\r\n");
  ASSERT_TRUE(text_to_request_file(txt, req));
  EXPECT_EQ(dir.read("MYBBS.req"), encode_request_record("first.zip") +
                                       encode_request_record("A-VERY-LONG-") +
                                       encode_request_record("last"));
  ASSERT_TRUE(append_file_requests(req, {"more.arj"}));
  ASSERT_TRUE(request_file_to_text(req, txt));
  EXPECT_EQ(dir.read("freq.txt"), "first.zip\r\nA-VERY-LONG-\r\nlast\r\nmore.arj\r\n");
  // A request file that cannot be written, here because its directory does not exist, is reported
  // as false.
  EXPECT_FALSE(append_file_requests(dir.file("no/such/dir.req"), {"x"}));
}

// A list of a five-line heading and three files.
const char kList[] =
    "\x1b[1;33mNew files on The Board\x1b[0m\r\n"
    "\r\n"
    "Name      Size  Description\r\n"
    "--------------------------\r\n"
    "Since 01-01-97\r\n"
    " FOOBAR.ZIP  12345  The foo\r\n"
    " \x1b[32mBAZ.ARJ\x1b[0m   999  The baz\r\n"
    " LAST.LZH     10  The last\r\n";

// GoogleTest makes a new object for each test, so changes to options_ or to the directory do not
// reach the next one.
class NewFilesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("newfiles.bw", kList);
    options_.list_path = dir_.file("newfiles.bw");
    options_.request_file = dir_.file("MYBBS.req");
    options_.max_requests = 10;
    options_.system_name = "The Board System Name That Is Long";
    options_.sysop_name = "Sam Sysop";
  }
  test::TempDir dir_;
  NewFilesOptions options_;
};

// Space leaves the bar where it is, so two Downs lead from FOOBAR to LAST. One Up reaches BAZ, and
// two more pass FOOBAR and stop on the heading line "Since 01-01-97". Esc then asks about the
// marked lines, and y saves them.
TEST_F(NewFilesWindowTest, MarkedLinesAreSavedAsRequests) {
  start_scripted_screen(
      "<snap start><Space><snap marked><Down><Down><Space><Up><Space><Space>"
      "<Up><Up><Space><Esc><snap ask>y");
  EXPECT_EQ(show_new_files(options_), NewFilesEnd::kRequested);
  const ScreenSnapshot* start = find_snapshot("start");
  ASSERT_NE(start, nullptr);
  // The window's text starts at row 3, column 2; the bar is on the first file, the sixth line.
  EXPECT_EQ(at(*start, 3, 2, 24), " New files on The Board ");
  EXPECT_EQ(at(*start, 8, 2, 13), "  FOOBAR.ZIP ");
  EXPECT_EQ(start->attr(8, 5), ui_colors.list_bar);
  // The colour sequences around BAZ.ARJ in the list take up no columns.
  EXPECT_EQ(at(*start, 9, 2, 10), "  BAZ.ARJ ");
  EXPECT_TRUE(start->contains("Space-Freq"));
  const ScreenSnapshot* marked = find_snapshot("marked");
  // The mark goes into the blank column before the text, so the file name does not move.
  EXPECT_EQ(at(*marked, 8, 2, 3), "√ F");
  EXPECT_TRUE(find_snapshot("ask")->contains("Some lines have been marked for file request"));
  // FOOBAR marked, LAST marked, BAZ marked and unmarked, then the heading line above FOOBAR:
  // saved from the first line to the last.
  EXPECT_EQ(dir_.read("MYBBS.req"), encode_request_record("Since 01-01-") +
                                        encode_request_record("FOOBAR.ZIP  ") +
                                        encode_request_record("LAST.LZH    "));
  // The screen is put back.
  EXPECT_EQ(screen_row_text(8).substr(0, 20), std::string(20, ' '));
}

TEST_F(NewFilesWindowTest, MarkedRowsAreHighlightedAndNoIsNotSaved) {
  // Down moves the bar to row 9, so row 8 can show the colours of a marked line instead of the
  // bar's.
  start_scripted_screen("<Space><Down><snap shown><Esc>n");
  EXPECT_EQ(show_new_files(options_), NewFilesEnd::kClosed);
  const ScreenSnapshot* shown = find_snapshot("shown");
  EXPECT_EQ(shown->attr(8, 4), fg_with_bg(ui_colors.flag_fg_third, ui_colors.list_text));
  EXPECT_EQ(shown->attr(10, 4), ui_colors.list_text);
  EXPECT_EQ(dir_.read("MYBBS.req"), "");
}

TEST_F(NewFilesWindowTest, NoLimitNoOfferAndNoList) {
  options_.max_requests = 0;
  // The first Esc closes the message about the limit, the second the window. Nothing was marked,
  // so no question about saving comes in between.
  start_scripted_screen("<Space><snap limit><Esc><Esc>");
  EXPECT_EQ(show_new_files(options_), NewFilesEnd::kClosed);
  // The system name is cut to 19 characters in this message.
  EXPECT_TRUE(find_snapshot("limit")->contains("The Freq limit in The Board System Na has"));
  EXPECT_TRUE(find_snapshot("limit")->contains("Ask your sysop Sam Sysop first"));

  options_.max_requests = 10;
  options_.requests_offered = false;  // a QWK packet
  start_scripted_screen("<Space><snap qwk><Esc>");
  EXPECT_EQ(show_new_files(options_), NewFilesEnd::kClosed);
  EXPECT_EQ(at(*find_snapshot("qwk"), 8, 2, 2), "  ");
  EXPECT_TRUE(find_snapshot("qwk")->contains("S - Search"));
  EXPECT_FALSE(find_snapshot("qwk")->contains("Freq"));

  options_.list_path = dir_.file("none.bw");
  start_scripted_screen("<snap none><Esc>");
  EXPECT_EQ(show_new_files(options_), NewFilesEnd::kNoList);
  EXPECT_TRUE(find_snapshot("none")->contains("no new files list in this packet"));
}

// Both names lose their trailing blanks. The limit of 5 in the header does not make a QWK packet
// offer requests.
TEST(NewFilesOptions, ComeFromTheHeaderAndTheKind) {
  InfHeader header;
  header.max_file_requests = 5;
  std::strcpy(header.system_name, "My Board   ");
  std::strcpy(header.sysop_name, "Sam   ");
  NewFilesOptions o = new_files_options(header, kPacketBluewave, "l", "r");
  EXPECT_TRUE(o.requests_offered);
  EXPECT_EQ(o.max_requests, 5);
  EXPECT_EQ(o.system_name, "My Board");
  EXPECT_EQ(o.sysop_name, "Sam");
  EXPECT_FALSE(new_files_options(header, kPacketQwk, "l", "r").requests_offered);
}

TEST(Bulletin, AnsiArtIsRenderedAndPlainTextViewed) {
  test::TempDir dir;
  dir.write("blt.ans", "line one\r\n\x1b[1;44mART\x1b[0m\r\n");
  dir.write("blt.txt", "Just text\r\nno escapes\r\n");
  std::string late;
  for (int i = 0; i < 20; ++i) late += "plain\r\n";
  late += "\x1b[31mlate\r\n";
  dir.write("late.ans", late);
  dir.write("wide.ans", std::string(40, ' ') + "\x1b[31mfar right\r\n");
  EXPECT_TRUE(is_ansi_file(dir.file("blt.ans")));
  EXPECT_FALSE(is_ansi_file(dir.file("blt.txt")));
  EXPECT_FALSE(is_ansi_file(dir.file("late.ans")));  // ESC only on the 21st line
  EXPECT_FALSE(is_ansi_file(dir.file("wide.ans")));  // ESC past the 40th character
  EXPECT_FALSE(is_ansi_file(dir.file("missing")));

  start_scripted_screen("<snap art>x<snap text><Esc>");
  // A screen full of shading shows whether the bulletin puts back what it covered.
  fill_screen(0x07, "\xB0");
  show_bulletin(dir.file("blt.ans"));
  EXPECT_EQ(cp437_to_utf8(screen_row_raw(0).substr(0, 3)), "░░░");  // put back
  show_bulletin(dir.file("blt.txt"));
  show_bulletin(dir.file("missing"));  // nothing, no key read
  EXPECT_TRUE(script_exhausted());
  const ScreenSnapshot* art = find_snapshot("art");
  EXPECT_EQ(at(*art, 1, 0, 4), "ART ");
  // Bold turns the default light grey into bright white, 0x0F, and code 44 gives a blue
  // background, 0x10; together they make 0x1F.
  EXPECT_EQ(art->attr(1, 0), 0x1F);
  EXPECT_EQ(at(*art, 24, 0, 25), "Press any key to continue");
  EXPECT_TRUE(find_snapshot("text")->contains("Viewing File"));
  EXPECT_TRUE(find_snapshot("text")->contains("Just text"));
}

TEST(Bulletin, ListShowsEachPickedFileUntilEsc) {
  test::TempDir dir;
  dir.write("blt.txt", "First bulletin\r\n");
  dir.write("news.txt", "Board news\r\n");
  // Two masks are joined by a semicolon. In the list the part of a name before the dot is padded
  // to eight columns, so blt gets five blanks.
  const std::string masks = dir.file("blt*.*") + ";" + dir.file("news.txt");
  // Enter on the first file shows it; Esc leaves the viewer, Down and Enter show the second.
  start_scripted_screen("<snap list><Enter><snap first><Esc><Down><Enter><snap second><Esc><Esc>");
  show_bulletins(masks);
  EXPECT_TRUE(script_exhausted());
  EXPECT_TRUE(find_snapshot("list")->contains("<< Bulletin/News >>"));
  EXPECT_TRUE(find_snapshot("list")->contains("blt     .txt"));
  EXPECT_TRUE(find_snapshot("list")->contains("news    .txt"));
  EXPECT_TRUE(find_snapshot("first")->contains("First bulletin"));
  EXPECT_TRUE(find_snapshot("second")->contains("Board news"));

  // When no file matches, a message takes the place of the list.
  start_scripted_screen("<snap none><Esc>");
  show_bulletins(dir.file("nothing*.*"));
  EXPECT_TRUE(find_snapshot("none")->contains("No Bulletin/news found in this packet"));
}

}  // namespace
}  // namespace kelpo
