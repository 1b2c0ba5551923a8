// Start-up and shutdown through the real program: command line, settings file, work
// directories, and what is printed after the screen closes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "shell/command_line.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::RunOptions;
using test::Session;

const std::string kGoodIni = "[SYSTEM]\r\nver_num=00014\r\n[MISC]\r\n";
// Esc closes the pull-down that opens first, Esc on the bar ends the program.
const std::string kQuit = "<Esc><Esc>";

TEST(Startup, UsageTextEndsWithStatusZero) {
  KelpoHome home;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/?"}, {"-h"}, {"/x"}, {"packet.qwk"}, {"/q", "packet.qwk"}}) {
    const Session run = home.run("", args);
    EXPECT_EQ(run.status, 0) << args.back();
    EXPECT_EQ(run.out, usage_text()) << args.back();
    EXPECT_FALSE(home.exists("works")) << "nothing is touched before the usage";
  }
}

TEST(Startup, SettingsFileOfAnotherVersionEndsTheProgram) {
  KelpoHome home;
  home.write("kelpo.ini", "[SYSTEM]\r\nver_num=00013\r\n");
  const Session run = home.run("<snap message><Enter>");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.snap("message").contains(
      "Kelpo.INI (00013) version not match current Kelpo.EXE (00014) !"))
      << run.snap("message").text();
  EXPECT_FALSE(home.exists("works"));
}

TEST(Startup, AlternateSettingsFileIsRead) {
  KelpoHome home;
  home.write("kelpo.ini", "[SYSTEM]\r\nver_num=00013\r\n");
  home.write("other.ini", kGoodIni);
  // Any option takes Open Host at once: with no hosts that asks for a new one.
  const Session run = home.run("<Esc>" + kQuit, {"/f" + home.file("other.ini")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.snap("exit").contains("Thanks for using Kelpo")) << run.snap("exit").text();
  EXPECT_TRUE(fs::is_directory(home.file("works")));
  EXPECT_FALSE(home.exists("works/reply"));
  EXPECT_TRUE(home.exists("kelpo.adr"));
}

TEST(Startup, HomeMadeBySetupToolRunsToTheExitScreen) {
  test::TempDir scratch;
  const std::string dir = scratch.file("home");
  const Session setup =
      test::run_program_for_test(KELPO_SETUP_BINARY, {dir}, {}, scratch.path(), 30);
  ASSERT_EQ(setup.status, 0) << setup.err;
  scratch.write("keys", kQuit);
  const Session run = test::run_program_for_test(KELPO_BINARY, {},
                                                 {{"KELPO_HOME", dir},
                                                  {"KELPO_SCRIPT", scratch.file("keys")},
                                                  {"KELPO_SCREEN_LOG", scratch.file("screen.log")}},
                                                 scratch.path(), 30);
  EXPECT_EQ(run.status, 0) << run.err;  // a normal quit
  const std::vector<ScreenSnapshot> snaps =
      parse_screen_log(test::read_file(scratch.file("screen.log")));
  ASSERT_FALSE(snaps.empty()) << run.err;
  const ScreenSnapshot& exit_screen = snaps.back();
  EXPECT_EQ(exit_screen.name, "exit");
  EXPECT_EQ(exit_screen.row(2).rfind("Kelpo/1.20b ", 0), 0u) << exit_screen.text();
  EXPECT_EQ(exit_screen.attr(2, 0), 31);
  EXPECT_EQ(
      exit_screen.row(4).rfind("Thanks for using Kelpo, the most compact OMR in Cyberspace", 0),
      0u);
  EXPECT_EQ(exit_screen.attr(4, 0), 7);
  EXPECT_EQ(exit_screen.row(6).substr(0, 11), "Kelpo-Mail,");
  EXPECT_EQ(exit_screen.row(6).substr(11, 60),
            " The complete E-mail management system for all the networks!");
  EXPECT_EQ(exit_screen.attr(6, 0), 11);
  EXPECT_EQ(exit_screen.attr(6, 11), 15);
  EXPECT_EQ(exit_screen.attr(10, 0), 15);
  EXPECT_EQ(exit_screen.cursor.row, 14);
  EXPECT_EQ(exit_screen.cursor.col, 0);
  EXPECT_TRUE(exit_screen.cursor.visible);
  EXPECT_FALSE(fs::exists(dir + "/works/reply"));
}

// The demo home as tools/make-demo-home.sh tops up a set-up home: its settings unpack with the
// tool built with the program, and its zipped packets of both kinds open through it.
TEST(Startup, DemoHomeOpensItsZippedPacketsWithTheBuiltUnpacker) {
  KelpoHome home;
  const std::string tools = fs::path(KELPO_SETUP_BINARY).parent_path().string();
  const Session made = test::run_program_for_test(
      "/bin/bash", {KELPO_DATA_DIR "/../tools/make-demo-home.sh", home.path()},
      {{"KELPO_BUILD", tools}}, home.path(), 120);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string settings = home.read("kelpo.ini");
  for (const char* key : {"UNZIP", "LZH", "RAR"})
    EXPECT_NE(settings.find(std::string(key) + "=\"" + home.file("kelpo-unpack") + "\""),
              std::string::npos)
        << key << "\n"
        << settings;
  EXPECT_TRUE(fs::is_regular_file(home.file("kelpo-unpack")));
  struct Case {
    const char* kind;
    const char* shown;  // the personal-mail question: the packet was unpacked and read
  } cases[] = {{"/q", "You have mail, view now(count:12)"},
               {"/b", "You have mail, view now(count:21)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const Session run = home.run(
        "<Enter><Enter><snap opened>n<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>", {c.kind});
    EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
    EXPECT_TRUE(run.snap("opened").contains(c.shown)) << run.snap("opened").text();
  }
}

TEST(Startup, WorkDirectoryHoldingConfigSysIsNeverWiped) {
  KelpoHome home;
  home.write("works/config.sys", "FILES=40\r\n");
  home.write("works/MYBBS.INF", "x");
  const Session run = home.run("<snap safety><Enter>");
  EXPECT_EQ(run.status, 1) << run.err;
  const ScreenSnapshot& shown = run.snap("safety");
  for (const char* line : {"Something might be wrong with your system",
                           "config.sys/command.com found in the directory",
                           "about to be erased, for the safety of your system",
                           "Kelpo is going to abort at this point", "Press any key please"})
    EXPECT_TRUE(shown.contains(line)) << line << "\n" << shown.text();
  EXPECT_TRUE(home.exists("works/config.sys"));
  EXPECT_TRUE(home.exists("works/MYBBS.INF"));
}

TEST(Startup, LeftoversOfAnInterruptedRunAreWipedAndReported) {
  KelpoHome home;
  home.write("works/old.pkt", "x");
  home.write("works/reply/KP000001", "x");
  home.write("works/reply/sub/stuck", "x");  // keeps the reply directory from going
  home.write("works/.kelpo.lock", "");       // a killed run's lock file, held by nobody
  // A packing left undone: the stand-in archiver notes what it was asked to pack and makes
  // the archive it was named.
  home.write("fake-zip",
             "#!/bin/sh\necho \"$@\" > '" + home.file("packed") + "'\necho zip > \"$1\"\n");
  fs::permissions(home.file("fake-zip"), fs::perms::owner_all);
  fs::create_directories(home.file("HOST"));
  home.write("works/reply/info",
             home.file("fake-zip") + "\r\n" + home.file("HOST/MYBBS.zip") + "\r\n");
  // No question: with nobody holding the lock these are leftovers, whatever is in them.
  const Session run = home.run("<snap menu>" + kQuit);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(run.snap("menu").contains("another copy")) << run.snap("menu").text();
  // Built under a scratch name and renamed over the reply packet once made.
  EXPECT_EQ(home.read("packed"), home.file("HOST/MYBBS.zip") + ".new KP000001\n");
  EXPECT_EQ(home.read("HOST/MYBBS.zip"), "zip\n");
  EXPECT_FALSE(home.exists("works/old.pkt"));
  EXPECT_FALSE(home.exists("works/reply/KP000001"));
  EXPECT_FALSE(home.exists("works/reply/info"));
  const std::string kept =
      "Directory " + home.file("works/reply") + " might have some files left\r\n";
  ASSERT_GE(run.out.size(), kept.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - kept.size()), kept);
}

// Two real copies on one home: the first sits in its shell while the second starts. The
// second is refused without a question, and the first's reply work keeps its files.
TEST(Startup, SecondCopyIsRefusedWhileTheFirstRuns) {
  KelpoHome home;
  const std::string started = home.file("started"), go = home.file("go");
  home.write("shell", "#!/bin/sh\n: > '" + started + "'\nn=0\nwhile [ ! -e '" + go +
                          "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n");
  fs::permissions(home.file("shell"), fs::perms::owner_all);
  RunOptions first_options;
  first_options.env["SHELL"] = home.file("shell");
  first_options.timeout_seconds = 60;
  // Files, Shell; back in the menu, quit.
  auto first = std::async(std::launch::async, [&] {
    return home.run("<Down><Down><Down><Down><Enter>" + kQuit, {}, first_options);
  });
  for (int i = 0; i < 1200 && !fs::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(started)) << "the first copy never reached its shell";
  home.write("works/reply/KP000001", "a reply being written");

  test::TempDir second_dir;
  second_dir.write("keys", "<snap refused><Enter>n");
  const Session second = test::run_program_for_test(KELPO_BINARY, {},
                                                    {{"KELPO_HOME", home.path()},
                                                     {"KELPO_SCRIPT", second_dir.file("keys")},
                                                     {"KELPO_SCREEN_LOG", second_dir.file("log")}},
                                                    second_dir.path(), 30);
  const std::vector<ScreenSnapshot> snaps = parse_screen_log(second_dir.read("log"));
  const std::string reply_after_second = home.read("works/reply/KP000001");
  home.write("go", "");
  const Session first_run = first.get();

  EXPECT_EQ(second.status, 1) << second.err;
  ASSERT_FALSE(snaps.empty());
  EXPECT_EQ(snaps.front().name, "refused");
  EXPECT_TRUE(snaps.front().contains("Can not run two Kelpo in the same time..."))
      << snaps.front().text();
  EXPECT_FALSE(snaps.front().contains("another copy"));
  EXPECT_EQ(reply_after_second, "a reply being written")
      << "the second copy touched the first one's work";
  EXPECT_EQ(first_run.status, 0) << first_run.err;
}

TEST(Startup, MissingHomeIsNamedAndNothingIsMade) {
  test::TempDir scratch;
  const std::string nowhere = scratch.file("nowhere");
  KelpoHome home;
  RunOptions options;
  options.env["KELPO_HOME"] = nowhere;
  const Session run = home.run("<snap message><Enter>", {}, options);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.snap("message").contains("The program home does not exist"))
      << run.snap("message").text();
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST(Startup, TooFewFileEntriesEndsWithTheMessage) {
  KelpoHome home;
  test::TempDir scratch;
  // The limit is lowered for the child only, through the shell that starts it.
  const Session run = test::run_program_for_test(
      "/bin/sh", {"-c", std::string("ulimit -n 30 && exec ") + KELPO_BINARY},
      {{"KELPO_HOME", home.path()}}, scratch.path(), 30);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "\nFiles=XXX in config.sys should be set to a value greater than 35");
}

// On a real terminal the farewell stays visible once the program has given the terminal back.
TEST(Startup, RealTerminalKeepsTheFarewell) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  KelpoHome home;
  test::TempDir scratch;
  const std::string tmux = "tmux -S '" + scratch.file("tmux.sock") + "' ";
  const std::string command =
      "KELPO_HOME='" + home.path() + "' '" + KELPO_BINARY + "'; echo status=$?; sleep 60";
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 \"" + command + "\"").c_str()), 0);
  std::string pane;
  auto wait_for = [&](const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::system((tmux + "capture-pane -p > '" + scratch.file("pane") + "'").c_str()) == 0)
        pane = scratch.read("pane");
      if (pane.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  if (wait_for("Kelpo Mail Ver.")) {
    for (int i = 0; i < 2; ++i) {
      // Apart, so that the terminal reads two Esc keys rather than one Alt key.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      [[maybe_unused]] const int sent = std::system((tmux + "send-keys Escape").c_str());
    }
    wait_for("status=");
  }
  // The farewell keeps its colours: the pane again, with its attributes as escape sequences.
  std::string coloured;
  if (std::system((tmux + "capture-pane -e -p > '" + scratch.file("pane-e") + "'").c_str()) == 0)
    coloured = scratch.read("pane-e");
  [[maybe_unused]] const int killed = std::system((tmux + "kill-server 2>/dev/null").c_str());
  EXPECT_NE(pane.find("status=0"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Thanks for using Kelpo, the most compact OMR in Cyberspace"),
            std::string::npos)
      << pane;
  // A line's text after its last escape sequence, and whether those sequences set `sgr`.
  auto line_with = [&](const std::string& text) {
    const std::size_t at = coloured.find(text);
    if (at == std::string::npos) return std::string();
    const std::size_t start = coloured.rfind('\n', at);
    return coloured.substr(start == std::string::npos ? 0 : start + 1,
                           at - (start == std::string::npos ? 0 : start + 1));
  };
  // Attribute 31 is bright white on blue, 11 bright cyan (96, or 36 and bold on 8 colours).
  EXPECT_NE(line_with("Kelpo/").find("44m"), std::string::npos) << coloured;
  const std::string cyan = line_with("Kelpo-Mail,");
  EXPECT_TRUE(cyan.find("96m") != std::string::npos || cyan.find("36m") != std::string::npos)
      << coloured;
}

}  // namespace
}  // namespace kelpo
