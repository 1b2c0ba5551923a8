// F1 through the real program: the set-up tool installs the help library and the menus show
// their topics; a home without it says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  return cp437_to_utf8(s.cp437.at(row).substr(col, n));
}

TEST(HelpE2E, F1ShowsTheTopicOfTheMenuInUse) {
  // The Files pull-down is open at start; Esc goes to the bar, where F1 explains the bar.
  const test::Session s =
      test::run_kelpo("<F1><snap pulldown><Down><snap down><Esc><Esc><F1><snap bar><Esc><Esc>");
  EXPECT_EQ(s.status, 0) << s.err;
  const ScreenSnapshot& pulldown = s.snap("pulldown");
  EXPECT_EQ(cells(pulldown, 3, 3, 6), "Files ");
  EXPECT_TRUE(pulldown.contains("Quit"));
  EXPECT_TRUE(pulldown.contains("PgUp, PgDn, Home, End - Move"));
  EXPECT_EQ(cells(s.snap("bar"), 3, 3, 14), "The main menu ");
}

TEST(HelpE2E, AHomeWithoutTheLibrarySaysSo) {
  test::KelpoHome home;
  ASSERT_TRUE(home.exists("kelpo.hlp"));
  std::filesystem::remove(home.file("kelpo.hlp"));
  const test::Session s = home.run("<F1><snap missing><Esc><Esc><Esc>");
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_TRUE(s.snap("missing").contains("Can not find help file"));
}

}  // namespace
}  // namespace kelpo
