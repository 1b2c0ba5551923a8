/*
 * Drives the area list with scripted keys over generated INF files and checks the screen, the area
 * under the bar and the files written. A test first queues its keys with start_scripted_screen or
 * open_list, then runs the list with pick_area or select_for_upload, which take them; a snap entry
 * in the script keeps the screen for find_snapshot. The fixture saves and restores the global
 * config record, whose packet type decides the type column. The offline configuration file is
 * compared byte for byte with what expected_header and tag_record build, and the last test reaches
 * it through the main menu.
 */
#include "reader/area_config_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "reader/inf_fixture.h"
#include "reader/offline_config.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/command_line.h"
#include "shell/host_visit.h"
#include "shell/main_menu.h"
#include "shell/menu_sets.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/menu_bar.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// The list's rows start at this screen row; the heading is two rows above.
constexpr int kTop = 5, kLeft = 10, kBottom = 12, kRight = 68;

using Area = test::InfArea;
using test::put_bytes_at;
using test::put_le16_at;

// The header takes 1230 bytes and an area record 80. OfflineConfigurationTagsUseTheirWholeField
// relies on both sizes to find a tag's bytes, so they must change together.
std::string inf_bytes(const std::vector<Area>& areas, const std::string& packet_id = "MYBBS") {
  return test::inf_file(areas, {1230, 80, packet_id});
}

// Area number, tag, title and flag bits. In the tests below 16 shows as NetMail, 8 as Echo and
// neither as Local, and the areas with bit 1 start out selected. Many expected rows and tags
// depend on this order and these flags.
const std::vector<Area> kAreas = {
    {"1", "NETMAIL", "Fidonet netmail", 16 | 1},
    {"2", "FIDO_SYSOP", "Sysops chat", 8 | 1},
    {"3", "LOCAL", "", 0},
    {"10", "", "", 8},
    {"11", "PASCAL", "Programming in Pascal", 8},
    {"12", "CPP_TAGONLY", "Programming again", 8},
};

// Cuts out the window's 59 columns, 10 to 68, and drops trailing blanks. On a blank row
// find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string row_text(const ScreenSnapshot& snap, int row) {
  std::string text = snap.row(row).substr(kLeft, kRight - kLeft + 1);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// Finds the bar by its colour in the window's first column and returns its row counted from kTop,
// or -1 if no row has that colour.
int bar_row(const ScreenSnapshot& snap) {
  for (int r = kTop; r <= kBottom; ++r)
    if (snap.attr(r, kLeft) == ui_colors.list_bar) return r - kTop;
  return -1;
}

class AreaConfigListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The whole record is kept, not just the packet type, because the packet menu test replaces
    // all of it.
    saved_config_ = config();
    config().packet_type = kPacketBluewave;
    dir_.write("MYBBS.INF", inf_bytes(kAreas));
  }
  void TearDown() override { config() = saved_config_; }

  // A list on the given file, placed, with the screen scripted.
  void open_list(AreaConfigList& list, const std::string& script,
                 const std::string& name = "MYBBS.INF") {
    start_scripted_screen(script);
    list.place(kTop, kLeft, kBottom, kRight);
    // A failed ASSERT leaves only this helper; the calling test records the failure and still goes
    // on.
    ASSERT_EQ(list.open(dir_.file(name).c_str(), nullptr, nullptr), 1);
  }

  std::string path(const std::string& name) const { return dir_.file(name); }
  bool exists(const std::string& name) const { return fs::exists(path(name)); }

  test::TempDir dir_;
  ConfigRecord saved_config_{};
};

TEST_F(AreaConfigListTest, BrowseRowsAndHeading) {
  AreaConfigList list;
  open_list(list, "<snap list><Esc>");
  EXPECT_EQ(list.pick_area(), key::kEsc);
  const ScreenSnapshot& s = *find_snapshot("list");
  // the headings line up with the fields below them
  EXPECT_EQ(s.row(kTop - 2).substr(kLeft - 1, 38), "   Area #  Type       Area Description");
  EXPECT_EQ(s.attr(kTop - 2, kLeft + 2), 0x70);
  // 0xC4 is the horizontal line of code page 437, drawn between the headings and the first area.
  EXPECT_EQ(s.cp437[kTop - 1].substr(kLeft, 3), "\xC4\xC4\xC4");
  // The asterisk marks the two areas with flag bit 1. Area 3 has no title and shows its tag
  // instead, area 10 has neither, and the seventh row lies past the last area.
  const std::vector<std::string> rows = {
      "       1  NetMail   *Fidonet netmail",
      "       2  Echo      *Sysops chat",
      "       3  Local      LOCAL",
      "      10  Echo       Area unknown",
      "      11  Echo       Programming in Pascal",
      "      12  Echo       Programming again",
      "",
  };
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    EXPECT_EQ(row_text(s, kTop + i), rows[i]) << i;
  EXPECT_EQ(bar_row(s), 0);
  EXPECT_EQ(s.attr(kTop + 1, kLeft + 20), ui_colors.list_text);
  // the shadow falls right of and below the window, not on it
  EXPECT_EQ(s.attr(kBottom + 2, kRight + 2), 0x08);
  EXPECT_NE(s.attr(kBottom, kRight), 0x08);
  EXPECT_EQ(screen_row_text(kTop), std::string(80, ' ')) << "the list puts back what it covered";
}

TEST_F(AreaConfigListTest, TypeColumnFollowsThePacketKind) {
  struct Case {
    int kind;
    const char* first_row;
  };
  // Area 1 has the netmail flag, so its row tells the kinds apart: QWK and Internet put their own
  // name in the column, while SOUP still goes by the flag.
  const Case cases[] = {
      {kPacketQwk, "       1  QWK       *Fidonet netmail"},
      {kPacketInternet, "       1  Internet  *Fidonet netmail"},
      {kPacketSoup, "       1  NetMail   *Fidonet netmail"},
  };
  for (const Case& c : cases) {
    config().packet_type = static_cast<int16_t>(c.kind);
    AreaConfigList list;
    open_list(list, "<snap list><Esc>");
    list.pick_area();
    EXPECT_EQ(row_text(*find_snapshot("list"), kTop), c.first_row) << c.kind;
  }
}

TEST_F(AreaConfigListTest, PickReturnsTheChosenArea) {
  AreaConfigList list;
  open_list(list, "<Down><Down><Enter>");
  EXPECT_EQ(list.pick_area(), key::kEnter);
  EXPECT_EQ(std::string(list.current_record().echo_tag), "LOCAL");
  // moving to a tag, ignoring case, shows that area when the list runs again
  EXPECT_TRUE(list.move_to_tag("pascal"));
  // A tag that is not in the list gives false and leaves the bar on PASCAL, as the pick below
  // shows.
  EXPECT_FALSE(list.move_to_tag("NOSUCH"));
  // The first run used up its script, so the second one needs keys of its own.
  append_script("<snap again><Enter>");
  EXPECT_EQ(list.pick_area(), key::kEnter);
  EXPECT_EQ(std::string(list.current_record().echo_tag), "PASCAL");
  EXPECT_EQ(row_text(*find_snapshot("again"), kTop + bar_row(*find_snapshot("again"))),
            "      11  Echo       Programming in Pascal");
}

TEST_F(AreaConfigListTest, EnterInAnEmptyListChoosesNothing) {
  dir_.write("EMPTY.INF", inf_bytes({}));
  AreaConfigList list;
  open_list(list, "<Enter><Esc>", "EMPTY.INF");
  // Had Enter counted as a choice, the call would have ended there with kEnter and left the Esc
  // unread.
  EXPECT_EQ(list.pick_area(), key::kEsc);
  // With no areas the current record still reads as a blank one, its tag starting with NUL.
  EXPECT_EQ(list.current_record().echo_tag[0], 0);
}

TEST_F(AreaConfigListTest, SearchFindsTitlesAndTags) {
  struct Case {
    const char* script;
    const char* tag;   // of the area under the bar afterwards
    const char* kept;  // the search text kept
  };
  // In "sprog<Enter>n<Enter>", s opens the prompt and Enter starts the search, which stops at area
  // 11, "Programming in Pascal". n goes on to area 12, "Programming again", and the last Enter
  // picks it and ends pick_area. Typed letters are kept as capitals. In the last case five Del
  // presses empty the offered text, since SYSOP has five letters.
  const Case cases[] = {
      {"sprogramming<Enter><Enter>", "PASCAL", "PROGRAMMING"},
      {"stagonly<Enter><Enter>", "CPP_TAGONLY", "TAGONLY"},  // only in the tag
      // N goes on from the area after the last hit
      {"sprog<Enter>n<Enter>", "CPP_TAGONLY", "PROG"},
      // N without a text asks for one
      {"nsysop<Enter><Enter>", "FIDO_SYSOP", "SYSOP"},
      // S searches from the bar, so the area under it is found again
      {"sprog<Enter>s<Enter><Enter>", "PASCAL", "PROG"},
      // a miss leaves the bar where it was
      {"<Down>snowhere<Enter><Esc><Enter>", "FIDO_SYSOP", "NOWHERE"},
      // Esc or an empty text clears the search text
      {"ssysop<Enter>s<Esc><Enter>", "FIDO_SYSOP", ""},
      {"ssysop<Enter>s<Del><Del><Del><Del><Del><Enter><Enter>", "FIDO_SYSOP", ""},
  };
  for (const Case& c : cases) {
    AreaConfigList list;
    open_list(list, c.script);
    EXPECT_EQ(list.pick_area(), key::kEnter) << c.script;
    EXPECT_EQ(std::string(list.current_record().echo_tag), c.tag) << c.script;
    EXPECT_EQ(std::string(list.search_text()), c.kept) << c.script;
  }
}

TEST_F(AreaConfigListTest, SearchPromptAndMiss) {
  AreaConfigList list;
  // After the miss the first Esc closes the message and the second leaves the list.
  open_list(list, "sx<snap prompt><Enter><snap miss><Esc><Esc>");
  list.pick_area();
  EXPECT_TRUE(find_snapshot("prompt")->contains("Enter String to Search : X"));
  EXPECT_TRUE(find_snapshot("miss")->contains("Requested Area not Found..."));
  // the kept text is offered again
  append_script("s<snap again><Esc><Esc>");
  // The prompt offers the kept X because the same list object runs again.
  list.pick_area();
  EXPECT_TRUE(find_snapshot("again")->contains("Enter String to Search : X"));
}

TEST_F(AreaConfigListTest, SearchScrollsToAHitOutOfView) {
  std::vector<Area> many;
  for (int i = 1; i <= 30; ++i) many.push_back({std::to_string(i), "T" + std::to_string(i), "", 8});
  // Index 24 is area 25. Screen rows 5 to 12 hold at most eight areas, so it is out of view until
  // the search scrolls to it.
  many[24].title = "Needle";
  dir_.write("MANY.INF", inf_bytes(many));
  AreaConfigList list;
  open_list(list, "sneedle<Enter><snap hit><Enter>", "MANY.INF");
  EXPECT_EQ(list.pick_area(), key::kEnter);
  EXPECT_EQ(list.current(), 24);
  const ScreenSnapshot& s = *find_snapshot("hit");
  EXPECT_EQ(row_text(s, kTop + bar_row(s)), "      25  Echo       Needle");
}

TEST_F(AreaConfigListTest, SelectModeMarksAndStatusLine) {
  AreaConfigList list;
  // Areas 1 and 2 start out selected, so the two Space presses turn both off. The n answers the
  // save question that Esc brings up after a change.
  open_list(list, "<snap before><Space><Down><Space><snap after><Esc>n");
  list.select_for_upload(path("MYBBS.pdq").c_str());
  const ScreenSnapshot& before = *find_snapshot("before");
  EXPECT_EQ(row_text(before, kTop), "       1  NetMail   +Fidonet netmail");
  EXPECT_EQ(row_text(before, kTop + 2), "       3  Local     -LOCAL");
  EXPECT_TRUE(before.row(before.rows() - 1).find("Space - Toggle") != std::string::npos);
  // Area 1 lies under the bar, so the colours are read further down: area 3 is not selected and
  // takes flag_fg_third, area 2 is selected and takes flag_fg_second.
  EXPECT_EQ(before.attr(kTop + 2, kLeft + 20), fg_with_bg(ui_colors.flag_fg_third, 0x1B));
  EXPECT_EQ(before.attr(kTop + 1, kLeft + 20), fg_with_bg(ui_colors.flag_fg_second, 0x1B));
  const ScreenSnapshot& after = *find_snapshot("after");
  EXPECT_EQ(row_text(after, kTop), "       1  NetMail   -Fidonet netmail");
  EXPECT_EQ(row_text(after, kTop + 1), "       2  Echo      -Sysops chat");
  EXPECT_EQ(list.mode(), AreaConfigList::kSelect);
  // picking goes back to browse mode, where the flags (not the selection) show
  append_script("<snap browse><Esc>");
  list.pick_area();
  EXPECT_EQ(list.mode(), AreaConfigList::kBrowse);
  EXPECT_EQ(row_text(*find_snapshot("browse"), kTop), "       1  NetMail   *Fidonet netmail");
}

TEST_F(AreaConfigListTest, MonochromeMarksAreInverse) {
  AreaConfigList list;
  // open_list starts the screen with its default settings, so this test repeats its steps to ask
  // for a monochrome one.
  start_scripted_screen("<snap mono><Esc>", 25, true);
  list.place(kTop, kLeft, kBottom, kRight);
  ASSERT_EQ(list.open(path("MYBBS.INF").c_str(), nullptr, nullptr), 1);
  list.select_for_upload(path("MYBBS.pdq").c_str());
  // Area 3 is read because it is away from the bar, whose colour would hide the mark's own.
  EXPECT_EQ(find_snapshot("mono")->attr(kTop + 2, kLeft + 20), 0x70);
}

// The 678 bytes before the tags: ten 21-byte fields from 0, ten more from 210, three 78-byte ones
// from 420, a text at 654, one byte at 675 and a 16-bit value at 676. The parts join without gaps,
// for example 420 + 3 * 78 = 654. Bytes not filled stay NUL, so the comparison covers the padding
// too.
std::string expected_header() {
  std::string h(678, '\0');
  for (int i = 0; i < 10; ++i) {
    put_bytes_at(h, i * 21, "kw" + std::to_string(i));
    put_bytes_at(h, 210 + i * 21, "flt" + std::to_string(i));
  }
  for (int i = 0; i < 3; ++i)
    put_bytes_at(h, 420 + i * 78, std::string(78, static_cast<char>('a' + i)));
  put_bytes_at(h, 654, "secret");
  h[675] = 2;
  // Stored low byte first: 05 at 676 and 01 at 677.
  put_le16_at(h, 676, 0x0105);  // the user flags with "area changes" added
  return h;
}

// A selected area takes 21 bytes in the file: up to 20 characters of tag, with NULs filling the
// rest.
std::string tag_record(const std::string& tag) {
  std::string r(21, '\0');
  put_bytes_at(r, 0, tag);
  return r;
}

TEST_F(AreaConfigListTest, SavingTheSelectionWritesTheOfflineConfiguration) {
  struct Case {
    const char* script;
    // 1 when a configuration was written, 0 when none was.
    int result;
    std::string content;  // "-" when the file is to be gone
  };
  const Case cases[] = {
      // area 3 added, area 1 taken away: the tags in area order
      {"<Down><Down><Space><Home><Space><Esc><snap ask>y", 1,
       expected_header() + tag_record("FIDO_SYSOP") + tag_record("LOCAL")},
      {"<Space><Down><Space><Esc>n", 0, "-"},
      // nothing left selected: the file ends up empty and is deleted
      {"<Space><Down><Space><Esc>y", 0, "-"},
      // Enter does not end select mode
      {"<Enter><Down><Down><Space><Esc>y", 1,
       expected_header() + tag_record("NETMAIL") + tag_record("FIDO_SYSOP") + tag_record("LOCAL")},
  };
  for (const Case& c : cases) {
    test::TempDir out;
    // An old file is there from the start, so both replacing and deleting it can be seen.
    out.write("MYBBS.pdq", "old");
    AreaConfigList list;
    open_list(list, c.script);
    EXPECT_EQ(list.select_for_upload(out.file("MYBBS.pdq").c_str()), c.result) << c.script;
    if (c.content == "-")
      EXPECT_FALSE(fs::exists(out.file("MYBBS.pdq"))) << c.script;
    else
      EXPECT_EQ(out.read("MYBBS.pdq"), c.content) << c.script;
    // the board's name, cut to 20 characters without trailing blanks, ends the question
    if (std::string(c.script).find("snap ask") != std::string::npos) {
      // Stops before the dereference below if the question did not come up; only the first case
      // takes this snapshot.
      ASSERT_NE(find_snapshot("ask"), nullptr);
      EXPECT_TRUE(find_snapshot("ask")->contains(
          "Save the areas selected for uploading to The Long Board Name (y/n)"));
    }
  }
}

TEST_F(AreaConfigListTest, LeavingWithoutTogglingAsksNothing) {
  test::TempDir out;
  out.write("MYBBS.pdq", "old");
  AreaConfigList list;
  open_list(list, "<Down><Esc>");
  // Without a toggle the old file stays as it was. After a toggle, answering n deletes it, as the
  // second case of the test above expects.
  EXPECT_EQ(list.select_for_upload(out.file("MYBBS.pdq").c_str()), 0);
  // Both keys were taken and no question waited for a third.
  EXPECT_TRUE(script_exhausted());
  EXPECT_EQ(out.read("MYBBS.pdq"), "old");
}

TEST_F(AreaConfigListTest, OfflineConfigurationFileFailures) {
  AreaInfoFile info;
  ASSERT_EQ(info.load(path("MYBBS.INF").c_str()), 1);
  // A file that cannot be created and a null path both give -1, which keeps failure apart from the
  // 0 for an empty selection.
  EXPECT_EQ(write_offline_config(path("no/such/dir/X.pdq").c_str(), info), -1);
  EXPECT_EQ(write_offline_config(nullptr, info), -1);
  // With each selection cleared there is no tag to write, so the call deletes the old file and
  // returns 0.
  for (int i = 0; i < info.count(); ++i) info.set_selection(i, 0);
  dir_.write("X.pdq", "old");
  EXPECT_EQ(write_offline_config(path("X.pdq").c_str(), info), 0);
  EXPECT_FALSE(exists("X.pdq"));
}

TEST_F(AreaConfigListTest, OfflineConfigurationTagsUseTheirWholeField) {
  // a tag of 20 characters is kept whole, and nothing after its end is carried
  std::string bytes = inf_bytes({{"1", "ABCDEFGHIJKLMNOPQRST", "x", 1}, {"2", "B", "y", 1}});
  // The second tag starts at 1230 + 80 + 6 = 1316, with B there and its NUL at 1317. The junk goes
  // to 1321, inside the field but past the end of the text, and must not reach the written record.
  bytes[1230 + 80 + 6 + 5] = 'Z';  // junk after the NUL of the second tag
  dir_.write("TAGS.INF", bytes);
  AreaInfoFile info;
  ASSERT_EQ(info.load(path("TAGS.INF").c_str()), 1);
  ASSERT_EQ(write_offline_config(path("T.pdq").c_str(), info), 1);
  EXPECT_EQ(dir_.read("T.pdq"),
            expected_header() + tag_record("ABCDEFGHIJKLMNOPQRST") + tag_record("B"));
}

TEST_F(AreaConfigListTest, OpeningKeepsTheHostInformationUpToDate) {
  using namespace std::chrono_literals;
  struct Case {
    bool host_exists, new_exists;
    // A larger number means an older file. An age counts only if the matching exists flag is set.
    int given_age, host_age, new_age;  // in minutes before now
    bool host_gets_copy, new_gets_copy;
  };
  // With ages 10, 90 and 5 the given file beats the host's, but new.inf is newer still and stays.
  // With 10, 90 and 60 it beats both, and new.inf is replaced. The host's own file is written only
  // when there was none.
  const Case cases[] = {
      {false, false, 0, 0, 0, true, false},   // a host's first packet
      {true, false, 10, 60, 0, false, true},  // newer than the host's file
      {true, false, 60, 10, 0, false, false},
      {true, true, 10, 90, 5, false, false},  // new.inf is newer still
      {true, true, 10, 90, 60, false, true},
      {true, false, 30, 30, 0, false, false},  // as old as the host's file: not newer
  };
  for (const Case& c : cases) {
    test::TempDir d;
    // One clock reading serves all three files, so equal ages give equal times; the 30 and 30 case
    // depends on it.
    const auto now = fs::file_time_type::clock::now();
    d.write("PKT.INF", inf_bytes(kAreas, "PKT"));
    fs::last_write_time(d.file("PKT.INF"), now - c.given_age * 1min);
    if (c.host_exists) {
      // This text differs from the packet's bytes, so finding them equal later means that a copy
      // was made.
      d.write("HOST.INF", "host");
      fs::last_write_time(d.file("HOST.INF"), now - c.host_age * 1min);
    }
    if (c.new_exists) {
      d.write("new.inf", "new");
      fs::last_write_time(d.file("new.inf"), now - c.new_age * 1min);
    }
    AreaConfigList list;
    // No keys are needed, because open alone does the copying.
    start_scripted_screen("");
    EXPECT_EQ(
        list.open(d.file("PKT.INF").c_str(), d.file("HOST.INF").c_str(), d.file("new.inf").c_str()),
        1);
    const std::string packet = d.read("PKT.INF");
    EXPECT_EQ(d.read("HOST.INF") == packet, c.host_gets_copy) << c.given_age << "/" << c.host_age;
    // Existence is tested first, since some cases end without a new.inf to read.
    EXPECT_EQ(fs::exists(d.file("new.inf")) && d.read("new.inf") == packet, c.new_gets_copy)
        << c.given_age << "/" << c.host_age << "/" << c.new_age;
  }
}

TEST_F(AreaConfigListTest, EmptyPacketIdTakesTheFileName) {
  struct Case {
    const char* file;
    const char* id_in_header;
    const char* id;
  };
  // An id in the header wins over the file name. Otherwise the name without its extension is cut
  // to eight characters, so LONGHOSTNAME gives LONGHOST.
  const Case cases[] = {
      {"MYBBS.INF", "", "MYBBS"},
      {"LONGHOSTNAME.INF", "", "LONGHOST"},
      {"OTHER.INF", "BBSID", "BBSID"},
  };
  for (const Case& c : cases) {
    dir_.write(c.file, inf_bytes(kAreas, c.id_in_header));
    AreaConfigList list;
    start_scripted_screen("");
    ASSERT_EQ(list.open(path(c.file).c_str(), nullptr, nullptr), 1);
    EXPECT_STREQ(list.header().packet_id, c.id) << c.file;
  }
  AreaConfigList list;
  // A missing file gives 0 and leaves a list that can still be asked for its count.
  EXPECT_EQ(list.open(path("MISSING.INF").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(list.count(), 0);
}

TEST_F(AreaConfigListTest, OfflineConfigurationPath) {
  derive_program_files(dir_.path() + "/");
  // The packet id names the file; the second argument is used only when the id is empty.
  EXPECT_EQ(offline_config_path("BBSID", "host"), program_files().reply_work_dir + "/BBSID.pdq");
  EXPECT_EQ(offline_config_path("", "host"), program_files().reply_work_dir + "/host.pdq");
}

TEST_F(AreaConfigListTest, OfflineConfigurationIsForBluewaveHostsOnly) {
  struct Case {
    int kind;
    const char* message;
  };
  // No packet is open in any of these cases, yet only Bluewave is told to open one: the packet
  // kind is checked first.
  const Case cases[] = {
      {kPacketQwk, "Sorry, no offline configuration option available for QWK"},
      {kPacketInternet, "This option is not available in Internet"},
      {kPacketSoup, "This option is not available in Internet"},
      // outside a host visit there is no packet
      {kPacketBluewave, "Please open a mail packet first..."},
  };
  for (const Case& c : cases) {
    config().packet_type = static_cast<int16_t>(c.kind);
    start_scripted_screen("<snap msg><Esc>");
    offline_configuration();
    EXPECT_TRUE(find_snapshot("msg")->contains(c.message)) << c.kind;
    // The single Esc was enough to close the message and return.
    EXPECT_TRUE(script_exhausted());
  }
}

// The packet set's Options, Offline Configuration, on a Bluewave host: the host's areas are
// listed and the selection is saved in the reply work directory under the packet id.
TEST_F(AreaConfigListTest, OfflineConfigurationFromThePacketMenu) {
  test::TempDir home;
  // The current directory belongs to the whole process, so it is put back for the tests that
  // follow.
  const fs::path saved_cwd = fs::current_path();
  derive_program_files(home.path() + "/");
  for (const char* d : {"download", "upload", "folders", "HOST", "works/reply"})
    fs::create_directories(home.file(d));
  home.write("HOST/MYBBS.INF", inf_bytes(kAreas, "MYBBS"));
  // This replaces the packet type set in SetUp as well; TearDown brings back the record saved
  // before either change.
  config() = default_config_record();
  u4ncpy(config().down_load, home.file("download").c_str(), 70);
  u4ncpy(config().up_load, home.file("upload").c_str(), 70);
  u4ncpy(config().folder_dir, home.file("folders").c_str(), 70);
  load_formats();
  auto_open = false;
  set_menu_request(kMenuRequestNone);
  // The keys pass through the menus, the area list and the save question in one run, so a change
  // in the order of the menu entries would send the later keys to the wrong place.
  start_scripted_screen(
      "<Down><Enter><Enter>"            // Open Host, MYBBS
      "<Right><Right><Enter>"           // Options, Offline Configuration
      "<Down><Down><Space><snap list>"  // add LOCAL
      "<Esc>y<Esc><Esc><snap end><Enter><Esc><Esc>");
  build_menu_sets();
  install_menu_key_hook();
  run_main_menu();
  // Takes out the menu's key hook, which would otherwise stay installed for later tests.
  install_key_hook({});
  close_host_area_list();
  free_formats();
  fs::current_path(saved_cwd);
  EXPECT_TRUE(script_exhausted());
  const ScreenSnapshot* list = find_snapshot("list");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->contains("+Fidonet netmail")) << list->text();
  EXPECT_TRUE(list->contains("+LOCAL"));
  // No archiver is set: the file stays in the reply directory for the next try.
  ASSERT_NE(find_snapshot("end"), nullptr);
  EXPECT_TRUE(find_snapshot("end")->contains("Compress command for ZIP not yet defined"))
      << find_snapshot("end")->text();
  // Areas 1 and 2 were selected from the start and the script added area 3, so three tag records
  // follow the header.
  EXPECT_EQ(home.read("works/reply/MYBBS.pdq"), expected_header() + tag_record("NETMAIL") +
                                                    tag_record("FIDO_SYSOP") + tag_record("LOCAL"));
}

}  // namespace
}  // namespace kelpo
