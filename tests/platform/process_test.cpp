/*
 * Runs real child processes through run_child and checks the reported outcome: the exit code,
 * whether the program started, and the error number if it did not. Passing an output callback
 * selects piped mode, so the first two tests repeat their cases with and without one. The last
 * test looks programs up on a PATH it sets itself and restores.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace kelpo {
namespace {

const std::string kSh = "/bin/sh";

ChildOutcome run_sh(const std::string& script, std::string* output = nullptr,
                    std::vector<std::string> extra = {}) {
  // With sh -c the word after the script becomes $0, so the extra arguments start at $1.
  std::vector<std::string> argv{"sh", "-c", script, "sh"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  if (!output) return run_child(kSh, argv);
  return run_child(kSh, argv, [&](std::string_view b) { output->append(b); });
}

void write_program(const test::TempDir& dir, const std::string& name, const std::string& body,
                   mode_t mode) {
  dir.write(name, body);
  chmod(dir.file(name).c_str(), mode);
}

TEST(Process, ExitCodesAndSignals) {
  struct Case {
    const char* script;
    // Death by a signal is reported as 128 plus its number: SIGKILL is 9, which gives 137.
    int code;
  } cases[] = {{"exit 0", 0}, {"exit 1", 1}, {"exit 255", 255}, {"kill -KILL $$", 128 + SIGKILL}};
  for (const Case& c : cases) {
    for (bool piped : {false, true}) {
      std::string out;
      ChildOutcome r = run_sh(c.script, piped ? &out : nullptr);
      EXPECT_TRUE(r.started) << c.script;
      EXPECT_EQ(r.exit_code, c.code) << c.script << (piped ? " piped" : "");
    }
  }
}

TEST(Process, ProgramsThatCannotStart) {
  test::TempDir dir;
  write_program(dir, "plain.txt", "not a program\n", 0644);
  write_program(dir, "orphan", "#!/nonexistent/interpreter\n", 0755);
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    std::string path;
    // 2 is expected where the path or its interpreter does not exist, 5 for a file without execute
    // permission or a directory.
    int16_t error;
  } cases[] = {
      {dir.file("missing"), 2},   {dir.file("orphan"), 2},  // its interpreter is missing
      {dir.file("plain.txt"), 5}, {dir.file("folder"), 5}, {"", 2},
  };
  for (const Case& c : cases) {
    for (bool piped : {false, true}) {
      std::string out;
      ChildOutcome r = piped ? run_child(c.path, {"x"}, [&](std::string_view b) { out += b; })
                             : run_child(c.path, {"x"});
      EXPECT_FALSE(r.started) << c.path;
      EXPECT_EQ(r.dos_error, c.error) << c.path;
      EXPECT_EQ(out, "");
    }
  }
}

TEST(Process, ArgumentsReachTheChildUntouched) {
  std::string out;
  // printf repeats its format for each argument, so a split, expanded or dropped one would change
  // the bracketed text.
  run_sh("printf '[%s]' \"$0\" \"$@\"", &out, {"a b", "$HOME", "*", ";", "", "x,y"});
  EXPECT_EQ(out, "[sh][a b][$HOME][*][;][][x,y]");
}

TEST(Process, PipedChildMergesOutputAndReadsNothing) {
  std::string out;
  // cat copies its input until end of file, so the script reaches "echo done" only if the child's
  // input is already at its end.
  ChildOutcome r = run_sh("echo out; echo err >&2; cat; echo done", &out);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(out, "out\nerr\ndone\n");

  // Large output arrives whole, in order.
  out.clear();
  run_sh("i=0; while [ $i -lt 20000 ]; do echo line$i; i=$((i+1)); done", &out);
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(out, expected);
}

TEST(Process, PipedChildHasNoTerminal) {
  std::string out;
  // Opening /dev/tty fails without a controlling terminal; the subshell keeps that failed
  // redirection from ending the script.
  run_sh("if (: </dev/tty) 2>/dev/null; then echo tty; else echo none; fi", &out);
  EXPECT_EQ(out, "none\n");
}

TEST(Process, GrandchildHoldingThePipeDoesNotHoldUs) {
  std::string out;
  // The background sleep inherits the pipe's write end, so waiting for end of file would take 100
  // seconds. The shell's own exit has to end the call.
  ChildOutcome r = run_sh("sleep 100 & echo $!; exit 4", &out);
  EXPECT_EQ(r.exit_code, 4);
  const int grandchild = std::atoi(out.c_str());
  ASSERT_GT(grandchild, 0);
  kill(grandchild, SIGKILL);
}

TEST(Process, FindProgramAndMakeExecutable) {
  test::TempDir dir;
  write_program(dir, "tool", "#!/bin/sh\n", 0644);
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  setenv("PATH", (dir.path() + ":/bin:/usr/bin").c_str(), 1);

  EXPECT_EQ(find_program("tool"), "");  // not executable yet
  EXPECT_TRUE(make_executable(dir.file("tool")));
  EXPECT_EQ(find_program("tool"), dir.file("tool"));
  EXPECT_EQ(find_program(dir.file("tool")), dir.file("tool"));
  EXPECT_NE(find_program("sh"), "");
  EXPECT_EQ(find_program("no-such-program-here"), "");
  EXPECT_EQ(find_program(dir.file("none")), "");
  EXPECT_EQ(find_program(""), "");
  EXPECT_FALSE(make_executable(dir.file("none")));
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
}  // namespace kelpo
