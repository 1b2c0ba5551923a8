// Reading a packet on a real terminal (tmux): the host, the packet list, an area, the message
// list and the viewer, and back out to the exit screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

class Pane {
 public:
  explicit Pane(const test::TempDir& scratch)
      : scratch_(scratch), tmux_("tmux -S '" + scratch.file("tmux.sock") + "' ") {}
  ~Pane() {
    [[maybe_unused]] const int killed = std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }

  bool start(const std::string& command) {
    return std::system(
               (tmux_ + "-f /dev/null new-session -d -x 80 -y 25 \"" + command + "\"").c_str()) ==
           0;
  }
  // Waits until the pane shows `text`, at most `seconds`.
  bool wait_for(const std::string& text, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::system((tmux_ + "capture-pane -p > '" + scratch_.file("pane") + "'").c_str()) == 0)
        text_ = scratch_.read("pane");
      if (text_.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // Keys apart, so that the terminal never reads Esc and the next key as one Alt key.
  void send(const std::string& key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    [[maybe_unused]] const int sent = std::system((tmux_ + "send-keys " + key).c_str());
  }
  const std::string& text() const { return text_; }

 private:
  const test::TempDir& scratch_;
  std::string tmux_;
  std::string text_;
};

TEST(RealTerminal, ReadsAGeneratedPacketEndToEnd) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  test::KelpoHome home;
  fs::create_directories(home.file("HOST"));
  const test::Session gen = test::run_program_for_test(
      KELPO_PACKETGEN_BINARY,
      {"--kind", "bluewave", "--name", "MYBBS", "--areas", "2", "--messages", "3", "--personal",
       "0", "--all", "--out", home.file("download"), "--host-file", home.file("HOST/MYBBS.INF")},
      {}, home.path(), 60);
  ASSERT_EQ(gen.status, 0) << gen.err;

  test::TempDir scratch;
  Pane pane(scratch);
  ASSERT_TRUE(pane.start("env TERM=xterm-256color LANG=C.UTF-8 KELPO_HOME='" + home.path() + "' '" +
                         KELPO_BINARY + "' /b; echo status=$?; sleep 60"));
  // /b goes to the host list and, after the host, straight to the packet list.
  ASSERT_TRUE(pane.wait_for("System Name")) << pane.text();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("MYBBS   .")) << pane.text();
  pane.send("Enter");
  // The packet announces new files: their list comes first, in front of the areas.
  ASSERT_TRUE(pane.wait_for("Space-Freq")) << pane.text();
  EXPECT_NE(pane.text().find("New files since your last call"), std::string::npos);
  pane.send("Escape");
  ASSERT_TRUE(pane.wait_for("Area Description")) << pane.text();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("List order:")) << pane.text();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("Msg#: 1 of 3")) << pane.text();
  EXPECT_NE(pane.text().find("From:"), std::string::npos) << pane.text();
  EXPECT_NE(pane.text().find("[lines:"), std::string::npos) << pane.text();
  // Out of the viewer, the list, the areas, the packet list, the visit and the program.
  for (int i = 0; i < 10 && !pane.wait_for("status=", 1); ++i) pane.send("Escape");
  ASSERT_TRUE(pane.wait_for("status=0")) << pane.text();
  EXPECT_NE(pane.text().find("Thanks for using Kelpo"), std::string::npos) << pane.text();
}

}  // namespace
}  // namespace kelpo
