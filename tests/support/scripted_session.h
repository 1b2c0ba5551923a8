#pragma once
// End-to-end sessions: the real kelpo on a program home of its own, driven by a key script,
// with the screens it showed read back by name.
//
//   TEST(MainMenu, QuitsFromTheMenu) {
//     kelpo::test::Session s = kelpo::test::run_kelpo("<snap menu><Alt-x>");
//     EXPECT_TRUE(s.snap("menu").contains("Bluewave"));
//     EXPECT_EQ(s.status, 0);
//   }
//
// The script syntax is the scripted screen's (platform/scripted_screen.h): typed text, <Enter>,
// <F10>, <Alt-x>, ... and <snap NAME> marks. A program still waiting for a key when the script
// is spent ends with status 3 and a "script-end" snapshot; closing the screen adds "exit".

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo::test {

struct Session {
  int status = -1;  // the exit status; -1 when killed by a signal or the time limit
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
  std::vector<ScreenSnapshot> snaps;

  // The last snapshot of that name; a missing one fails the test and gives an empty screen.
  const ScreenSnapshot& snap(const std::string& name) const;
  bool has_snap(const std::string& name) const;
  std::string snap_names() const;  // "a, b, exit", for messages
};

struct RunOptions {
  int rows = 25;
  bool mono = false;
  int timeout_seconds = 30;
  std::map<std::string, std::string> env;  // set for the program (an empty value unsets)
};

// A program home made by the set-up tool (KELPO_SETUP_BINARY) in a scratch directory.
class KelpoHome {
 public:
  KelpoHome();
  const std::string& path() const { return home_; }  // ends in "/"
  std::string file(const std::string& name) const { return home_ + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Gives `key` of kelpo.ini the value as it is written there (quotes included); false when
  // the settings have no such key.
  bool set_setting(const std::string& key, const std::string& value) const;

  // Runs KELPO_BINARY with KELPO_HOME set to this home, `args`, no standard input and the
  // key script; waits at most the time limit.
  Session run(const std::string& script, const std::vector<std::string>& args = {},
              const RunOptions& options = {}) const;

 private:
  TempDir dir_;
  std::string home_;
};

// A fresh home and one run on it.
Session run_kelpo(const std::string& script, const std::vector<std::string>& args = {},
                  const RunOptions& options = {});

std::string read_file(const std::string& path);  // "" when it cannot be read

// The names of the files an archive holds, unpacked with the real unzip into `dir` (emptied
// first); a failing unzip fails the test.
std::set<std::string> unzip_names(const std::string& archive, const std::string& dir);

// Runs any program the same way: no standard input, output collected, a time limit.
Session run_program_for_test(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::string& work_dir, int timeout_seconds);

}  // namespace kelpo::test
