/*
 * Checks the answers a DOS program expects about its surroundings: variables, program directory,
 * machine facts and directory calls. Environment variables and the current directory belong to the
 * whole process, so a test that changes them has to put them back. ScopedEnv does this for
 * variables, and the directory test returns to its starting point itself.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>

#include "platform/dos_errors.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

// Sets or unsets variables for one test and puts the old values back.
class ScopedEnv {
 public:
  // A null value unsets the variable.
  void set(const char* name, const char* value) {
    // The old value is saved on the first change only. A later set of the same name, as with
    // KELPO_HOME below, would otherwise save the test's own value and restore that.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // An empty optional records that the variable was not set, which differs from being set to an
  // empty string.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(Environment, TempAnswersTheFirstSetOfItsNames) {
  struct Case {
    const char* temp;
    const char* tmp;
    const char* tmpdir;
    const char* answer;
  } cases[] = {
      {"/t1", "/t2", "/t3", "/t1"},        {nullptr, "/t2", "/t3", "/t2"},
      {"", "/t2", "/t3", "/t2"},           {nullptr, nullptr, "/t3", "/t3"},
      {nullptr, nullptr, nullptr, "/tmp"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so one row's values are undone before the next row starts.
    ScopedEnv env;
    env.set("TEMP", c.temp);
    env.set("TMP", c.tmp);
    env.set("TMPDIR", c.tmpdir);
    // The order is TEMP, TMP, TMPDIR, then "/tmp". An empty value counts as not set: "" in TEMP
    // gives "/t2".
    EXPECT_EQ(env_lookup("temp"), c.answer);
    EXPECT_EQ(env_lookup("TeMp"), c.answer);
  }
}

TEST(Environment, NamesAreLookedUpInCapitals) {
  ScopedEnv env;
  env.set("PATH", "/usr/bin::/bin:");
  env.set("TMP", "/scratch");
  env.set("SHELL", "/bin/zsh");
  EXPECT_EQ(env_lookup("path"), "/usr/bin::/bin:");
  EXPECT_EQ(env_lookup("tmp"), "/scratch");
  // COMSPEC is answered from SHELL, with "/bin/sh" when that is unset.
  EXPECT_EQ(env_lookup("comspec"), "/bin/zsh");
  env.set("SHELL", nullptr);
  EXPECT_EQ(env_lookup("comspec"), "/bin/sh");
  EXPECT_EQ(env_lookup("kelpo_no_such_variable"), "");
  EXPECT_EQ(env_lookup(nullptr), "");
  // Empty pieces are dropped, so the double colon and the one at the end add no entries.
  EXPECT_EQ(split_search_path("/usr/bin::/bin:"), (std::vector<std::string>{"/usr/bin", "/bin"}));
  EXPECT_TRUE(split_search_path("").empty());
}

TEST(Environment, ProgramDirComesFromKelpoHomeOrTheUsersHome) {
  test::TempDir dir;
  ScopedEnv env;
  env.set("KELPO_HOME", dir.path().c_str());
  EXPECT_EQ(program_dir(), dir.path() + "/");
  env.set("KELPO_HOME", (dir.path() + "/").c_str());
  EXPECT_EQ(program_dir(), dir.path() + "/");
  env.set("KELPO_HOME", dir.file("missing").c_str());
  // A KELPO_HOME that names no directory gives an empty answer and does not fall back to HOME.
  EXPECT_EQ(program_dir(), "");
  env.set("KELPO_HOME", nullptr);
  env.set("HOME", "/home/someone");
  EXPECT_EQ(program_dir(), "/home/someone/.kelpo/");
}

TEST(Environment, MachineAnswers) {
  EXPECT_TRUE(std::regex_match(os_name(), std::regex("[A-Za-z]+ [0-9]+\\.[0-9]+"))) << os_name();
  std::string cpu = cpu_name();
  EXPECT_TRUE(cpu == "80686" || cpu == "unknown") << cpu;
  EXPECT_GT(free_memory_kb(), 0);
  EXPECT_EQ(multitasker_kind(), 0);
  EXPECT_EQ(dos_version(), 6);
  EXPECT_EQ(current_drive(), 3);
  EXPECT_TRUE(select_drive(1));
}

TEST(Environment, DirectoriesAreChangedIgnoringCaseAndMadeAsSpelled) {
  test::TempDir dir;
  std::string start;
  // Kept so that the test can go back; later tests would otherwise run in a scratch directory that
  // may be gone.
  ASSERT_TRUE(get_current_dir(start));
  int16_t error = -1;
  ASSERT_TRUE(make_dir(dir.file("Works"), &error));
  EXPECT_EQ(error, kDosOk);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("Works")));
  EXPECT_FALSE(make_dir(dir.file("Works"), &error));
  // A directory that already exists is reported as access denied, the same code as removing one
  // that is not empty.
  EXPECT_EQ(error, kDosAccessDenied);
  EXPECT_FALSE(make_dir(dir.file("none/reply"), &error));
  EXPECT_EQ(error, kDosPathNotFound);
  // The parent is found as "Works" despite the capitals, while the new last part keeps its
  // spelling. The error argument may be left out.
  ASSERT_TRUE(make_dir(dir.file("WORKS/reply")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("Works/reply")));

  ASSERT_TRUE(change_dir(dir.file("works/REPLY")));
  std::string here;
  ASSERT_TRUE(get_current_dir(here));
  // Both sides are made canonical because the scratch path may run through symbolic links.
  EXPECT_EQ(std::filesystem::canonical(here), std::filesystem::canonical(dir.file("Works/reply")));
  EXPECT_FALSE(change_dir(dir.file("elsewhere"), &error));
  EXPECT_EQ(error, kDosPathNotFound);
  ASSERT_TRUE(change_dir(start));

  dir.write("Works/reply/left.txt", "x");
  EXPECT_FALSE(remove_dir(dir.file("works/reply"), &error));
  EXPECT_EQ(error, kDosAccessDenied);
  std::filesystem::remove(dir.file("Works/reply/left.txt"));
  EXPECT_TRUE(remove_dir(dir.file("works/reply")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("Works/reply")));
}

}  // namespace
}  // namespace kelpo
