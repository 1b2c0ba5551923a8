#include "reader/area_list_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packets/message_base.h"
#include "reader/packet_new_files.h"
#include "reader/packet_reader.h"
#include "reading_fixture.h"
#include "settings/program_files.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "tui/screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

using test::cells;
using test::GeneratedPacket;
using test::row_holding;
using test::snap;

// Screen places of the area list on 25 rows: headings on row 4, the first area on row 6, the
// rows' fields counted from column 7.
constexpr int kHeadingRow = 4, kFirstAreaRow = 6, kAreaLeft = 7;
// The message list's rows start on row 5; the viewer's header block shows "Msg#:" on row 1.
constexpr int kFirstMessageRow = 5;

// An 80-column row of the given texts at their columns.
std::string placed(const std::vector<std::pair<int, std::string>>& texts, int width) {
  std::string row(static_cast<std::size_t>(width), ' ');
  for (const auto& [col, text] : texts)
    row.replace(static_cast<std::size_t>(col), text.size(), text);
  return row;
}

std::string right(const std::string& text, int width) {
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class AreaListTest : public test::ReadingTest {
 protected:
  // Reads the packet with `script` (which must leave the reader).
  void read(GeneratedPacket& p, const std::string& script) {
    ASSERT_TRUE(p.load());
    start_scripted_screen(script);
    reader_ = std::make_unique<PacketReader>(std::move(p.base), "DEMO.MO1");
    reader_->read();
  }
  std::unique_ptr<PacketReader> reader_;
};

std::string viewer_from(const ScreenSnapshot& s) {
  return trimmed(cells(s, 2, 8, 30));
}
std::string viewer_position(const ScreenSnapshot& s) {
  return trimmed(cells(s, 1, 8, 20));
}

TEST_F(AreaListTest, RowsTitleAndHostLine) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "5"});
  read(p, "<snap mail>n<snap areas><Esc>");
  EXPECT_TRUE(snap("mail").contains("You have mail, view now(count:6)"));

  const ScreenSnapshot& s = snap("areas");
  EXPECT_EQ(cells(s, 0, 2, 7), "Host : ");
  EXPECT_EQ(s.attr(0, 2), ui_colors.header_label);
  EXPECT_EQ(trimmed(cells(s, 0, 9, 38)), "Kelpo Test BBS");
  EXPECT_EQ(s.attr(0, 9), 0x70);

  EXPECT_EQ(
      cells(s, kHeadingRow, kAreaLeft, 45),
      placed({{2, "Area #"}, {11, "Total "}, {18, "Persn'l"}, {28, "Area Description "}}, 45));
  EXPECT_EQ(s.attr(kHeadingRow, kAreaLeft + 2),
            fg_with_bg(ui_colors.flag_fg_third, ui_colors.list_text));
  EXPECT_EQ(cells(s, kHeadingRow + 1, kAreaLeft, 65), std::string(65, '\xC4'));

  MessageBase& base = reader_->base();
  for (int i = 0; i < 3; ++i) {
    const AreaInfo info = area_info_of_entry(base, base.areas()[static_cast<std::size_t>(i)]);
    EXPECT_EQ(cells(s, kFirstAreaRow + i, kAreaLeft, 65),
              placed({{2, right(std::to_string(i + 1), 6)},
                      {10, "     5"},
                      {16, "     2"},
                      {28, info.title}},
                     65))
        << "area " << i;
  }
  EXPECT_EQ(s.attr(kFirstAreaRow, kAreaLeft), ui_colors.list_bar);
  EXPECT_EQ(s.attr(kFirstAreaRow + 1, kAreaLeft), ui_colors.list_text);
  // The packet form of the status row: the open packet's name at column 65 (none here).
  EXPECT_EQ(trimmed(cells(s, 24, 0, 80)),
            " F1, Enter-Select,EI-Enter/Import,N-New Files,L-List,P/S-Search  None");
  EXPECT_EQ(cells(s, 24, 65, 4), "None");
}

TEST_F(AreaListTest, EmptyAreasAreDimmedOrLeftOut) {
  struct Case {
    bool list_empty;
    std::vector<std::string> numbers;  // as listed, from the first row
  };
  for (const Case& c : {Case{true, {"1", "2", "3"}}, Case{false, {"1", "3"}}}) {
    GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "4", "--personal", "0"});
    p.set_area_total(1, 0);
    config().List_Empty_Area = c.list_empty;
    read(p, "<snap areas><Esc>");
    const ScreenSnapshot& s = snap("areas");
    for (std::size_t i = 0; i < 4; ++i) {
      const int row = kFirstAreaRow + static_cast<int>(i);
      const std::string want = i < c.numbers.size() ? right(c.numbers[i], 6) : std::string(6, ' ');
      EXPECT_EQ(cells(s, row, kAreaLeft + 2, 6), want) << "row " << i;
    }
    if (c.list_empty) {
      EXPECT_EQ(cells(s, kFirstAreaRow + 1, kAreaLeft + 10, 6), "     0");
      EXPECT_EQ(s.attr(kFirstAreaRow + 1, kAreaLeft + 2),
                fg_with_bg(ui_colors.flag_fg_first, ui_colors.list_text));
      EXPECT_EQ(s.attr(kFirstAreaRow + 2, kAreaLeft + 2), ui_colors.list_text);
    }
  }
}

// SOUP areas are counted when first entered: until then their counts show as stars, and Enter
// opens them whatever their total.
TEST_F(AreaListTest, SoupAreasNotYetCounted) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "2", "--personal", "0"});
  p.set_area_total(0, 0);
  p.set_area_total(1, 0);
  p.set_kind(kPacketSoup);
  read(p, "<snap areas><Enter><snap opened>x<Esc>");
  const ScreenSnapshot& s = snap("areas");
  EXPECT_EQ(cells(s, kFirstAreaRow, kAreaLeft + 8, 16), "       *     *  ");
  EXPECT_EQ(s.attr(kFirstAreaRow + 1, kAreaLeft), ui_colors.list_text);  // not dimmed
  EXPECT_TRUE(
      snap("opened").contains("Mode  in SOUP packet is not supported in the current version"));
}

TEST_F(AreaListTest, PacketWithoutMessagesSaysSoAndOpensNothing) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "3"});
  p.set_area_total(0, 0);
  p.set_area_total(1, 0);
  read(p, "<snap areas><Enter><snap after><Esc>");
  for (const char* name : {"areas", "after"}) {
    const ScreenSnapshot& s = snap(name);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(trimmed(cells(s, kFirstAreaRow + i, kAreaLeft, 65)),
                "      << No message found in this packet>>")
          << name;
    EXPECT_EQ(row_holding(s, "Msg #"), -1) << name;
  }
}

TEST_F(AreaListTest, EnteringAnAreaAndPaging) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "30"});
  read(p, "n<Down><Enter><snap list><PgDn><snap page><Esc><snap back><Esc>");
  const ScreenSnapshot& list = snap("list");
  EXPECT_GE(row_holding(list, "Msg #"), 0);
  EXPECT_EQ(trimmed(cells(list, kFirstMessageRow, 4, 6)), "1");
  EXPECT_EQ(trimmed(cells(list, kFirstMessageRow, 11, 20)), p.header(30).from);
  EXPECT_EQ(trimmed(cells(list, 19, 4, 6)), "15");
  const ScreenSnapshot& page = snap("page");
  // A page keeps the last row of the one before in view.
  EXPECT_EQ(trimmed(cells(page, kFirstMessageRow, 4, 6)), "15");
  EXPECT_EQ(trimmed(cells(page, 19, 4, 6)), "29");
  // Esc closes the area: the area list again, the bar still on the second area.
  const ScreenSnapshot& back = snap("back");
  EXPECT_EQ(row_holding(back, "Msg #"), -1);
  EXPECT_EQ(back.attr(kFirstAreaRow + 1, kAreaLeft), ui_colors.list_bar);
}

TEST_F(AreaListTest, ReadingRunsOnAcrossAreas) {
  for (bool list_empty : {true, false}) {
    // Areas of 5 messages; the second one empty and skipped either way.
    GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "5", "--personal", "0"});
    p.set_area_total(1, 0);
    config().List_Empty_Area = list_empty;
    read(p,
         "<Enter><End><Enter><snap last><Right><snap next><Left><snap back><Esc>"
         "<snap list><Esc><snap areas><End><Enter><End><Enter><Right><snap end>"
         "<Home><Enter><Enter><Left><snap start><Esc>");
    EXPECT_EQ(viewer_from(snap("last")), p.header(4).from);
    EXPECT_EQ(viewer_position(snap("next")), "1 of 5");
    EXPECT_EQ(viewer_from(snap("next")), p.header(10).from);
    EXPECT_EQ(viewer_position(snap("back")), "5 of 5");
    EXPECT_EQ(viewer_from(snap("back")), p.header(4).from);
    // Esc in the viewer: the first area's list with the bar on its last message.
    const ScreenSnapshot& list = snap("list");
    EXPECT_EQ(trimmed(cells(list, kFirstMessageRow + 4, 4, 6)), "5");
    EXPECT_EQ(list.attr(kFirstMessageRow + 4, 4), ui_colors.list_bar);
    // Leaving the list: the area list with its bar on the first area.
    EXPECT_EQ(snap("areas").attr(kFirstAreaRow, kAreaLeft), ui_colors.list_bar);
    // Past the last message of the last area, and before the first of the first: the area
    // list.
    for (const char* name : {"end", "start"}) {
      EXPECT_GE(row_holding(snap(name), "Area #"), 0) << name;
      EXPECT_EQ(row_holding(snap(name), "Msg #"), -1) << name;
    }
  }
}

TEST_F(AreaListTest, PersonalMailList) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "5", "--personal", "2"});
  read(p,
       "y<snap personal><End><Enter><snap view><Right><snap stay><Esc><snap areas>p<snap "
       "again><Esc><Esc>");
  const ScreenSnapshot& s = snap("personal");
  std::vector<std::string> froms;
  for (int r = 0; r < 15; ++r) {
    const std::string to = trimmed(cells(s, kFirstMessageRow + r, 33, 20));
    if (to.empty()) break;
    EXPECT_EQ(to, "Demo User");
    froms.push_back(trimmed(cells(s, kFirstMessageRow + r, 11, 20)));
  }
  EXPECT_EQ(froms.size(), 6u);
  EXPECT_EQ(trimmed(cells(s, 0, 9, 38)), "Kelpo Test BBS");
  EXPECT_EQ(s.attr(kFirstMessageRow + 1, 11), fg_with_bg(ui_colors.flag_fg_third, 0x4F));
  EXPECT_EQ(viewer_position(snap("view")), "6 of 6");
  // Past the end of the personal list: back to that list.
  EXPECT_GE(row_holding(snap("stay"), "Msg #"), 0);
  EXPECT_EQ(row_holding(snap("areas"), "Msg #"), -1);
  // The question is asked once; P shows the list again.
  EXPECT_EQ(trimmed(cells(snap("again"), kFirstMessageRow, 33, 20)), "Demo User");
  EXPECT_TRUE(reader_->mail_question_asked());
}

TEST_F(AreaListTest, NoPersonalMail) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "3", "--personal", "0"});
  read(p, "<snap areas>P<snap sorry>x<Esc>");
  EXPECT_GE(row_holding(snap("areas"), "Area #"), 0);
  EXPECT_TRUE(snap("sorry").contains("Sorry, you have no personal messages in this packet"));
  EXPECT_FALSE(reader_->mail_question_asked());
}

TEST_F(AreaListTest, ReaderWithoutAreasCannotRead) {
  test::TempDir empty;
  PacketReader never_opened;
  PacketReader opened_on_nothing;
  EXPECT_EQ(opened_on_nothing.open(empty.path().c_str(), "DEMO.MO1"), 1);
  for (PacketReader* reader : {&never_opened, &opened_on_nothing}) {
    start_scripted_screen("<snap error>x");
    EXPECT_FALSE(reader->has_windows());
    reader->read();
    EXPECT_TRUE(snap("error").contains("Error : Empty packet obj, can't continue"));
  }
  GeneratedPacket p(kPacketBluewave, {"--areas", "3", "--messages", "2"});
  config().packet_type = kPacketBluewave;
  PacketReader reader;
  EXPECT_EQ(reader.open(p.dir.path().c_str(), "DEMO.MO1"), 1);
  EXPECT_TRUE(reader.has_windows());
  EXPECT_EQ(reader.area_count(), 3);
  EXPECT_EQ(reader.area_list()->count(), 3);
}

// A packet that lost its header file after opening: entering an area says so and the area
// list stays.
TEST_F(AreaListTest, AreaFilesThatCannotBeRead) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "2", "--personal", "0"});
  ASSERT_TRUE(p.load());
  std::filesystem::remove(p.dir.file("DEMO.FTI"));
  start_scripted_screen("<Enter><snap told>x<snap areas><Esc>");
  PacketReader reader(std::move(p.base), "DEMO.MO1");
  reader.read();
  EXPECT_TRUE(snap("told").contains("The messages of this area cannot be read from the packet"));
  EXPECT_GE(row_holding(snap("areas"), "Area #"), 0);
}

TEST_F(AreaListTest, NewFilesComeFirstOnceAndAgainWithN) {
  test::TempDir home;
  const ProgramFiles before = program_files();
  derive_program_files(home.path() + "/");
  std::filesystem::create_directories(program_files().reply_work_dir);
  GeneratedPacket p(kPacketBluewave,
                    {"--areas", "1", "--messages", "2", "--personal", "0", "--all"});
  // The list is shown before the areas the first time only; N shows it again, and a file
  // marked there goes to the reply packet's request file.
  read(p, "<snap first><Esc><snap areas>N<snap again><Space><Esc>y<Esc>");
  EXPECT_TRUE(snap("first").contains("New files since your last call"));
  EXPECT_TRUE(snap("first").contains("Space-Freq"));
  EXPECT_TRUE(snap("areas").contains("Area Description"));
  EXPECT_TRUE(snap("again").contains("New files since your last call"));
  EXPECT_TRUE(script_exhausted());
  const std::string request = test::read_file(packet_request_file(reader_->base()));
  ASSERT_EQ(request.size(), 13u);
  EXPECT_NE(request.find(".ZIP"), std::string::npos) << request;

  GeneratedPacket plain(kPacketBluewave, {"--areas", "1", "--messages", "2", "--personal", "0"});
  read(plain, "N<snap none><Esc><Esc>");
  EXPECT_TRUE(snap("none").contains("no new files list in this packet"));
  if (!before.program_dir.empty()) derive_program_files(before.program_dir, before.ini_path);
}

TEST_F(AreaListTest, SOpensTheSearchConditions) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "2", "--personal", "0"});
  read(p, "s<snap form><Esc><Esc>");
  EXPECT_TRUE(snap("form").contains("<< Search Conditions >>"));
  EXPECT_FALSE(snap("form").contains("not available yet"));
}

// A SOUP search covers one area: no question, the area list opens in its picking colour.
TEST_F(AreaListTest, SoupSearchPicksAnArea) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "2", "--messages", "2", "--personal", "0"});
  p.set_kind(kPacketSoup);
  read(p, "s<Enter><Enter><Enter>*kiwi*<Enter><snap pick><Esc><snap back><Esc>");
  EXPECT_FALSE(snap("pick").contains("Search All Areas in this packet"));
  EXPECT_EQ(snap("pick").attr(kFirstAreaRow + 1, kAreaLeft + 10), 0x3E);  // under the bar: picking
  EXPECT_TRUE(snap("back").contains("Area Description"));
}

TEST_F(AreaListTest, BulletinListOfAPacketWithoutBulletinsSaysSo) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "2", "--personal", "0"});
  read(p, "b<snap box>x<Esc>");
  EXPECT_TRUE(snap("box").contains("No Bulletin/news found in this packet"));
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

// The packet list opens a packet into the reader: the mail question, the personal list, the
// area list, an area's messages and the viewer, and back to the packet list.
TEST(ReadingEndToEnd, OpeningAPacketReadsIt) {
  test::KelpoHome home;
  const std::string down = home.file("download");
  std::filesystem::create_directories(home.file("HOST"));
  const test::Session gen =
      test::run_program_for_test(KELPO_PACKETGEN_BINARY,
                                 {"--areas", "2", "--messages", "3", "--personal", "1", "--out",
                                  down, "--host-file", home.file("HOST/DEMO.INF")},
                                 {}, home.path(), 60);
  ASSERT_EQ(gen.status, 0) << gen.err;
  // /b goes to the host list; Enter takes the host, Enter opens the packet; Esc leaves the
  // personal list, then the viewer, the message list and the area list; Esc three times
  // leaves the packet list and the visit, twice more the program.
  const test::Session run = home.run(
      "<Enter><Enter><snap mail>y<snap personal><Esc><snap areas><Enter><snap msgs><Enter>"
      "<snap view><Esc><Esc><Esc><snap back><Esc><Esc><Esc><Esc><Esc>",
      {"/b"});
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  EXPECT_TRUE(run.snap("mail").contains("You have mail, view now(count:2)"));
  // Nothing of the packet menu bar is left beside the board name.
  EXPECT_EQ(cells(run.snap("personal"), 0, 0, 58),
            "  Host : Kelpo Test BBS" + std::string(35, ' '));
  EXPECT_EQ(row_holding(run.snap("personal"), "Demo User"), kFirstMessageRow);
  EXPECT_EQ(trimmed(cells(run.snap("areas"), kFirstAreaRow, kAreaLeft, 65)),
            "       1       3     1      Private netmail");
  EXPECT_EQ(row_holding(run.snap("msgs"), "Msg #"), 3);
  EXPECT_EQ(trimmed(cells(run.snap("view"), 1, 2, 20)), "Msg#: 1 of 3");
  EXPECT_TRUE(run.snap("back").contains("DEMO    .MO1"));
}

}  // namespace
}  // namespace kelpo
