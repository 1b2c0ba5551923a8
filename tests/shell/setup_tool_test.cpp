#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// Runs the set-up tool on `dir` with the given environment settings in front; returns its exit
// status. Output goes to `log` in the scratch directory.
int run_setup(const test::TempDir& scratch, const std::string& dir,
              const std::string& environment = "VISUAL=test-editor") {
  std::string command = "timeout 60 env " + environment + " '" KELPO_SETUP_BINARY "' '" + dir +
                        "' >'" + scratch.file("log") + "' 2>&1 </dev/null";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void quiet(const char*) {}

TEST(SetupTool, MakesAReadyHome) {
  test::TempDir scratch;
  const std::string home = scratch.file("new/home");
  ASSERT_EQ(run_setup(scratch, home), 0) << scratch.read("log");

  for (const char* sub : {"download", "upload", "folders"})
    EXPECT_TRUE(fs::is_directory(home + "/" + sub)) << sub;
  EXPECT_FALSE(fs::exists(home + "/works"));

  ConfigRecord r;
  auto previous = set_settings_message_hook(quiet);
  ASSERT_TRUE(load_settings(home + "/kelpo.ini", r));
  set_settings_message_hook(previous);
  EXPECT_EQ(std::string(r.down_load), home + "/download");
  EXPECT_EQ(std::string(r.up_load), home + "/upload");
  EXPECT_EQ(std::string(r.folder_dir), home + "/folders");
  EXPECT_STREQ(r.editor, "test-editor");
  EXPECT_STRNE(r.EXT_BW, "");
  EXPECT_STRNE(r.EXT_qwk, "");
  EXPECT_STRNE(r.EXT_INTERNET, "");
  EXPECT_EQ(r.page_len, 56);
  EXPECT_EQ(r.is_redirect, 1);

  // Every key of the table is in the file: writing the record back adds no line.
  IniFile ini = ini_load(home + "/kelpo.ini");
  std::size_t lines = 0;
  for (const IniSection& s : ini.sections) lines += s.lines.size();
  transfer_settings(ini, r, SettingsDirection::kWrite);
  std::size_t after = 0;
  for (const IniSection& s : ini.sections) after += s.lines.size();
  EXPECT_EQ(after, lines);
}

TEST(SetupTool, EditorComesFromTheEnvironmentThenNanoThenVi) {
  struct Case {
    const char* environment;
    const char* programs;  // put on PATH
    const char* editor;
  };
  const Case cases[] = {
      {"VISUAL=vis EDITOR=ed", "nano", "vis"},
      {"-u VISUAL EDITOR=ed", "nano", "ed"},
      // A chooser would ask the user to pick an editor before the first message.
      {"-u VISUAL -u EDITOR", "sensible-editor nano vi", "nano"},
      {"-u VISUAL -u EDITOR", "sensible-editor vi", "vi"},
  };
  for (const Case& c : cases) {
    test::TempDir scratch;
    std::string programs = c.programs;
    for (std::size_t at = 0, end; at < programs.size(); at = end + 1) {
      end = programs.find(' ', at);
      if (end == std::string::npos) end = programs.size();
      scratch.write("bin/" + programs.substr(at, end - at), "#!/bin/sh\n");
    }
    const std::string home = scratch.file("home");
    ASSERT_EQ(run_setup(scratch, home, std::string(c.environment) + " PATH=" + scratch.file("bin")),
              0)
        << scratch.read("log");
    ConfigRecord r;
    ASSERT_TRUE(load_settings(home + "/kelpo.ini", r));
    EXPECT_STREQ(r.editor, c.editor) << c.environment << " / " << c.programs;
  }
}

TEST(SetupTool, NewHomeKeepsReadingStatus) {
  test::TempDir scratch;
  const std::string home = scratch.file("home");
  ASSERT_EQ(run_setup(scratch, home), 0) << scratch.read("log");
  ConfigRecord r;
  ASSERT_TRUE(load_settings(home + "/kelpo.ini", r));
  EXPECT_EQ(r.use_bookmark, 1);
  // Quotes carry a prefix: the sender's initials on Fidonet, "> " on the Internet.
  EXPECT_STREQ(r.Quote_Fido, " @mFinitial.> ");
  EXPECT_STREQ(r.Quote_Internet, "> ");
}

// An argument that starts with "-" is an option, never a home: --help and -h print the usage
// (status 0), anything else is refused; in no case is a directory made.
TEST(SetupTool, OptionsAreNeverTakenForAHome) {
  struct Case {
    const char* argument;
    int status;
  };
  for (const Case& c : {Case{"--help", 0}, Case{"-h", 0}, Case{"-x", 1}, Case{"--home", 1}}) {
    test::TempDir scratch;
    std::string command = "cd '" + scratch.path() + "' && timeout 60 '" KELPO_SETUP_BINARY "' " +
                          c.argument + " >log 2>&1 </dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.argument;
    EXPECT_NE(scratch.read("log").find("usage: kelpo-setup DIR"), std::string::npos)
        << c.argument << ": " << scratch.read("log");
    EXPECT_EQ(scratch.read("log").find("Program home ready"), std::string::npos) << c.argument;
    EXPECT_FALSE(fs::exists(scratch.file(c.argument))) << c.argument;
  }
}

TEST(SetupTool, SecondRunKeepsEditedSettings) {
  test::TempDir scratch;
  const std::string home = scratch.file("home");
  ASSERT_EQ(run_setup(scratch, home), 0) << scratch.read("log");
  scratch.write("home/kelpo.ini", scratch.read("home/kelpo.ini") + "; edited by hand\r\n");
  const std::string edited = scratch.read("home/kelpo.ini");
  fs::remove(home + "/upload");

  ASSERT_EQ(run_setup(scratch, home), 0) << scratch.read("log");
  EXPECT_EQ(scratch.read("home/kelpo.ini"), edited);
  EXPECT_NE(scratch.read("log").find("left unchanged"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(home + "/upload"));

  // A settings file spelt in other letters is the same file to the program.
  fs::rename(home + "/kelpo.ini", home + "/Kelpo.INI");
  ASSERT_EQ(run_setup(scratch, home), 0) << scratch.read("log");
  EXPECT_FALSE(fs::exists(home + "/kelpo.ini"));
}

TEST(SetupTool, FailsClearly) {
  test::TempDir scratch;
  scratch.write("plain", "x");
  EXPECT_EQ(run_setup(scratch, scratch.file("plain")), 1);
  EXPECT_NE(scratch.read("log").find("not a directory"), std::string::npos);

  // The settings hold paths of at most 69 characters.
  EXPECT_EQ(run_setup(scratch, scratch.file(std::string(80, 'd'))), 1);
  EXPECT_NE(scratch.read("log").find("longer than"), std::string::npos);
  EXPECT_FALSE(fs::exists(scratch.file(std::string(80, 'd') + "/kelpo.ini")));

  // Short enough for the directories, too long for the archiver commands beside them.
  // home/kelpo-unzip is 65 characters, one more than its field holds.
  const std::string name(53 - scratch.path().size(), 'a');
  ASSERT_LT(scratch.file(name + "/download").size(), 70u);
  EXPECT_EQ(run_setup(scratch, scratch.file(name)), 1);
  EXPECT_NE(scratch.read("log").find("too long for the archiver command"), std::string::npos)
      << scratch.read("log");
  EXPECT_FALSE(fs::exists(scratch.file(name + "/kelpo.ini")));
}

}  // namespace
}  // namespace kelpo
