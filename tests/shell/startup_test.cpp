/*
 * Tests what surrounds a run of the program: the paths taken from its home directory, the address
 * book, the work directories at start and end, the replay of an unfinished packing, and the two
 * fatal exits. The functions under test take no home argument; they find their paths in a record
 * that derive_program_files fills for the whole process, so the fixture fills it first. Preparing
 * creates and enters the work directory, and cleaning then expects that state. The exits run in a
 * child process, and the parent checks what it left on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <cstdio>
#include <new>

#include "packetdir/reply_packing.h"
#include "platform/environment.h"
#include "platform/scripted_screen.h"
#include "settings/fatal.h"
#include "settings/program_files.h"
#include "settings/work_dirs.h"
#include "shell/shutdown.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// A scratch home; the current directory is put back afterwards, as the work directories
// change it.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    // The record belongs to the process, so without this a test would work on the paths of the
    // test before it.
    derive_program_files(home_.path() + "/");
  }
  // Runs before home_ is destroyed, so the process no longer stands in the work directory by then.
  void TearDown() override { fs::current_path(saved_cwd_); }

  std::string works(const std::string& name = "") const {
    return home_.file("works") + (name.empty() ? "" : "/" + name);
  }
  // Must match the program's own spelling of the path, as the leftover message is compared letter
  // by letter.
  std::string reply(const std::string& name = "") const {
    return works("reply") + (name.empty() ? "" : "/" + name);
  }

  test::TempDir home_;
  fs::path saved_cwd_;
};

TEST(ProgramFiles, NamesDerivedFromTheHome) {
  // A missing final slash is added, so both spellings give the same names.
  for (const char* home : {"/h/", "/h"}) {
    derive_program_files(home);
    const ProgramFiles& f = program_files();
    EXPECT_EQ(f.program_dir, "/h/") << home;
    EXPECT_EQ(f.ini_path, "/h/kelpo.ini");
    EXPECT_EQ(f.work_dir, "/h/works");
    EXPECT_EQ(f.reply_work_dir, "/h/works/reply");
    EXPECT_EQ(f.new_info_path, "/h/works/new.inf");
    EXPECT_EQ(f.host_dir, "/h/HOST");
    EXPECT_EQ(f.tagline_file, "/h/kelpo.tag");
    EXPECT_EQ(f.address_book, "/h/kelpo.adr");
    EXPECT_EQ(f.help_file, "/h/kelpo.hlp");
    EXPECT_EQ(f.manual, "/h/kelpo.doc");
    EXPECT_EQ(f.keyword_file, "/h/Kelpo.key");
    EXPECT_EQ(f.format_file, "/h/format.ini");
    EXPECT_EQ(f.groups_file, "/h/groups.ini");
  }
  // An explicit ini path is taken as it stands, not joined to the home.
  derive_program_files("/h/", "/elsewhere/other.ini");
  EXPECT_EQ(program_files().ini_path, "/elsewhere/other.ini");
}

TEST_F(HomeTest, AddressBookIsCreatedOnceWithItsSampleLine) {
  const std::string sample = address_book_sample_line();
  EXPECT_EQ(sample.find('*'), 26u);  // the name padded to 26 columns, then the markers
  EXPECT_LT(sample.find('*'), sample.find('$'));

  ASSERT_TRUE(ensure_address_book());
  EXPECT_EQ(home_.read("kelpo.adr"), sample + "\r\n");
  // Other content than the sample shows a kept file apart from one written afresh.
  home_.write("kelpo.adr", "mine\r\n");
  ASSERT_TRUE(ensure_address_book());
  EXPECT_EQ(home_.read("kelpo.adr"), "mine\r\n");
}

TEST_F(HomeTest, AddressBookSettingIsUsedOnlyForAnExistingFile) {
  home_.write("other.adr", "x\r\n");
  const std::string other = home_.file("other.adr");
  const std::string fallback = home_.file("kelpo.adr");
  struct Row {
    std::string setting, expected;
  };
  // The last pattern would match other.adr, yet it falls back too: the setting is a literal name,
  // not a search.
  const Row rows[] = {{"", fallback},
                      {"   ", fallback},
                      {other, other},
                      {home_.file("missing.adr"), fallback},
                      {home_.file("*.adr"), fallback}};
  for (const Row& r : rows)
    EXPECT_EQ(address_book_path(r.setting.c_str()), r.expected) << r.setting;
  EXPECT_EQ(address_book_path(nullptr), fallback);
}

TEST_F(HomeTest, PreparingMakesBothDirectoriesAndEntersTheWorkDirectory) {
  ASSERT_TRUE(prepare_work_dirs());
  EXPECT_TRUE(fs::is_directory(reply()));
  // Compares the directories themselves, as the path texts may differ where a link leads to the
  // temporary directory.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), works()));
}

TEST_F(HomeTest, PreparingWipesLeftoversOfAnEarlierRun) {
  home_.write("works/MYBBS.INF", "x");
  home_.write("works/reply/MYBBS.UPL", "x");
  home_.write("works/reply/KP000001", "x");
  home_.write("keep.txt", "x");
  ASSERT_TRUE(prepare_work_dirs());
  EXPECT_TRUE(fs::is_empty(works("reply")));
  // The one entry left is the reply directory itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(works()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::exists(home_.file("keep.txt")));
}

TEST_F(HomeTest, NoWipeWhereSystemFilesLie) {
  // Any letter case counts; the program stops before deleting anything.
  const char* const guarded[] = {"works/config.sys", "works/CONFIG.SYS", "works/Command.Com",
                                 "works/reply/command.com"};
  for (const char* name : guarded) {
    SCOPED_TRACE(name);
    // Removes the guarded file of the round before, which would stop the program by itself.
    fs::remove_all(works());
    home_.write(name, "x");
    home_.write("works/reply/KP000001", "reply");
    home_.write("works/MYBBS.INF", "x");
    // The exit ends a child process, but the disk is shared, so the checks below would see its
    // deletions.
    EXPECT_EXIT(prepare_work_dirs(), ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(fs::exists(home_.file(name)));
    EXPECT_TRUE(fs::exists(reply("KP000001")));
    if (std::string(name).find("reply") == std::string::npos) {
      EXPECT_TRUE(fs::exists(works("MYBBS.INF")));
    }
  }
}

TEST_F(HomeTest, CleaningEmptiesBothAndRemovesTheReplyDirectory) {
  ASSERT_TRUE(prepare_work_dirs());
  home_.write("works/a.msg", "x");
  home_.write("works/reply/b.msg", "x");
  EXPECT_TRUE(clean_work_dirs().empty());
  EXPECT_FALSE(fs::exists(reply()));
  EXPECT_TRUE(fs::is_directory(works()));
  EXPECT_TRUE(fs::is_empty(works()));
}

TEST_F(HomeTest, ReplyDirectoryThatCannotGoIsReported) {
  ASSERT_TRUE(prepare_work_dirs());
  // Cleaning deletes files but not subdirectories, so this one keeps the reply directory from
  // being removed.
  fs::create_directories(reply("sub"));
  home_.write("works/reply/b.msg", "x");
  const auto kept = clean_work_dirs();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0], "Directory " + reply() + " might have some files left");
  EXPECT_FALSE(fs::exists(reply("b.msg")));
}

TEST_F(HomeTest, DamagedInfoNoteIsDroppedWithoutRunningAnything) {
  // A usable note names the archiver on its first line and the packet on its second; each of these
  // lacks at least one.
  for (const char* note : {"", "\r\n", "zip\r\n", "\r\n/tmp/x.zip\r\n"}) {
    SCOPED_TRACE(note);
    fs::create_directories(reply());
    home_.write("works/reply/info", note);
    home_.write("works/reply/KP000001", "reply");
    ASSERT_TRUE(change_dir(reply()));
    replay_info();
    EXPECT_FALSE(fs::exists(reply("info")));
    EXPECT_TRUE(fs::exists(reply("KP000001")));
  }
}

TEST_F(HomeTest, InfoNoteRepacksTheRepliesIntoTheReplyPacket) {
  // The archiver stands in for the real one: it notes its arguments and whether the old
  // packet was still there when it ran, and makes the archive it was named unless told to fail.
  const std::string packet = home_.file("HOST/MYBBS.zip");
  // The first argument is the archive to make. The arguments are noted before the failure check,
  // so both rounds can compare them.
  home_.write("fake-zip", "#!/bin/sh\n{ for a in \"$@\"; do echo \"$a\"; done; [ -e '" + packet +
                              "' ] && echo old-packet-left; } > '" + home_.file("args") +
                              "'\n[ -e '" + home_.file("fail") +
                              "' ] && exit 1\necho new > \"$1\"\nexit 0\n");
  fs::permissions(home_.file("fake-zip"), fs::perms::owner_all);
  for (bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "archiver fails" : "archiver packs");
    if (fail) home_.write("fail", "");
    if (!fail) fs::remove(home_.file("fail"));
    home_.write("HOST/MYBBS.zip", "old packet");
    home_.write("works/reply/info", home_.file("fake-zip") + "\r\n" + packet + "\r\n");
    home_.write("works/reply/MYBBS.UPL", "index");
    home_.write("works/reply/KP000001", "reply");

    // If the replay waits for more keys than this one, ScriptEnded turns the wait into a failure
    // that shows the screen.
    start_scripted_screen("<Enter>");
    try {
      // The replay has to come before the wipe, which would delete the very replies it packs.
      ASSERT_TRUE(prepare_work_dirs(replay_info));
    } catch (const ScriptEnded&) {
      FAIL() << "the replay stopped at a message:\n" << screen_text();
    }
    // The archive is built under a .new name beside the old packet, which is replaced after the
    // archiver succeeds. The note itself is not packed.
    EXPECT_EQ(home_.read("args"), packet + ".new\nKP000001\nMYBBS.UPL\nold-packet-left\n");
    if (fail) {
      // Nothing is lost: the old packet, the replies and the note all wait for the next start.
      EXPECT_EQ(home_.read("HOST/MYBBS.zip"), "old packet");
      EXPECT_TRUE(fs::exists(reply("info")));
      EXPECT_TRUE(fs::exists(reply("KP000001")));
      EXPECT_FALSE(fs::exists(packet + ".new"));
    } else {
      EXPECT_EQ(home_.read("HOST/MYBBS.zip"), "new\n");
      EXPECT_TRUE(fs::is_empty(reply()));
    }
  }
}

// The fatal exits print to stdout; the child of the death test sends it to a file.
TEST(FatalExits, TooManyOpenFilesEndsTheProgramOtherErrorsReturn) {
  // For a retry hook, 0 means that the failed operation is not tried again.
  for (int16_t code : {2, 3, 5, 39}) EXPECT_EQ(too_many_files_hook(0, code, "/x/y"), 0) << code;
  test::TempDir scratch;
  const std::string out = scratch.file("out");
  // Only the child's stdout is redirected; status 9 tells a failed redirection from the expected
  // exit.
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(9);
        too_many_files_hook(1, 4, "/x/y.dat");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(scratch.read("out"), "\nToo many files opened (/x/y.dat)");
}

TEST(FatalExits, OutOfMemoryBeforeTheScreenIsUp) {
  test::TempDir scratch;
  const std::string out = scratch.file("out");
  // Calling the installed handler directly spares the test from using up memory, and the parent
  // keeps its own handler.
  EXPECT_EXIT(
      {
        if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(9);
        install_out_of_memory_hook();
        std::get_new_handler()();
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(scratch.read("out"), "\n\rOut of Memory!");
}

}  // namespace
}  // namespace kelpo
