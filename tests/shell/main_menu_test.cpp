// The main menu and the host visit through the scripted screen: the menu sets, their keys,
// the start with options, the settings around a visit and the small commands.

#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/command_line.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/menu_sets.h"
#include "shell/startup.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/menu_bar.h"
#include "tui/qbfbrse.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// A program home with its three directories, the default settings and one valid Bluewave
// host, MYBBS.
class MainMenuTest : public ::testing::Test {
 protected:
  // The settings, the formats, auto_open and the menu request are globals shared by the tests, so
  // each is put into a known state here. The directories have to exist, because a visit is refused
  // when the upload or folder directory is missing.
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    derive_program_files(home_.path() + "/");
    for (const char* d : {"download", "upload", "folders", "HOST"})
      fs::create_directories(home_.file(d));
    home_.write("HOST/MYBBS.INF", std::string(1230, '\0'));
    config() = default_config_record();
    set_dir(config().down_load, "download");
    set_dir(config().up_load, "upload");
    set_dir(config().folder_dir, "folders");
    // The true command exits with success at once, so starting this editor would neither wait for
    // the user nor change a file.
    u4ncpy(config().editor, "true", sizeof config().editor);
    load_formats();
    auto_open = false;
    set_menu_request(kMenuRequestNone);
  }
  // The hook set in start() may be a lambda that captures this fixture, so it is removed before
  // the fixture goes. The old directory becomes current again before home_ is destroyed.
  void TearDown() override {
    install_key_hook({});
    free_formats();
    auto_open = false;
    fs::current_path(saved_cwd_);
  }

  void set_dir(char* field, const char* name) { u4ncpy(field, home_.file(name).c_str(), 70); }

  // The screen on a script, with the menus built and the program's key hook.
  void start(const std::string& script) {
    start_scripted_screen(script);
    build_menu_sets();
    install_menu_key_hook();
    // The lambda stands in for menu_key_hook, so it passes on every key but Z; without that call
    // L, F1 and Del would lose their meaning in these scripts.
    if (on_z_) {
      install_key_hook([this](KeyCode* key, const Menu& menu) {
        if (*key == 'Z') {
          // Runs inside the menu loop, at the point the script has reached, which lets a test read
          // or change the globals in the middle of a visit. Key 0 then leaves the menu nothing to
          // act on.
          on_z_();
          *key = 0;
          return;
        }
        menu_key_hook(key, menu);
      });
    }
  }

  // Z, which the menus ignore, calls `on_key` in the scripts that follow.
  void watch_z(std::function<void()> on_key) { on_z_ = std::move(on_key); }

  test::TempDir home_;
  fs::path saved_cwd_;
  // Empty unless watch_z() was called. That call has to come before start(), which is where it is
  // tested.
  std::function<void()> on_z_;
};

// n cells of a snapshot's row from `col`, as UTF-8.
std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  // One CP437 byte is one screen cell, so the cut is made before the conversion. In UTF-8 a box
  // character takes three bytes, and columns would no longer match offsets.
  return cp437_to_utf8(s.cp437.at(row).substr(col, n));
}

// A missing snapshot fails the test but does not end it: the caller gets a reference to an empty
// one, static so that it outlives the call.
const ScreenSnapshot& snap(const char* name) {
  const ScreenSnapshot* s = find_snapshot(name);
  static const ScreenSnapshot none;
  EXPECT_NE(s, nullptr) << "no snapshot " << name;
  return s ? *s : none;
}

TEST_F(MainMenuTest, FirstScreenOpensFiles) {
  // The menu starts with the Files pull-down open, so it takes two Escs to leave: one closes the
  // pull-down, the next ends the bar.
  start("<snap first><Esc><Esc>");
  run_main_menu();
  const ScreenSnapshot& s = snap("first");
  EXPECT_EQ(cells(s, 0, 2, 7), " Files ");
  EXPECT_EQ(cells(s, 0, 11, 6), " Edit ");
  EXPECT_EQ(cells(s, 0, 22, 9), " Options ");
  EXPECT_EQ(cells(s, 0, 34, 6), " Help ");
  EXPECT_EQ(cells(s, 0, 58, 22), "Kelpo Mail Ver.1.20b  ");
  // Attributes hold the background in the high four bits and the foreground in the low four: 0x70
  // is black on light grey.
  EXPECT_EQ(s.attr(0, 70), 0x70);
  // The Files pull-down with its kind item, its groups and separators.
  struct Row {
    int row;
    std::string text;
  };
  const Row rows[] = {{2, " Type (BW)"}, {3, "├──────"}, {4, " Open Host"},
                      {5, " New  Host"}, {6, "├──────"}, {7, " Dial "},
                      {8, "├──────"},    {9, " Shell "}, {10, " Quit "}};
  for (const Row& r : rows) {
    // A separator begins on the frame itself, at column 2, while item texts begin one column
    // further in. The width is counted in CP437: "├──────" is 7 cells but 21 bytes in UTF-8.
    const int col = r.text.rfind("├", 0) == 0 ? 2 : 3;
    EXPECT_EQ(cells(s, r.row, col, static_cast<int>(utf8_to_cp437(r.text).size())), r.text)
        << "row " << r.row;
  }
  EXPECT_EQ(s.attr(2, 3), 0x1B);   // the current item of the main set
  EXPECT_EQ(s.attr(2, 10), 0x14);  // the kind, hot: red on the bar's blue
  // The curtain and the status bar.
  EXPECT_EQ(cells(s, 12, 60, 1), "░");
  EXPECT_EQ(s.attr(12, 60), 3);
  const std::string status = cells(s, 24, 0, 80);
  // rfind with position 0 can match at the start alone, so this asks whether the row begins with
  // the text; what follows it is checked separately.
  EXPECT_EQ(status.rfind(" F1 - Help, Enter - Select, ─►,◄─,↑,↓ - Move, Esc - Quit ", 0), 0u)
      << status;
  EXPECT_EQ(cells(s, 24, 67, 12), " Kelpo-Mail ");
  EXPECT_EQ(s.attr(24, 67), 112);
}

TEST_F(MainMenuTest, EscOnTheMainBarEndsAtOnceAndF10OnlyClosesThePulldown) {
  // F10 closes Files and leaves the bar active, Right moves to Edit and Enter opens it. The first
  // Esc closes Edit, the second ends the loop.
  start("<F10><snap bar><Right><Enter><snap edit><Esc><Esc>");
  run_main_menu();
  EXPECT_TRUE(script_exhausted());
  EXPECT_FALSE(quit_requested());  // Esc is no Quit request: the loop just ends
  EXPECT_NE(cells(snap("bar"), 2, 3, 6), " Type ");
  EXPECT_EQ(cells(snap("edit"), 2, 12, 15), " Configuration ");
}

TEST_F(MainMenuTest, LeftAndRightWrapBetweenThePulldowns) {
  // Files is the first menu and Help the last, so Left from the start has to wrap to Help, and
  // Right from there back to Files.
  start("<Left><snap help><Right><snap files><Esc><Esc>");
  run_main_menu();
  EXPECT_EQ(cells(snap("help"), 2, 34, 8), " Read Me");
  EXPECT_EQ(cells(snap("help"), 7, 34, 12), " What's New ");
  EXPECT_EQ(cells(snap("files"), 4, 3, 10), " Open Host");
}

TEST_F(MainMenuTest, PulldownReopensOnTheItemLastChosen) {
  // Manual is missing from the home: its message waits for a key, then Help opens again.
  start("<Left><Down><Enter><snap missing><Enter><snap again><Right><Left><snap back><Esc><Esc>");
  run_main_menu();
  EXPECT_TRUE(snap("missing").contains("kelpo.doc not found..."));
  for (const char* name : {"again", "back"}) {
    // 0x1B marks the selected item. Row 3 is Manual and row 2 is Read Me, so the bar must sit on
    // the second item both after the message and after the trip to Files.
    EXPECT_EQ(snap(name).attr(3, 35), 0x1B) << name;
    EXPECT_NE(snap(name).attr(2, 35), 0x1B) << name;
  }
}

TEST_F(MainMenuTest, TypeChoosesTheKindAndTheItemFollows) {
  // The first Enter falls on the Type item and opens the list with the bar on Bluewave, at row 6.
  // Two Downs reach Internet at row 8, one above SOUP.
  start("<Enter><snap kinds><Down><Down><Enter><snap after><Esc><Esc>");
  run_main_menu();
  const ScreenSnapshot& kinds = snap("kinds");
  EXPECT_EQ(cells(kinds, 6, 19, 35), " Bluewave - BBS, Fidonet, RIME     ");
  EXPECT_EQ(cells(kinds, 9, 19, 35), " SOUP     - Usenet, News           ");
  EXPECT_EQ(kinds.attr(6, 19), 0x70);  // the current kind under the bar
  EXPECT_EQ(config().packet_type, kPacketInternet);
  EXPECT_EQ(cells(snap("after"), 2, 3, 11), " Type (Int)");
}

TEST_F(MainMenuTest, KeyHookLAndF1AndDel) {
  // L asks for a packet; F1 on a pull-down and on the bar shows a help topic; Del is Esc.
  ASSERT_EQ(help_browser().help_open(KELPO_HELP_LIBRARY), 1);
  start("l<snap reply><Enter><F1><snap help><Enter><Del><Del>");
  run_main_menu();
  help_browser().help_close();
  EXPECT_TRUE(snap("reply").contains("Please open a mail packet first..."));
  EXPECT_EQ(cells(snap("help"), 3, 3, 6), "Files ");  // the topic of the Files pull-down
  EXPECT_TRUE(script_exhausted());

  struct Topic {
    const char* context;
    bool bar;
    int item;
    const char* name;
  };
  // The bar has one topic for each context, whatever the item: item 3 still gives Helpmenu.hor. A
  // pull-down numbers its items from 1 in three digits, so item 2 gives Helpmenu.003.
  const Topic topics[] = {{"main", true, 0, "Helpmain.hor"},
                          {"menu", true, 3, "Helpmenu.hor"},
                          {"main", false, 0, "Helpmain.001"},
                          {"menu", false, 2, "Helpmenu.003"}};
  for (const Topic& t : topics) EXPECT_EQ(menu_help_topic(t.context, t.bar, t.item), t.name);
}

TEST_F(MainMenuTest, DelIsAKeyOfItsOwnWhenTheSettingIsOff) {
  config().Use_Del_As_Esc = 0;
  // With the setting on, these two Dels would already have ended the menu, as in the test above.
  // Here the Files pull-down must still be open, and two Escs are needed to leave.
  start("<Del><Del><snap still><Esc><Esc>");
  run_main_menu();
  EXPECT_EQ(cells(snap("still"), 2, 3, 6), " Type ");
}

TEST_F(MainMenuTest, HostVisitEndsWithEscF10AndMain) {
  // Open Host, Enter on MYBBS; each visit ends a different way and the main set returns.
  // Files reopens on Open Host after the first visit.
  start(
      "<Down><Enter><Enter><snap packet><Esc><Esc>"    // Esc on the packet bar
      "<snap main1><Enter><Enter><F10>"                // F10 in a pull-down
      "<snap main2><Enter><Enter><Left><Down><Enter>"  // Exit, Main
      "<snap main3><Esc><Esc>");
  run_main_menu();
  const ScreenSnapshot& packet = snap("packet");
  EXPECT_EQ(cells(packet, 0, 9, 8), " MailBox");
  EXPECT_EQ(cells(packet, 2, 2, 14), " Open  Packet ");
  EXPECT_TRUE(packet.contains("F10 - Main (BW)"));
  for (const char* name : {"main1", "main2", "main3"}) {
    EXPECT_EQ(cells(snap(name), 0, 11, 6), " Edit ") << name;
    EXPECT_EQ(cells(snap(name), 4, 3, 10), " Open Host") << name;
  }
  EXPECT_FALSE(in_host_visit());
  EXPECT_TRUE(script_exhausted());
}

TEST_F(MainMenuTest, QuitInThePacketSetEndsTheProgram) {
  // Left wraps from MailBox to the Exit menu, where Quit is the first item and Main the second.
  // The script ends with that Enter, so any further wait for a key in the main menu would show.
  start("<Down><Enter><Enter><Left><Enter>");
  run_main_menu();
  EXPECT_TRUE(quit_requested());
  EXPECT_TRUE(script_exhausted());
}

TEST_F(MainMenuTest, StartWithOptionsOpensHostAndPacketOnce) {
  // Stands for a start with options. The host list comes up without a key, and the flag has to be
  // cleared after one use, or the main menu would enter a host again when the visit ends.
  auto_open = true;
  start("<snap hosts><Enter><snap opened><Enter><Esc><Esc><snap main><Esc><Esc>");
  run_main_menu();
  EXPECT_TRUE(snap("hosts").contains("MYBBS"));
  // Open Packet ran at once: its pull-down never waited for a key.
  EXPECT_FALSE(snap("opened").contains(" Open  Packet ")) << snap("opened").text();
  EXPECT_EQ(cells(snap("main"), 4, 3, 10), " Open Host");
  EXPECT_FALSE(auto_open);
  EXPECT_TRUE(script_exhausted());
}

TEST_F(MainMenuTest, EmptyHostListGoesToNewHost) {
  fs::remove(home_.file("HOST/MYBBS.INF"));
  // With no host left, Open Host leads to the question for a new ID. One Esc leaves the question,
  // the other two close the pull-down and the bar.
  start("<Down><Enter><snap ask><Esc><Esc><Esc>");
  run_main_menu();
  EXPECT_TRUE(snap("ask").contains("Enter new bbs ID :"));
}

TEST_F(MainMenuTest, VisitUsesHostValuesAndPutsEverySettingBack) {
  // The section is spelt in small letters while the host is MYBBS, so the match must ignore case.
  home_.write("format.ini",
              "[H-mybbs]\r\nUp_load=/host/up\r\nDown_Load=/host/down\r\nEditor=host-editor\r\n"
              "[BLUEWAVE]\r\nEditor=kind-editor\r\nSignoff=Bye\r\n");
  // SetUp loaded the formats before format.ini was written, so they are loaded again.
  load_formats();
  const ConfigRecord before = config();
  ConfigRecord during{};
  bool visiting = false;
  // Z arrives during the visit. The hook first copies the settings as the visit sees them, then
  // changes two of them, so that the checks after the menu can tell whether such changes are
  // undone.
  watch_z([&] {
    during = config();
    visiting = in_host_visit();
    u4ncpy(config().editor, "changed-in-visit", sizeof config().editor);
    config().swap_on_shell = 1;
  });
  // Four Escs follow: two for the pull-down and bar of the packet set, two for those of the main
  // set.
  start("<Down><Enter><Enter>Z<Esc><Esc><Esc><Esc>");
  run_main_menu();
  // Shows that the hook ran during a visit. Otherwise `during` would still be all zeros and the
  // checks below would say nothing.
  ASSERT_TRUE(visiting);
  // Crosswise: the host's Up_load is where packets are looked for, and its Down_Load where
  // replies go.
  EXPECT_STREQ(during.down_load, "/host/up");
  EXPECT_STREQ(during.up_load, "/host/down");
  // The Editor line of the host section does not reach the settings; a visit offers it through
  // host_values() instead, as the next test shows.
  EXPECT_STREQ(during.editor, before.editor);
  EXPECT_EQ(during.List_Empty_Area, 0);
  EXPECT_STREQ(during.host_id, "MYBBS");

  EXPECT_STREQ(config().down_load, before.down_load);
  EXPECT_STREQ(config().up_load, before.up_load);
  // The hook's "changed-in-visit" and its swap_on_shell are gone: the end of a visit brings back
  // the settings from before it, edits included.
  EXPECT_STREQ(config().editor, before.editor);
  EXPECT_EQ(config().swap_on_shell, before.swap_on_shell);
  EXPECT_EQ(config().List_Empty_Area, 1);
}

TEST_F(MainMenuTest, HostValuesOfAVisit) {
  home_.write("format.ini",
              "[H-MYBBS]\r\nEditor=host-editor\r\nSignoff=\r\n"
              "[BLUEWAVE]\r\nEditor=kind-editor\r\nSignoff=Bye\r\n");
  load_formats();
  ReplyTemplate values;
  bool use_re = false;
  watch_z([&] {
    values = host_values();
    use_re = host_use_re();
  });
  config().is_re_4_reply = 0;
  start("<Down><Enter><Enter>Z<Esc><Esc><Esc><Esc>");
  run_main_menu();
  // The host's section goes before the kind's, so its editor wins over kind-editor. An empty value
  // counts as not given: "Signoff=" falls through to the "Bye" of [BLUEWAVE].
  EXPECT_STREQ(values[kTemplateEditor], "host-editor");
  EXPECT_STREQ(values[kTemplateSignoff], "Bye");
  EXPECT_FALSE(use_re);
}

TEST_F(MainMenuTest, MissingDirectoriesKeepTheUserInTheMainMenu) {
  // Two directories are bad at once, to see that both are reported, each with its own message and
  // key, before the visit is refused.
  u4ncpy(config().up_load, "/nonexistent/up", 70);
  u4ncpy(config().folder_dir, "/nonexistent/folders", 70);
  // run_host() is called directly here, without the host list that would otherwise choose the
  // host.
  u4ncpy(config().host_id, "MYBBS", 70);
  // Copied after the bad paths were set, so the last check expects the bad upload path to be still
  // there.
  const ConfigRecord before = config();
  start("<snap m1><Enter><snap m2><Enter>");
  EXPECT_EQ(run_host(), HostVisitEnd::kNotEntered);
  EXPECT_TRUE(snap("m1").contains("Upload Directory does not exist : /nonexistent/up"));
  EXPECT_TRUE(snap("m2").contains("Folder Directory does not exist : /nonexistent/folders"));
  EXPECT_TRUE(script_exhausted());
  EXPECT_FALSE(in_host_visit());
  EXPECT_STREQ(config().up_load, before.up_load);
}

TEST_F(MainMenuTest, InformationFileMakesTheReplyPacketAndTheTearLine) {
  // Version byte 2: replies of this Bluewave host get the tear line while it is visited.
  std::string header(1230, '\0');
  header[0] = 2;
  std::string creator = "mkdoor 1.0";
  // The creator's name lies at offset 66. Replacing as many bytes as are written keeps the header
  // at its 1230 bytes.
  header.replace(66, creator.size(), creator);
  home_.write("HOST/MYBBS.INF", header);
  bool reply = false, other = false, tear = false, areas = false;
  watch_z([&] {
    areas = host_area_list_current();
    reply = have_reply_packet();
    other = host_made_by_other_door();
    tear = config().add_tear_line != 0;
  });
  // After Z, Right and Enter take the first item of the next menu. No packet was opened, but the
  // reply packet made from the information file is enough to avoid the refusal.
  start("<Down><Enter><Enter>Z<Right><Enter><snap new><Enter><Esc><Esc><Esc><Esc>");
  run_main_menu();
  EXPECT_TRUE(areas);
  EXPECT_FALSE(host_area_list_current());
  EXPECT_TRUE(reply);
  EXPECT_TRUE(other);
  EXPECT_TRUE(tear);
  EXPECT_FALSE(snap("new").contains("Please open a mail packet first..."));
  // The tear line belongs to the visit: it was on when Z was pressed and is off again in the main
  // menu.
  EXPECT_EQ(config().add_tear_line, 0);
}

TEST_F(MainMenuTest, NewInformationFileReplacesTheHostsAtTheEnd) {
  home_.write("works/new.inf", "newer areas");
  // The call in SetUp came before works/new.inf existed, so the names are derived once more.
  derive_program_files(home_.path() + "/");
  start("<Down><Enter><Enter><Esc><Esc><Esc><Esc>");
  run_main_menu();
  // The text has moved, not been copied: it is now the host's file, and new.inf is gone from
  // works.
  EXPECT_EQ(home_.read("HOST/MYBBS.INF"), "newer areas");
  EXPECT_FALSE(fs::exists(home_.file("works/new.inf")));
}

TEST_F(MainMenuTest, StatusTextsLeaveRoomForTheProgramsName) {
  struct Case {
    const char* text;
    bool with_packet;
    const char* at_65;  // what the last row shows from column 65
  };
  // The name takes columns 67 to 78, so the 14 cells from 65 show it after two more blanks. The
  // packet set's text runs on to column 71 and the name is left out. With a packet shown, "None"
  // stands there instead.
  const Case cases[] = {
      {main_status_text(), false, "   Kelpo-Mail "},
      {host_list_status_text(), false, "   Kelpo-Mail "},
      {folder_status_text(), false, "   Kelpo-Mail "},
      {packet_status_text(), false, "in (BW)       "},  // too long for the name
      {" ~Enter~ - View", true, "None          "},
  };
  for (const Case& c : cases) {
    // A fresh screen for each text, so that nothing of the previous row can be left over.
    start("");
    draw_frame();
    show_status(c.text, c.with_packet);
    EXPECT_EQ(cp437_to_utf8(screen_row_raw(24).substr(65, 14)), c.at_65) << c.text;
  }
  // Hot letters are red on the status colour; the mono display has no curtain colour.
  EXPECT_EQ(screen_attr(24, 1), 0x74);
  EXPECT_EQ(screen_attr(24, 7), 0x70);
  // On a mono display of 30 rows the status bar has to move from row 24 to row 29, and the curtain
  // is 0x07 where colour has 3.
  start_scripted_screen("", 30, true);
  draw_frame(true);
  EXPECT_EQ(screen_attr(12, 40), 0x07);
  EXPECT_EQ(cp437_to_utf8(screen_row_raw(0).substr(9, 8)), " MailBox");
  EXPECT_EQ(cp437_to_utf8(screen_row_raw(29).substr(67, 12)), " Kelpo-Mail ");
}

TEST(HostFolders, NamesFromTheKindsSettingOrTheHost) {
  struct Case {
    int kind;
    const char* bbs;
    const char* internet;
    const char* host;
    const char* name;
  };
  // Bluewave and QWK use folder_bbs, Internet and SOUP folder_internet. An empty name or "default"
  // in any case shown means the host's ID, cut to 8 characters: LONGERHOSTID gives LONGERHO.
  const Case cases[] = {
      {kPacketBluewave, "", "mail", "MYBBS", "MYBBS"},
      {kPacketQwk, "Default", "mail", "MYBBS", "MYBBS"},
      {kPacketQwk, "bbsmail", "mail", "MYBBS", "bbsmail"},
      {kPacketInternet, "bbsmail", "mail", "PROVIDER", "mail"},
      {kPacketSoup, "bbsmail", "DEFAULT", "LONGERHOSTID", "LONGERHO"},
  };
  for (const Case& c : cases) {
    ConfigRecord r = default_config_record();
    r.packet_type = static_cast<int16_t>(c.kind);
    u4ncpy(r.folder_bbs, c.bbs, sizeof r.folder_bbs);
    u4ncpy(r.folder_internet, c.internet, sizeof r.folder_internet);
    u4ncpy(r.host_id, c.host, sizeof r.host_id);
    u4ncpy(r.folder_dir, "/f", sizeof r.folder_dir);
    EXPECT_EQ(host_folder_name(r), c.name) << c.kind << " " << c.bbs;
    // Sent and locally received mail share the host's folder, while globally received mail goes to
    // one name that does not depend on the host.
    const HostFolderPaths p = host_folder_paths(r);
    EXPECT_EQ(p.sent, std::string("/f/") + c.name);
    EXPECT_EQ(p.local_received, p.sent);
    EXPECT_EQ(p.global_received, "/f/_kelpo_");
  }
}

TEST_F(MainMenuTest, QuickMenuListsItsItemsAndPutsTheScreenBack) {
  start("<snap quick><Esc>");
  draw_frame();
  // Row 10 lies under the menu, whose items run from row 7 to row 16, so it is overwritten while
  // the menu is open.
  const std::string row_before = screen_row_raw(10);
  open_quick_menu();
  const ScreenSnapshot& q = snap("quick");
  EXPECT_EQ(cells(q, 7, 21, 26), " View/Edit Reply          ");
  EXPECT_EQ(cells(q, 16, 21, 9), " Manual  ");
  EXPECT_EQ(screen_row_raw(10), row_before);
}

TEST_F(MainMenuTest, AboutBox) {
  start("<snap about><Enter>");
  draw_frame();
  show_about();
  const ScreenSnapshot& s = snap("about");
  EXPECT_TRUE(s.contains("Ver. 1.20b"));
  EXPECT_TRUE(s.contains("Internet(RFC822)/SOUP/Bluewave/QWK Compatible"));
  EXPECT_TRUE(cells(s, 16, 0, 80).find("Press any key to continue...") != std::string::npos);
  EXPECT_EQ(s.attr(3, 6), 31);
  // Taken from the live screen after show_about() has returned, where the curtain has to be
  // visible.
  EXPECT_EQ(cells(screen_snapshot(), 10, 40, 1), "░");
}

// Dial's checks. The names are typed relative to a scratch directory.
TEST_F(MainMenuTest, DialAcceptsProgramsOnly) {
  test::TempDir dir;
  const std::string script = "#!/bin/sh\necho ran > ran.txt\n";
  dir.write("dial.BAT", script);
  dir.write("dialer", script);
  dir.write("plain", script);
  dir.write("notes.TXT", script);
  // Execute permission is what separates dialer from plain, which have the same contents. The
  // script writes ran.txt with a relative name, hence the change of directory below.
  fs::permissions(dir.file("dial.BAT"), fs::perms::owner_all);
  fs::permissions(dir.file("dialer"), fs::perms::owner_all);
  fs::current_path(dir.path());
  struct Case {
    const char* name;
    const char* message;  // nullptr: the program runs
  };
  const Case cases[] = {
      {"./notes.TXT", "Not a executable file"},
      {"./plain", "Not a executable file"},
      {"./missing.exe", "./missing.exe not found"},
      {"./dial.BAT", nullptr},
      {"./dialer", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removed before each case, or the file left by dial.BAT would make the check for dialer pass
    // without a run.
    fs::remove(dir.file("ran.txt"));
    // Emptied so that the checks below see what this case stored: a refused name must not be kept,
    // a program that ran is remembered as typed.
    config().comm_prog[0] = '\0';
    start(std::string(c.name) + "<Enter><snap said><Enter>");
    dial();
    if (c.message) {
      EXPECT_TRUE(snap("said").contains(c.message));
      EXPECT_STREQ(config().comm_prog, "");
    } else {
      EXPECT_TRUE(fs::exists(dir.file("ran.txt")));
      EXPECT_STREQ(config().comm_prog, c.name);
    }
  }
  // Esc or nothing typed does nothing.
  for (const char* keys : {"<Esc>", "<Enter>"}) {
    config().comm_prog[0] = '\0';
    start(keys);
    dial();
    EXPECT_STREQ(config().comm_prog, "");
    EXPECT_TRUE(script_exhausted());
  }
}

TEST_F(MainMenuTest, ShellGetsTheTerminalAndGivesTheScreenBack) {
  test::TempDir dir;
  // The shell runs in the directory Kelpo was started from, not in the work directory.
  dir.write("shell", "#!/bin/sh\npwd > '" + dir.file("ran") + "'\n");
  fs::permissions(dir.file("shell"), fs::perms::owner_all);
  // Two different directories, so the path written by the script tells which one the shell was
  // started in.
  test::TempDir started_in, work;
  const std::string saved_start = start_dir(), saved_cwd = fs::current_path();
  set_start_dir(started_in.path());
  fs::current_path(work.path());
  const char* old = std::getenv("SHELL");
  // Copied because setenv may invalidate the pointer from getenv; afterwards `old` serves only to
  // tell an unset variable from an empty one.
  const std::string saved = old ? old : "";
  setenv("SHELL", dir.file("shell").c_str(), 1);
  start("");
  draw_frame();
  const std::string before = screen_text();
  dos_shell();
  if (old)
    setenv("SHELL", saved.c_str(), 1);
  else
    unsetenv("SHELL");
  // Read before the test puts its own directory back, since otherwise it would show the test's
  // work and not that of dos_shell().
  const fs::path after = fs::current_path();
  set_start_dir(saved_start);
  fs::current_path(saved_cwd);
  // The temporary path may contain symbolic links, so it is resolved before it is compared with
  // the output of pwd.
  EXPECT_EQ(dir.read("ran"), fs::canonical(started_in.path()).string() + "\n");
  EXPECT_EQ(after, fs::path(work.path())) << "the work directory is current again";
  EXPECT_GE(suspend_count(), 1);
  EXPECT_EQ(screen_text(), before);
  EXPECT_EQ(cursor_visible(), 0);
}

TEST_F(MainMenuTest, EditFormatReloadsTheFormats) {
  // The editor appends a host section; the help question is answered no.
  test::TempDir dir;
  dir.write("editor", "#!/bin/sh\nprintf '[H-X]\\r\\nSignoff=Edited\\r\\n' >> \"$1\"\n");
  fs::permissions(dir.file("editor"), fs::perms::owner_all);
  u4ncpy(config().editor, dir.file("editor").c_str(), sizeof config().editor);
  start("n");
  edit_format();
  // Host X exists solely in what the editor appended, so finding its sign-off proves that the file
  // was read again after the editor ended.
  EXPECT_STREQ(lookup_template("", "", "X", kPacketQwk)[kTemplateSignoff], "Edited");
}

TEST_F(MainMenuTest, EditorMissingIsSaid) {
  config().editor[0] = '\0';
  // A signature file is named, which leaves the empty editor as the reason for the message.
  u4ncpy(config().Signature, "kelpo.sig", sizeof config().Signature);
  start("<snap said><Enter>");
  edit_signature();
  EXPECT_TRUE(snap("said").contains("Editor not yet defined, pls update Kelpo.ini first"));
}

TEST_F(MainMenuTest, RelativeSignatureIsTheHomesFile) {
  test::TempDir dir;
  dir.write("editor", "#!/bin/sh\necho sig > \"$1\"\n");
  fs::permissions(dir.file("editor"), fs::perms::owner_all);
  u4ncpy(config().editor, dir.file("editor").c_str(), sizeof config().editor);
  u4ncpy(config().Signature, "kelpo.sig", sizeof config().Signature);
  start("");
  edit_signature();
  // The script writes to whatever path it is given, so the file turns up in the home only if the
  // relative name was completed before the editor started.
  EXPECT_EQ(home_.read("kelpo.sig"), "sig\n");
}

// A name with wildcards is picked from the list of matching files.
TEST_F(MainMenuTest, ExportFileFromThePicker) {
  home_.write("download/a.txt", "a");
  home_.write("download/keep.txt", "k");
  config().Incoming_Export_File[0] = '\0';
  // The typed pattern and Enter open the picker, where a.txt comes first; Down and Enter take
  // keep.txt.
  start_scripted_screen(home_.file("download/*.txt") + "<Enter><Down><Enter>");
  choose_incoming_export_file();
  EXPECT_EQ(std::string(config().Incoming_Export_File), home_.file("download/keep.txt"));
  char upper[70];
  // The setting is kept twice, as chosen and in capitals, and both must follow the choice.
  EXPECT_STREQ(config().incoming_export_upper, text_upper(config().Incoming_Export_File, upper));

  // Esc in the picker keeps the setting.
  start_scripted_screen(home_.file("download/*.txt") + "<Enter><Esc>");
  choose_outgoing_export_file();
  // The typed pattern itself must not be stored either.
  EXPECT_STREQ(config().Outgoing_Export_File, "");
}

}  // namespace
}  // namespace kelpo
