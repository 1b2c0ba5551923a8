#pragma once
// What the tests of outside programs share: a scratch directory that is the current one for
// the test, scripts written into it, PATH pointing there first, and a scripted screen.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo::test {

class ProgramFixture {
 public:
  ProgramFixture() : old_cwd_(std::filesystem::current_path()) {
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (bin_.path() + ":" + old_path_).c_str(), 1);
    std::filesystem::current_path(work_.path());
  }
  ~ProgramFixture() {
    std::filesystem::current_path(old_cwd_);
    setenv("PATH", old_path_.c_str(), 1);
  }
  ProgramFixture(const ProgramFixture&) = delete;
  ProgramFixture& operator=(const ProgramFixture&) = delete;

  // An executable shell script in the PATH directory; returns its path.
  std::string script(const std::string& name, const std::string& body) const {
    bin_.write(name, "#!/bin/sh\n" + body);
    chmod(bin_.file(name).c_str(), 0755);
    return bin_.file(name);
  }
  // A script that writes each of its arguments on a line of `log` (in the work directory).
  std::string arg_logger(const std::string& name) const {
    return script(name, "for a do printf '%s\\n' \"$a\"; done > \"" + work_.file("args.log") +
                            "\"\nexit 0\n");
  }
  std::vector<std::string> logged_args() const {
    std::ifstream in(work_.file("args.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  const TempDir& work() const { return work_; }  // the current directory
  const TempDir& bin() const { return bin_; }

 private:
  TempDir work_;
  TempDir bin_;
  std::filesystem::path old_cwd_;
  std::string old_path_;
};

// The screen of a test: keys from `script`, snapshots readable afterwards.
inline void open_screen(const std::string& keys = "") {
  start_scripted_screen(keys);
}

// The text of a message box the runner showed, taken by a <snap NAME> mark before its key.
inline bool snapshot_shows(const std::string& name, const std::string& text) {
  const ScreenSnapshot* snap = find_snapshot(name);
  return snap && snap->contains(text);
}

}  // namespace kelpo::test
