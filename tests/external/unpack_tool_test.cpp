// kelpo-unpack, the default unpack command, run as the program runs it: in the directory to
// unpack into, on real archives made by zip, some of them made hostile.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A file that cannot be opened reads as empty, so a caller that must tell the two apart has to
// check for the file first.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry of a directory: plain files with their bytes, anything else marked. The test
// harness keeps the program's output beside it (".session-*").
Files entries_of(const std::string& dir) {
  // The map sorts by name, so the order in which the directory lists its entries does not matter
  // when two results are compared.
  Files out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".session-")) continue;
    // Links are tested first because is_directory() and reading both follow them; a link would
    // otherwise pass for the thing it points to.
    if (e.is_symlink())
      out[name] = "<link>";
    else if (e.is_directory())
      out[name] = "<dir>";
    else
      out[name] = read_file(e.path());
  }
  return out;
}

// Replaces every `from` in `bytes` by `to` of the same length: a member's name in the local
// and the central header, which no checksum covers.
void rename_member(std::string& bytes, const std::string& from, const std::string& to) {
  // The headers hold the length of the name and the offsets of what follows. A name of another
  // length would shift the bytes and damage the archive instead of just renaming a member.
  ASSERT_EQ(from.size(), to.size());
  int replaced = 0;
  // The search goes on from the replaced spot itself, so `to` must differ from `from`, or the same
  // place would be found again without end.
  for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at)) {
    bytes.replace(at, from.size(), to);
    ++replaced;
  }
  // Exactly two places are expected, so the name must not occur in the data of any member or in
  // another name.
  EXPECT_EQ(replaced, 2) << from;
}

// Builds archives with zip() and runs the tool on them with unpack(). Sources lie in make/, the
// archive beside it, and the tool works in into/, so a file written to the directory above into/
// shows up in a listing of `dir`.
class UnpackTool : public ::testing::Test {
 protected:
  // Zips the files of `make/` (names as they are there, links stored as links) into `name`.
  std::string zip(const Files& files, const std::vector<std::pair<std::string, std::string>>& links,
                  const std::string& name) {
    // Starts from an empty directory, so files of an earlier archive do not remain among the
    // sources.
    fs::remove_all(dir.file("make"));
    fs::create_directories(dir.file("make"));
    std::string list;
    // The map hands the files to zip in name order. That puts PLACEHOLD06 before PLACEHOLD07 in
    // the archive, which decides which of two members with the same final name comes later.
    for (const auto& [file, data] : files) {
      dir.write("make/" + file, data);
      list += " '" + file + "'";
    }
    for (const auto& [link, target] : links) {
      fs::create_symlink(target, dir.file("make/" + link));
      list += " '" + link + "'";
    }
    const std::string archive = dir.file(name);
    // The command changes into make/ so that members are stored without a directory, which is why
    // the archive needs its full path. Names stand in single quotes and must not contain one
    // themselves.
    const std::string command =
        "cd '" + dir.file("make") + "' && zip -q -y '" + archive + "'" + list;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return archive;
  }
  test::Session unpack(const std::vector<std::string>& args) {
    // Made here because some tests remove the directory before each run.
    fs::create_directories(dir.file("into"));
    return test::run_program_for_test(KELPO_UNPACK_BINARY, args, {}, dir.file("into"), 60);
  }

  test::TempDir dir;
};

// Each hostile name is cut down to the part after its last slash or backslash and the file lands
// in the current directory; the blanks that pad a name to 11 characters stay part of it. What is
// already there decides the rest: an older plain file is replaced, while a link or a directory is
// kept and the member is reported and skipped.
TEST_F(UnpackTool, HostileMembersComeOutAsPlainFilesHereOnly) {
  const Files files = {
      {"PLACEHOLD01", "parent"},     {"PLACEHOLD02", "absolute"}, {"PLACEHOLD03", "dos path"},
      {"PLACEHOLD04", "in the way"}, {"PLACEHOLD05", "dir here"}, {"PLACEHOLD06", "first"},
      {"PLACEHOLD07", "second"},     {"OLD.TXT", "new"},          {"CONTROL.DAT", "control"}};
  // Both links are stored as link members. Neither LINK nor DEV is in the expected listing below:
  // such members are left out without making the run fail.
  std::string archive = zip(files, {{"LINK", "/etc/passwd"}, {"DEV", "/dev/zero"}}, "EVIL.ZIP");
  std::string bytes = read_file(archive);
  rename_member(bytes, "PLACEHOLD01", "../../e.txt");
  rename_member(bytes, "PLACEHOLD02", "/tmp/ab.txt");
  rename_member(bytes, "PLACEHOLD03", "DOS\\B.TXT  ");
  rename_member(bytes, "PLACEHOLD04", "sub/way.txt");
  rename_member(bytes, "PLACEHOLD05", "a/b/dir.txt");
  // Two members whose names end alike: the later one stays.
  rename_member(bytes, "PLACEHOLD06", "1/SAME.TXT ");
  rename_member(bytes, "PLACEHOLD07", "2/SAME.TXT ");
  // The temporary stream is closed at the end of this statement, so the whole archive is on disk
  // before the tool opens it.
  std::ofstream(archive, std::ios::binary) << bytes;

  // Already here: a link to a file outside, a directory and an older file.
  fs::create_directories(dir.file("into/dir.txt"));
  dir.write("victim.txt", "keep me");
  fs::create_symlink(dir.file("victim.txt"), dir.file("into/way.txt"));
  dir.write("into/OLD.TXT", "old");
  // Taken after the last change to the surroundings and before the run. It holds the bytes of the
  // archive and of victim.txt, so a change to either would be noticed too.
  const Files outside_before = entries_of(dir.path());

  const test::Session s = unpack({archive});
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.err.find("way.txt is in the way"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("dir.txt is in the way"), std::string::npos) << s.err;
  EXPECT_EQ(entries_of(dir.file("into")), (Files{{"e.txt", "parent"},
                                                 {"ab.txt", "absolute"},
                                                 {"B.TXT  ", "dos path"},
                                                 {"way.txt", "<link>"},
                                                 {"dir.txt", "<dir>"},
                                                 {"SAME.TXT ", "second"},
                                                 {"OLD.TXT", "new"},
                                                 {"CONTROL.DAT", "control"}}));
  // Writing through the link way.txt would have changed this file.
  EXPECT_EQ(read_file(dir.file("victim.txt")), "keep me");
  Files outside_after = entries_of(dir.path());
  EXPECT_EQ(outside_after, outside_before);
  // Another program may own a file of this name in /tmp, so just one with the member's content
  // counts as a failure.
  EXPECT_FALSE(fs::exists("/tmp/ab.txt") && read_file("/tmp/ab.txt") == "absolute");
  struct stat made, source;
  ASSERT_EQ(stat(dir.file("into/CONTROL.DAT").c_str(), &made), 0);
  // zip() leaves make/ in place, so the time of the source file can still be compared with that of
  // the unpacked one.
  ASSERT_EQ(stat(dir.file("make/CONTROL.DAT").c_str(), &source), 0);
  // ZIP keeps times to two seconds.
  EXPECT_LE(std::llabs(static_cast<long long>(made.st_mtime - source.st_mtime)), 2);
}

TEST_F(UnpackTool, DamagedArchivesFailClearlyAndLeaveNoPart) {
  Files files;
  for (int i = 0; i < 6; ++i) {
    std::string data;
    // Member i lists the multiples of i + 7, for F0.TXT "0 7 14 ", so no two members have the same
    // content and a mix-up would show.
    for (int n = 0; n < 4000; ++n) data += std::to_string(n * (i + 7)) + " ";
    files["F" + std::to_string(i) + ".TXT"] = data;
  }
  const std::string sound = read_file(zip(files, {}, "SOUND.ZIP"));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in half", sound.substr(0, sound.size() / 2)},
      {"cut before its listing", sound.substr(0, sound.size() - 200)},
      {"a text file", "This is no archive at all\r\n"},
      {"only a signature", "PK\x03\x04"},
      {"a flipped byte in a member",
       [&] {
         // XOR with a non-zero value changes the byte whatever it was, while the length of the
         // archive stays the same.
         std::string b = sound;
         b[b.size() / 3] ^= 0x5A;
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left by the case before would otherwise be taken for output of this one.
    fs::remove_all(dir.file("into"));
    dir.write("BAD.ZIP", c.bytes);
    const test::Session s = unpack({"-o", dir.file("BAD.ZIP")});
    EXPECT_EQ(s.status, 2) << s.err;
    EXPECT_NE(s.err.find("kelpo-unpack: " + dir.file("BAD.ZIP")), std::string::npos) << s.err;
    // Whatever came out is whole.
    for (const auto& [name, data] : entries_of(dir.file("into"))) {
      ASSERT_TRUE(files.count(name)) << name;
      // Compared inside EXPECT_TRUE so that a failure prints the name and not thousands of bytes
      // of data.
      EXPECT_TRUE(data == files.at(name)) << name;
    }
  }
  const test::Session missing = unpack({dir.file("NONE.ZIP")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("NONE.ZIP"), std::string::npos) << missing.err;
}

// Status 1 stands for a command line the tool does not accept, as against 2 for an archive it
// cannot read. The command words "e" and "ew" and the options shown are accepted before the
// archive name; "a" and "u" are refused.
TEST_F(UnpackTool, TakesTheUnpackCommandLinesAndRefusesPacking) {
  const std::string archive = zip({{"A.TXT", "a"}}, {}, "P.ZIP");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{archive}, 0, ""},
      {{"e", "-std", archive}, 0, ""},
      {{"ew", archive}, 0, ""},
      {{"-o", "-j", archive}, 0, ""},
      {{"a", "-m", archive, "A.TXT"}, 1, "cannot pack or update archives"},
      {{"u", archive}, 1, "cannot pack or update archives"},
      {{}, 1, "no archive named"},
      {{"-o"}, 1, "no archive named"},
      {{archive, "A.TXT"}, 1, "members cannot be named"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir.file("into"));
    const test::Session s = unpack(c.args);
    const std::string line = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(s.status, c.status) << line << ": " << s.err;
    EXPECT_NE(s.err.find(c.says), std::string::npos) << line << ": " << s.err;
    // A refused command line must not have unpacked anything, even where it names a sound archive.
    EXPECT_EQ(entries_of(dir.file("into")), c.status == 0 ? (Files{{"A.TXT", "a"}}) : Files{})
        << line;
  }
}

}  // namespace
}  // namespace kelpo
