// The archivers a new home is set up with, run the way the program's callers run them:
// unpacking a mail packet, updating it when it is closed, packing replies with "*.*",
// finishing an interrupted packing and unpacking a reply packet.

#include "external/archiver_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "external/archivers.h"
#include "external/program_fixture.h"
#include "external/runner.h"
#include "settings/config_record.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "tui/screen.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// A stored level-0 LHA archive ("-lh0-"), as no free tool can make one.
std::string lzh_archive(const Files& files) {
  auto crc16 = [](const std::string& data) {
    unsigned crc = 0;
    for (unsigned char b : data) {
      crc ^= b;
      for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string out;
  for (const auto& [name, data] : files) {
    std::string body = "-lh0-" + le(data.size(), 4) + le(data.size(), 4) + le(0x5A210000, 4);
    body += std::string("\x20\x00", 2) + static_cast<char>(name.size()) + name + le(crc16(data), 2);
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out += static_cast<char>(body.size()) + std::string(1, static_cast<char>(sum)) + body + data;
  }
  return out + '\0';
}

// A RAR 1.5-4.x archive of stored files.
std::string rar_archive(const Files& files) {
  auto crc32 = [](const std::string& data) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : data) {
      crc ^= b;
      for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
  };
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  auto block = [&](int type, int flags, const std::string& rest) {
    std::string body =
        std::string(1, static_cast<char>(type)) + le(flags, 2) + le(7 + rest.size(), 2) + rest;
    return le(crc32(body) & 0xFFFF, 2) + body;
  };
  std::string out = std::string("Rar!\x1a\x07\x00", 7) + block(0x73, 0, std::string(6, '\0'));
  for (const auto& [name, data] : files) {
    std::string rest = le(data.size(), 4) + le(data.size(), 4) + '\0' + le(crc32(data), 4) +
                       le(0x5A210000, 4) + '\x14' + '\x30' + le(name.size(), 2) + le(0x20, 4) +
                       name;
    out += block(0x74, 0x8000, rest) + data;
  }
  return out + block(0x7B, 0x4000, "");
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DefaultArchivers : public ::testing::Test, public test::ProgramFixture {
 protected:
  void SetUp() override {
    saved_ = config();
    home_ = home_dir_.path() + "/";
    ASSERT_TRUE(install_archiver_adapters(home_));
    IniFile ini;
    IniSection& section = ini.sections.emplace_back();
    section.header = "[archiver]";
    for (const auto& [key, value] : default_archiver_settings(home_))
      ini_add_key(section, key, value);
    transfer_settings(ini, config(), SettingsDirection::kRead);
    archivers_take_settings(config());
    fs::create_directories(work().file("works/X"));
    fs::create_directories(work().file("down"));
    fs::create_directories(work().file("up"));
    test::open_screen();
  }
  void TearDown() override { config() = saved_; }

  // Every plain file of a directory with its bytes.
  Files files_in(const std::string& dir) const {
    Files out;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file()) out[e.path().filename().string()] = read_file(e.path());
    return out;
  }
  void put_files(const std::string& dir, const Files& files) const {
    fs::remove_all(work().file(dir));
    fs::create_directories(work().file(dir));
    for (const auto& [name, data] : files) work().write(dir + "/" + name, data);
  }
  // Runs `command` + `arguments` from inside `dir`, as the packing callers do.
  bool run_in(const std::string& dir, const ArchiverCommand& command, const std::string& arguments,
              bool swap, bool redirect) const {
    fs::current_path(work().file(dir));
    bool ok =
        run_program(command.command.c_str(), (command.suffix + arguments).c_str(),
                    {.swap = swap, .redirect = redirect && command.redirect, .title = "Packing"});
    fs::current_path(work().path());
    return ok;
  }

  std::string home_;

 private:
  test::TempDir home_dir_;
  ConfigRecord saved_;
};

TEST_F(DefaultArchivers, SettingsNameTheInstalledAdapters) {
  const Files expected_keys = {{"default", "0"},
                               {"ZIP", home_ + "kelpo-zip"},
                               {"UNZIP", home_ + "kelpo-unpack"},
                               {"ARC", home_ + "kelpo-arc"},
                               {"LZH", home_ + "kelpo-unpack"},
                               {"PAK", ""},
                               {"ARJ", home_ + "kelpo-arj"},
                               {"UC2", ""},
                               {"RAR", home_ + "kelpo-unpack"}};
  Files got;
  for (const auto& [key, value] : default_archiver_settings(home_)) got[key] = value;
  EXPECT_EQ(got, expected_keys);
  for (const auto& [key, value] : got) {
    if (value.size() < 2) continue;
    struct stat st;
    ASSERT_EQ(stat(value.c_str(), &st), 0) << value;
    EXPECT_EQ(st.st_mode & 0777, 0755u) << value;
  }
  EXPECT_STREQ(config().ARJ, (home_ + "kelpo-arj").c_str());
  EXPECT_STREQ(config().PAK, "");
  // Installing again refreshes the scripts.
  std::ofstream(home_ + "kelpo-zip") << "stale";
  ASSERT_TRUE(install_archiver_adapters(home_));
  EXPECT_EQ(read_file(home_ + "kelpo-zip"), read_file(KELPO_DATA_DIR "/archivers/kelpo-zip"));
}

TEST_F(DefaultArchivers, PackUnpackAndUpdateRoundTrips) {
  // Names of 8.3 form, as ARC holds no others; two that an archiver could take for an option
  // or for a list of names to read.
  const Files replies = {{"KELPO.UPL", std::string("index\0bytes", 11)},
                         {"KP000001", "Hello there\r\n"},
                         {"-ODD.TXT", "dash"},
                         {"!LIST", "/etc/hostname\n"}};
  for (int archiver : {kArchiverZip, kArchiverArc, kArchiverArj}) {
    SCOPED_TRACE(archiver_name(archiver));
    const std::string packet = work().file("up/KELPO.NEW");
    fs::remove(packet);

    // Packing replies: everything in the directory, with and without an extension.
    put_files("reply", replies);
    ASSERT_TRUE(run_in("reply", pack_command(archiver), " " + packet + " *.*", false, true));
    EXPECT_EQ(archiver_of_file(packet.c_str()), archiver);

    // Unpacking it, as a reply packet and as a mail packet.
    put_files("works/BW", {{"old.file", "gone"}});
    ASSERT_TRUE(unpack_into("works/BW", packet.c_str(), false, true));
    EXPECT_EQ(files_in(work().file("works/BW")), replies);
    EXPECT_EQ(fs::current_path(), work().path());
    fs::current_path(work().file("works/BW"));
    const ArchiverCommand unpack = unpack_command(archiver);
    EXPECT_TRUE(run_program(unpack.command.c_str(), (unpack.suffix + " " + packet).c_str(),
                            {.swap = true, .title = "Decompressing Mail Packet"}));
    fs::current_path(work().path());
    EXPECT_EQ(files_in(work().file("works/BW")), replies);

    // Closing it after reading: a changed file and a new status file both go in.
    work().write("works/BW/KP000001", "Edited\r\n");
    work().write("works/BW/KELPO.XTI", "\x01\x02");
    ASSERT_TRUE(run_in("works/BW", update_command(archiver), " " + packet, true, false));
    Files updated = replies;
    updated["KP000001"] = "Edited\r\n";
    updated["KELPO.XTI"] = "\x01\x02";
    ASSERT_TRUE(unpack_into("works/BW", packet.c_str(), false, false));
    EXPECT_EQ(files_in(work().file("works/BW")), updated);
  }
}

TEST_F(DefaultArchivers, NamesWithoutExtensionAndInterruptedPacking) {
  for (int archiver : {kArchiverZip, kArchiverArc, kArchiverArj}) {
    SCOPED_TRACE(archiver_name(archiver));
    // A packet called just HOST stays HOST when it is updated.
    const std::string packet = work().file("down/HOST");
    fs::remove(packet);
    put_files("reply", {{"A.TXT", "a"}});
    ASSERT_TRUE(run_in("reply", pack_command(archiver), " " + packet + " *.*", false, false));
    put_files("works/X", {{"A.TXT", "a2"}, {"B.TXT", "b"}});
    ASSERT_TRUE(run_in("works/X", update_command(archiver), " " + packet, false, true));
    EXPECT_EQ(files_in(work().file("down")), (Files{{"HOST", work().read("down/HOST")}}));
    ASSERT_TRUE(unpack_into("works/X", packet.c_str(), false, true));
    EXPECT_EQ(files_in(work().file("works/X")), (Files{{"A.TXT", "a2"}, {"B.TXT", "b"}}));

    // The note of an interrupted packing holds the pack command and the packet: the replay
    // passes no suffix.
    const std::string reply = work().file("up/HOST.NEW");
    fs::remove(reply);
    put_files("reply", {{"HOST.UPL", "u"}, {"KP1", "t"}});
    ArchiverCommand replay = pack_command(archiver);
    replay.suffix = "";
    ASSERT_TRUE(run_in("reply", replay, reply + " *.*", true, false));
    ASSERT_TRUE(unpack_into("works/X", reply.c_str(), false, false));
    EXPECT_EQ(files_in(work().file("works/X")), (Files{{"HOST.UPL", "u"}, {"KP1", "t"}}));
  }
}

TEST_F(DefaultArchivers, NamedFilesThatAreMissingAreLeftOut) {
  // SOUP replies name their files; one kind of reply may not have been written.
  put_files("reply", {{"RNEWS.MSG", "news"}, {"REPLIES", "list"}});
  const std::string packet = work().file("up/HOST.rep");
  ASSERT_TRUE(run_in("reply", pack_command(kArchiverZip),
                     " " + packet + " RNEWS.MSG RMAIL.MSG REPLIES", false, true));
  ASSERT_TRUE(unpack_into("works/X", packet.c_str(), false, false));
  EXPECT_EQ(files_in(work().file("works/X")), (Files{{"RNEWS.MSG", "news"}, {"REPLIES", "list"}}));

  // Nothing at all to pack is a failure, never an empty success.
  put_files("empty", {});
  test::open_screen("<snap m><Enter>");
  EXPECT_FALSE(run_in("empty", pack_command(kArchiverArj), " " + work().file("up/E.NEW") + " *.*",
                      false, false));
  EXPECT_TRUE(test::snapshot_shows("m", home_ + "kelpo-arj return errorlevel 1"));
  EXPECT_FALSE(fs::exists(work().file("up/E.NEW")));
}

TEST_F(DefaultArchivers, LzhAndRarUnpackOnly) {
  const Files files = {{"BBS.INF", "inf"}, {"BBS.MIX", "mix"}, {"BBS.DAT", "Text\r\n"}};
  struct Case {
    int archiver;
    std::string name, bytes, refusal;
  } cases[] = {
      {kArchiverLzh, "BBS.LZH", lzh_archive(files), "cannot pack or update archives"},
      {kArchiverRar, "BBS.RAR", rar_archive(files), "cannot pack or update archives"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work().write("down/" + c.name, c.bytes);
    const std::string packet = work().file("down/" + c.name);
    ASSERT_EQ(archiver_of_file(packet.c_str()), c.archiver);
    ASSERT_TRUE(unpack_into("works/X", packet.c_str(), false, true));
    Files got;
    for (const auto& [name, data] : files_in(work().file("works/X"))) {
      std::string upper = name;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      got[upper] = data;
    }
    EXPECT_EQ(got, files);

    // Packing fails visibly: in the output window, then in the runner's message.
    const std::string script = pack_command(c.archiver).command;
    put_files("reply", {{"A.TXT", "a"}});
    test::open_screen("<snap plain><Enter><snap swapped><Enter>");
    EXPECT_FALSE(run_in("reply", pack_command(c.archiver), " " + work().file("up/R.NEW") + " *.*",
                        false, true));
    EXPECT_TRUE(test::snapshot_shows("plain", c.refusal));
    EXPECT_TRUE(test::snapshot_shows("plain", script + " return errorlevel 1"));
    EXPECT_FALSE(
        run_in("reply", update_command(c.archiver), " " + work().file("up/R.NEW"), true, true));
    EXPECT_TRUE(test::snapshot_shows("swapped", "Other error in swapping(" + script + ")"));
    EXPECT_FALSE(fs::exists(work().file("up/R.NEW")));
  }
}

// A packet of 30,000 members comes out whole and goes back whole: the adapters look at each
// name once and hand them on in as few runs as the system allows, so their cost grows with the
// number of members alone.
TEST_F(DefaultArchivers, ThirtyThousandMembersPackAndUnpackWhole) {
  constexpr int kMembers = 30000;
  fs::remove_all(work().file("reply"));
  fs::create_directories(work().file("reply"));
  for (int i = 0; i < kMembers; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%05d.TXT", i);
    std::ofstream(work().file("reply/") + name) << i;
  }
  const std::string packet = work().file("up/MANY.ZIP");
  ASSERT_TRUE(run_in("reply", pack_command(kArchiverZip), " " + packet + " *.*", false, false));
  put_files("works/X", {});
  ASSERT_TRUE(unpack_into("works/X", packet.c_str(), false, false));
  const Files got = files_in(work().file("works/X"));
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kMembers));
  EXPECT_EQ(got.at("M00000.TXT"), "0");
  EXPECT_EQ(got.at("M29999.TXT"), "29999");
  ASSERT_TRUE(run_in("works/X", update_command(kArchiverZip), " " + packet, false, false));
  put_files("works/X", {});
  ASSERT_TRUE(unpack_into("works/X", packet.c_str(), false, false));
  EXPECT_EQ(files_in(work().file("works/X")).size(), static_cast<std::size_t>(kMembers));
}

TEST_F(DefaultArchivers, UnpackedNamesStayInTheDirectory) {
  // An archive with a parent-directory entry, an absolute one, a nested one and a link.
  fs::create_directories(work().file("make/inner"));
  work().write("make/up.txt", "parent");
  work().write("make/inner/deep.txt", "deep");
  fs::create_symlink("/etc/hostname", work().file("make/inner/link"));
  const std::string evil = work().file("down/EVIL.ZIP");
  const std::string command = "cd '" + work().file("make/inner") + "' && zip -q -y '" + evil +
                              "' ../up.txt deep.txt link '" + work().file("make/up.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);

  put_files("works/X", {});
  const Files before_parent = files_in(work().file("works"));
  ASSERT_TRUE(unpack_into("works/X", evil.c_str(), false, true));
  EXPECT_EQ(files_in(work().file("works/X")), (Files{{"up.txt", "parent"}, {"deep.txt", "deep"}}));
  EXPECT_EQ(files_in(work().file("works")), before_parent);
  for (const auto& e : fs::directory_iterator(work().file("works/X")))
    EXPECT_TRUE(e.is_regular_file() && !e.is_symlink()) << e.path();
}

}  // namespace
}  // namespace kelpo
