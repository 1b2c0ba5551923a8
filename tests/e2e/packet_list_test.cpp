// The packet list through the real program: a QWK host's packets listed newest first, one
// opened, one marked and deleted at the end of the visit, every open packet closed.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

bool generate(const KelpoHome& home, const std::vector<std::string>& args) {
  const Session s = test::run_program_for_test(KELPO_PACKETGEN_BINARY, args, {}, home.path(), 60);
  return s.status == 0;
}

TEST(PacketListEndToEnd, OpenMarkDeleteAndCloseInOneVisit) {
  KelpoHome home;
  const std::string down = home.file("download");
  fs::create_directories(home.file("HOST"));
  ASSERT_TRUE(generate(home, {"--kind", "qwk", "--name", "MYBBS", "--personal", "0", "--out", down,
                              "--host-file", home.file("HOST/MYBBS.QNF")}));
  ASSERT_TRUE(generate(home, {"--kind", "qwk", "--name", "MYBBS", "--personal", "0", "--out", down,
                              "--packet", "MYBBS.QW1"}));
  using namespace std::chrono;
  fs::last_write_time(down + "/MYBBS.QW1", std::chrono::file_clock::from_sys(
                                               sys_seconds{sys_days{2020y / 6 / 15} + hours{9}}));

  // /q takes Open Host and then Open Packet at once. Enter opens the newest packet; the key
  // after it leaves the reading; K marks the older one; Esc leaves the list, the pull-down
  // and the packet set; Y deletes the marked packet; Esc twice leaves the main menu.
  const Session run = home.run(
      "<snap hosts><Enter><snap list><Enter><Esc><snap opened><Down>k<Esc><Esc><Esc>"
      "<snap delete>Y<snap main><Esc><Esc>",
      {"/q"});
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();

  const ScreenSnapshot& list = run.snap("list");
  const int first = 7, left = 4;
  EXPECT_EQ(list.cp437[first].substr(left + 2, 12), "MYBBS   .QWK");
  EXPECT_EQ(list.cp437[first].substr(left + 51, 5), "Today");
  EXPECT_EQ(list.cp437[first + 1].substr(left + 2, 24), "MYBBS   .QW1    06-15-20");
  EXPECT_TRUE(list.contains("[2]"));
  EXPECT_TRUE(list.contains("Select, ↑,↓, PgUp,PgDn,Home,End-Move")) << list.text();

  EXPECT_EQ(run.snap("opened").cp437[first].substr(left, 3), " \xFBM");
  EXPECT_TRUE(run.snap("delete").contains("MYBBS.QW1"));
  EXPECT_TRUE(run.snap("delete").contains("(Yes/No/All/Quit)"));

  EXPECT_TRUE(fs::exists(down + "/MYBBS.QWK"));
  EXPECT_FALSE(fs::exists(down + "/MYBBS.QW1"));
  EXPECT_FALSE(fs::exists(home.file("works/QWK")));
}

TEST(PacketListEndToEnd, FirstPacketGivesANewHostItsInformationFile) {
  KelpoHome home;
  const std::string down = home.file("download");
  ASSERT_TRUE(
      generate(home, {"--kind", "bluewave", "--name", "FIRST", "--personal", "0", "--out", down}));
  ASSERT_FALSE(fs::exists(home.file("HOST/FIRST.INF")));

  // With no host yet /b goes to New Host; the visit then takes Open Packet at once and Enter
  // opens the packet; Esc leaves the areas, the list, the pull-down, the visit and the program.
  const Session run =
      home.run("FIRST<Enter><Enter><snap areas><Esc><Esc><Esc><Esc><Esc><Esc>", {"/b"});
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  EXPECT_TRUE(run.snap("areas").contains("Area Description")) << run.snap("areas").text();
  ASSERT_TRUE(fs::exists(home.file("HOST/FIRST.INF")));
  EXPECT_GE(fs::file_size(home.file("HOST/FIRST.INF")), 1230u);
}

}  // namespace
}  // namespace kelpo
