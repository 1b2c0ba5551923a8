// Reading a packet on a real terminal (tmux): the host, the packet list, an area, the message
// list and the viewer, and back out to the exit screen.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"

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

// The pane's rows, each as its characters (one a cell).
std::vector<std::u32string> pane_rows(const std::string& text) {
  std::vector<std::u32string> rows(1);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const std::size_t len = utf8_decode(text, i, c);
    if (c == U'\n')
      rows.emplace_back();
    else
      rows.back() += c;
    i += len ? len : text.size() - i;
  }
  return rows;
}

// Today's mail on a real terminal: an encoded subject and sender and a quoted-printable UTF-8
// body with accented and Cyrillic letters, in the message list and the viewer, the grid
// unshifted by a wide character.
TEST(RealTerminal, ShowsDecodedMailInItsOwnLetters) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  test::KelpoHome home;
  home.write("download/MYBBS.MBX",
             "From jurgen@example.de Mon Jan  1 02:44:08 1996\n"
             "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jurgen@example.de>\n"
             "To: Demo User <demo.user@example.net>\n"
             "Subject: =?UTF-8?B?R3LDvMOfZSDigJMg0J/RgNC40LLQtdGCLCDQvNC40YAhIOS4reaWhw==?=\n"
             "Date: Mon, 1 Jan 1996 02:44:08 +0000\n"
             "Mime-Version: 1.0\n"
             "Content-Type: text/plain; charset=utf-8\n"
             "Content-Transfer-Encoding: quoted-printable\n\n"
             "Sch=C3=B6ne Gr=C3=BC=C3=9Fe, =D0=B4=D1=80=D1=83=D0=B7=D1=8C=D1=8F!\n\n");
  test::TempDir scratch;
  Pane pane(scratch);
  ASSERT_TRUE(pane.start("env TERM=xterm-256color LANG=C.UTF-8 KELPO_HOME='" + home.path() + "' '" +
                         KELPO_BINARY + "' /i; echo status=$?; sleep 60"));
  ASSERT_TRUE(pane.wait_for("Enter new bbs ID")) << pane.text();
  pane.send("MYBBS");
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("MYBBS   .MBX")) << pane.text();
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("Area Description")) << pane.text();
  pane.send("Enter");
  // The list's subject column holds 20 cells; the row keeps its 80.
  ASSERT_TRUE(pane.wait_for("Jürgen Müller")) << pane.text();
  int listed = 0;
  for (const std::u32string& row : pane_rows(pane.text()))
    if (row.find(U"Jürgen") != std::u32string::npos) {
      ++listed;
      EXPECT_NE(row.find(U"Grüße – Привет, мир"), std::u32string::npos);
      EXPECT_EQ(row.size(), 80u);
    }
  EXPECT_EQ(listed, 1);
  pane.send("Enter");
  ASSERT_TRUE(pane.wait_for("Subj: Grüße – Привет, мир! \uFFFD\uFFFD")) << pane.text();
  const std::vector<std::u32string> rows = pane_rows(pane.text());
  ASSERT_GE(rows.size(), 7u);
  EXPECT_EQ(rows[2].find(U"From: Jürgen Müller"), 2u);
  EXPECT_EQ(rows[4].find(U"Subj: Grüße"), 2u);
  EXPECT_EQ(rows[5].size(), 80u);
  EXPECT_EQ(rows[5].substr(70), U"[lines:2]░");
  EXPECT_EQ(rows[6].find(U"Schöne Grüße, друзья!"), 0u);
  // O: the message as stored
  pane.send("o");
  ASSERT_TRUE(pane.wait_for("Sch=C3=B6ne")) << pane.text();
}

}  // namespace
}  // namespace kelpo
