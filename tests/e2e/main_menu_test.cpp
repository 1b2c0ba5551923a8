// The main menu through the real program: the first screen, the end by Esc, a start with an
// option that goes straight to the hosts and the packets, a new Internet host left with Quit.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  return cp437_to_utf8(s.cp437.at(row).substr(col, n));
}

TEST(MainMenuE2E, FirstScreenAndEscEnds) {
  const test::Session s = test::run_kelpo("<snap menu><Esc><Esc>");
  EXPECT_EQ(s.status, 0) << s.err;
  const ScreenSnapshot& menu = s.snap("menu");
  EXPECT_EQ(cells(menu, 0, 2, 7), " Files ");
  EXPECT_EQ(cells(menu, 2, 3, 10), " Type (BW)");
  EXPECT_EQ(cells(menu, 24, 67, 12), " Kelpo-Mail ");
  EXPECT_TRUE(s.snap("exit").contains("Thanks for using Kelpo"));
}

TEST(MainMenuE2E, MonochromeDisplayTakesTheMonochromeColours) {
  test::RunOptions mono;
  mono.mono = true;
  const test::Session s = test::run_kelpo("<snap menu><Esc><Esc>", {}, mono);
  EXPECT_EQ(s.status, 0) << s.err;
  const ScreenSnapshot& menu = s.snap("menu");
  EXPECT_EQ(menu.attr(12, 40), 0x07);  // the background, not main_color
  EXPECT_EQ(menu.attr(4, 5), 0x70);    // a pull-down item
  EXPECT_EQ(menu.attr(0, 3), 0x1B);    // the main set's bar keeps its own colour
  EXPECT_EQ(menu.attr(2, 5), 0x1B);
}

TEST(MainMenuE2E, OptionStartsAtTheHostsAndNewInternetHostIsEntered) {
  test::KelpoHome home;
  // No Internet host yet: Open Host is taken at once and goes on to New Host.
  const test::Session s =
      home.run("<snap ask>mynet<Enter><snap visit><Enter><snap packet><Left><Enter>", {"/i"});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(s.snap("ask").contains("Enter new bbs ID :"));
  // Open Packet is taken at once too: there is none for the new host.
  EXPECT_TRUE(s.snap("visit").contains("not found in the directory"));
  EXPECT_EQ(cells(s.snap("packet"), 0, 9, 8), " MailBox");
  EXPECT_EQ(cells(s.snap("packet"), 2, 2, 14), " Open  Packet ");
  EXPECT_TRUE(s.snap("packet").contains("F10 - Main (Int)"));
  EXPECT_EQ(home.read("HOST/MYNET.NNF").size(), 1310u);
}

}  // namespace
}  // namespace kelpo
