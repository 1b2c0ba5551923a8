// The reading windows through the real program on a generated QWK packet: what the status row
// shows in the lists, and that a list looks the same after a viewer as before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qwk_home.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::QwkHome;
using test::Session;

TEST(ReadingScreens, ListsShowTheOpenPacketInTheStatusRow) {
  QwkHome q;
  const Session run = q.read("<snap areas><Enter><snap list><Esc>");
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  for (const char* name : {"areas", "list"}) {
    const std::string& row = run.snap(name).cp437[24];
    EXPECT_EQ(row.substr(65, 9), "MYBBS.QWK") << name << ": " << row;
    EXPECT_EQ(row.substr(78, 1), "1") << name << ": " << row;  // its number in the packet list
    EXPECT_EQ(row.find("Kelpo-Mail"), std::string::npos) << name << ": " << row;
  }
}

// The shadow cells of `before` (attribute 0x08) are unchanged in `after`; returns how many.
int expect_same_shadow(const ScreenSnapshot& before, const ScreenSnapshot& after) {
  int shadow_cells = 0;
  for (std::size_t r = 0; r < before.cp437.size() && r < after.cp437.size(); ++r) {
    for (std::size_t c = 0; c < 80; ++c) {
      if (before.attrs[r][c] != 0x08) continue;
      ++shadow_cells;
      EXPECT_EQ(after.attrs[r][c], 0x08) << after.name << " " << r << "," << c;
      EXPECT_EQ(after.cp437[r][c], before.cp437[r][c]) << after.name << " " << r << "," << c;
    }
  }
  return shadow_cells;
}

// A window redrawn after the viewer looks as it did before: its shadow keeps its characters
// and attribute 0x08 instead of falling a second time.
TEST(ReadingScreens, ListAfterTheViewerLooksAsBefore) {
  QwkHome q;
  const Session run = q.read(
      "<snap areas><Enter><snap before><Enter><snap viewer><Esc><snap after><Esc>"
      "<snap areas-again>");
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  EXPECT_TRUE(run.snap("viewer").contains("Msg#: 1 of ")) << run.snap("viewer").text();
  EXPECT_GT(expect_same_shadow(run.snap("before"), run.snap("after")), 40)
      << run.snap("before").text();
  expect_same_shadow(run.snap("areas"), run.snap("areas-again"));
  EXPECT_EQ(run.snap("areas").attrs, run.snap("areas-again").attrs);
}

// A QWK packet of more than 65535 messages opens whole: every conference is listed, and one
// of 70000 messages shows as two areas of the list (a MIX record counts 65535 at most), each
// reaching its last message. Empty messages keep the packet small.
TEST(ReadingScreens, QwkPacketOfMoreThan65535MessagesOpensWhole) {
  KelpoHome home;
  fs::create_directories(home.file("HOST"));
  const Session made = test::run_program_for_test(
      KELPO_PACKETGEN_BINARY,
      {"--kind", "qwk", "--name", "MYBBS", "--areas", "3", "--messages", "4", "--big-area", "70000",
       "--personal", "1", "--empty", "70000", "--out", home.file("download"), "--host-file",
       home.file("HOST/MYBBS.QNF")},
      {}, home.path(), 120);
  ASSERT_EQ(made.status, 0) << made.err;
  const Session run = home.run(
      "<Enter><Enter>n<snap areas><End><Up><Enter><End><Enter><snap last><Esc><Esc>"
      "<Esc><Esc><Esc><Esc><Esc><Esc>",
      {"/q"});
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  const std::string areas = run.snap("areas").text();
  EXPECT_NE(areas.find("65535"), std::string::npos) << areas;
  EXPECT_NE(areas.find(std::to_string(70000 - 65535)), std::string::npos) << areas;
  EXPECT_EQ(run.snap("areas").text().find("only the first"), std::string::npos);
  const std::string last = run.snap("last").text();
  EXPECT_NE(last.find("Msg#: 65535 of 65535"), std::string::npos) << last;
}

}  // namespace
}  // namespace kelpo
