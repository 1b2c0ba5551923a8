// Start-up and shutdown through the real program: command line, settings file, work
// directories, and what is printed after the screen closes.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/scripted_screen.h"
#include "shell/command_line.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // exit status; -1 when killed by the timeout or a signal
  std::string out, err;
  std::vector<ScreenSnapshot> snaps;
  const ScreenSnapshot* snap(const std::string& name) const {
    for (const auto& s : snaps)
      if (s.name == name) return &s;
    return nullptr;
  }
};

// Runs `binary` with `args` in a scratch directory, stdin from /dev/null, the given
// environment on top of a minimal one, and the key script when one is given.
Outcome run_program_under_test(const test::TempDir& scratch, const std::string& binary,
                               const std::vector<std::string>& args,
                               std::map<std::string, std::string> env,
                               const std::string* script = nullptr) {
  const std::string out_path = scratch.file("stdout"), err_path = scratch.file("stderr"),
                    log_path = scratch.file("screen.log");
  if (script) {
    scratch.write("keys", *script);
    env["KELPO_SCRIPT"] = scratch.file("keys");
    env["KELPO_SCREEN_LOG"] = log_path;
  }
  if (!env.count("PATH")) env["PATH"] = "/usr/bin:/bin";
  if (!env.count("TMPDIR")) env["TMPDIR"] = scratch.path();
  std::vector<std::string> env_text, argv_text{binary};
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  for (const auto& a : args) argv_text.push_back(a);
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    env_text.push_back(std::string("ASAN_OPTIONS=") + asan);
  std::vector<char*> envp, argv;
  for (auto& e : env_text) envp.push_back(e.data());
  for (auto& a : argv_text) argv.push_back(a.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(scratch.path().c_str()) != 0) _exit(126);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Outcome run;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << "the program did not end in time";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = scratch.read("stdout");
  run.err = scratch.read("stderr");
  if (script) run.snaps = parse_screen_log(scratch.read("screen.log"));
  return run;
}

const std::string kGoodIni = "[SYSTEM]\r\nver_num=00014\r\n[MISC]\r\n";

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(home()); }
  std::string home() const { return scratch_.file("home"); }
  std::string in_home(const std::string& name) const { return home() + "/" + name; }
  void write_home(const std::string& name, const std::string& bytes) const {
    scratch_.write("home/" + name, bytes);
  }
  Outcome kelpo(const std::vector<std::string>& args, const std::string* script) const {
    return run_program_under_test(scratch_, KELPO_BINARY, args, {{"KELPO_HOME", home()}}, script);
  }

  test::TempDir scratch_;
};

TEST_F(StartupTest, UsageTextEndsWithStatusZero) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/?"}, {"-h"}, {"/x"}, {"packet.qwk"}, {"/q", "packet.qwk"}}) {
    const Outcome run = kelpo(args, nullptr);
    EXPECT_EQ(run.status, 0) << args.back();
    EXPECT_EQ(run.out, usage_text()) << args.back();
    EXPECT_FALSE(fs::exists(in_home("works"))) << "nothing is touched before the usage";
  }
}

TEST_F(StartupTest, SettingsFileOfAnotherVersionEndsTheProgram) {
  write_home("kelpo.ini", "[SYSTEM]\r\nver_num=00013\r\n");
  const std::string keys = "<snap message><Enter>";
  const Outcome run = kelpo({}, &keys);
  EXPECT_EQ(run.status, 1) << run.err;
  const ScreenSnapshot* shown = run.snap("message");
  ASSERT_NE(shown, nullptr) << run.err;
  EXPECT_TRUE(shown->contains("Kelpo.INI (00013) version not match current Kelpo.EXE (00014) !"))
      << shown->text();
  EXPECT_FALSE(fs::exists(in_home("works")));
}

TEST_F(StartupTest, AlternateSettingsFileIsRead) {
  write_home("kelpo.ini", "[SYSTEM]\r\nver_num=00013\r\n");
  write_home("other.ini", kGoodIni);
  const std::string keys;
  const Outcome run = kelpo({"/f" + in_home("other.ini")}, &keys);
  EXPECT_EQ(run.status, 0) << run.err;
  const ScreenSnapshot* exit_screen = run.snap("exit");
  ASSERT_NE(exit_screen, nullptr);
  EXPECT_TRUE(exit_screen->contains("Thanks for using Kelpo, the most compact OMR in Cyberspace"))
      << exit_screen->text();
  EXPECT_TRUE(fs::is_directory(in_home("works")));
  EXPECT_FALSE(fs::exists(in_home("works/reply")));
  EXPECT_TRUE(fs::exists(in_home("kelpo.adr")));
}

TEST_F(StartupTest, HomeMadeBySetupToolPassesTheVersionCheck) {
  const Outcome setup = run_program_under_test(scratch_, KELPO_SETUP_BINARY, {home()}, {});
  ASSERT_EQ(setup.status, 0) << setup.err;
  const std::string keys;
  const Outcome run = kelpo({}, &keys);
  EXPECT_EQ(run.status, 0) << run.err;  // a normal quit
  const ScreenSnapshot* exit_screen = run.snap("exit");
  ASSERT_NE(exit_screen, nullptr);
  EXPECT_EQ(exit_screen->row(2).rfind("Kelpo/1.20b ", 0), 0u) << exit_screen->text();
  EXPECT_EQ(exit_screen->attr(2, 0), 31);
  EXPECT_EQ(
      exit_screen->row(4).rfind("Thanks for using Kelpo, the most compact OMR in Cyberspace", 0),
      0u);
  EXPECT_EQ(exit_screen->attr(4, 0), 7);
  EXPECT_EQ(exit_screen->row(6).substr(0, 9), "Kelpo-Mai");
  EXPECT_EQ(exit_screen->row(6).substr(9, 60),
            " The complete E-mail management system for all the networks!");
  EXPECT_EQ(exit_screen->attr(6, 0), 11);
  EXPECT_EQ(exit_screen->attr(6, 9), 15);
  EXPECT_EQ(exit_screen->attr(10, 0), 15);
  EXPECT_EQ(exit_screen->cursor.row, 14);
  EXPECT_EQ(exit_screen->cursor.col, 0);
  EXPECT_TRUE(exit_screen->cursor.visible);
  EXPECT_FALSE(fs::exists(home() + "/works/reply"));
}

TEST_F(StartupTest, WorkDirectoryHoldingConfigSysIsNeverWiped) {
  write_home("kelpo.ini", kGoodIni);
  write_home("works/config.sys", "FILES=40\r\n");
  write_home("works/MYBBS.INF", "x");
  const std::string keys = "<snap safety><Enter>";
  const Outcome run = kelpo({}, &keys);
  EXPECT_EQ(run.status, 1) << run.err;
  const ScreenSnapshot* shown = run.snap("safety");
  ASSERT_NE(shown, nullptr) << run.err;
  for (const char* line : {"Something might be wrong with your system",
                           "config.sys/command.com found in the directory",
                           "about to be erased, for the safety of your system",
                           "Kelpo is going to abort at this point", "Press any key please"})
    EXPECT_TRUE(shown->contains(line)) << line << "\n" << shown->text();
  EXPECT_TRUE(fs::exists(in_home("works/config.sys")));
  EXPECT_TRUE(fs::exists(in_home("works/MYBBS.INF")));
}

TEST_F(StartupTest, LeftoversOfAnInterruptedRunAreWipedAndReported) {
  write_home("kelpo.ini", kGoodIni);
  write_home("works/old.pkt", "x");
  write_home("works/reply/KP000001", "x");
  write_home("works/reply/sub/stuck", "x");  // keeps the reply directory from going
  const std::string keys = "<snap question>n";
  const Outcome run = kelpo({}, &keys);
  EXPECT_EQ(run.status, 0) << run.err;
  const ScreenSnapshot* asked = run.snap("question");
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(asked->contains("Is there another copy of Kelpo currently in the memory"));
  EXPECT_FALSE(fs::exists(in_home("works/old.pkt")));
  EXPECT_FALSE(fs::exists(in_home("works/reply/KP000001")));
  const std::string kept =
      "Directory " + in_home("works/reply") + " might have some files left\r\n";
  ASSERT_GE(run.out.size(), kept.size());
  EXPECT_EQ(run.out.substr(run.out.size() - kept.size()), kept);
}

TEST_F(StartupTest, SecondCopyConfirmedStopsWithoutTouchingTheWorkDirectories) {
  write_home("kelpo.ini", kGoodIni);
  write_home("works/reply/KP000001", "x");
  const std::string keys = "y<snap refused><Enter>n";
  const Outcome run = kelpo({}, &keys);
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_NE(run.snap("refused"), nullptr);
  EXPECT_TRUE(run.snap("refused")->contains("Can not run two Kelpo in the same time..."));
  EXPECT_TRUE(fs::exists(in_home("works/reply/KP000001")));
}

TEST_F(StartupTest, MissingHomeIsNamedAndNothingIsMade) {
  const std::string keys = "<snap message><Enter>";
  const Outcome run = run_program_under_test(scratch_, KELPO_BINARY, {},
                                             {{"KELPO_HOME", scratch_.file("nowhere")}}, &keys);
  EXPECT_EQ(run.status, 1) << run.err;
  ASSERT_NE(run.snap("message"), nullptr) << run.err;
  EXPECT_TRUE(run.snap("message")->contains("The program home does not exist"))
      << run.snap("message")->text();
  EXPECT_FALSE(fs::exists(scratch_.file("nowhere")));
}

TEST_F(StartupTest, TooFewFileEntriesEndsWithTheMessage) {
  write_home("kelpo.ini", kGoodIni);
  // The limit is lowered for the child only, through the shell that starts it.
  const Outcome run = run_program_under_test(
      scratch_, "/bin/sh", {"-c", std::string("ulimit -n 30 && exec ") + KELPO_BINARY},
      {{"KELPO_HOME", home()}});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "\nFiles=XXX in config.sys should be set to a value greater than 35");
}

// On a real terminal the farewell stays visible once the program has given the terminal back.
TEST_F(StartupTest, RealTerminalKeepsTheFarewell) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  write_home("kelpo.ini", kGoodIni);
  const std::string socket = scratch_.file("tmux.sock");
  const std::string tmux = "tmux -S '" + socket + "' ";
  const std::string command =
      "KELPO_HOME='" + home() + "' '" + KELPO_BINARY + "'; echo status=$?; sleep 60";
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 \"" + command + "\"").c_str()), 0);
  std::string pane;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    std::system((tmux + "capture-pane -p > '" + scratch_.file("pane") + "'").c_str());
    pane = scratch_.read("pane");
    if (pane.find("status=") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::system((tmux + "kill-server 2>/dev/null").c_str());
  EXPECT_NE(pane.find("status=0"), std::string::npos) << pane;
  EXPECT_NE(pane.find("Thanks for using Kelpo, the most compact OMR in Cyberspace"),
            std::string::npos)
      << pane;
}

}  // namespace
}  // namespace kelpo
