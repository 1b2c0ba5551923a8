// Damaged and hostile packets opened through the real program: each class of damage gives a
// clear message or opens with what is there, never a crash; nothing is written outside the
// program home, the packet stays as it was and the home opens a sound packet afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

// --- a zip writer for the shapes no archiver makes: stored members of any name, links, and
// sizes that the listing claims ---

struct Member {
  std::string name;
  std::string data;
  bool link = false;     // a symbolic link to `data`
  uint64_t claimed = 0;  // a size the listing claims (zip64) instead of the real one
};

void put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

uint32_t crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFF;
  for (unsigned char b : data) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

std::string zip_archive(const std::vector<Member>& members) {
  std::string out, listing;
  for (const Member& m : members) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crc32(m.data), size = static_cast<uint32_t>(m.data.size());
    auto common = [&](std::string& s, bool central) {
      put16(s, 20);      // version needed
      put16(s, 0);       // flags
      put16(s, 0);       // stored
      put16(s, 0);       // time
      put16(s, 0x5A21);  // date
      put32(s, crc);
      put32(s, size);
      put32(s, central && m.claimed ? 0xFFFFFFFF : size);
      put16(s, static_cast<uint32_t>(m.name.size()));
      put16(s, central && m.claimed ? 12 : 0);
    };
    put32(out, 0x04034B50);
    common(out, false);
    out += m.name + m.data;

    put32(listing, 0x02014B50);
    put16(listing, 0x031E);  // made on Unix, so the mode below counts
    common(listing, true);
    put16(listing, 0);  // comment
    put16(listing, 0);  // disk
    put16(listing, 0);  // internal attributes
    put32(listing, (m.link ? 0120777u : 0100644u) << 16);
    put32(listing, offset);
    listing += m.name;
    if (m.claimed) {
      put16(listing, 1);
      put16(listing, 8);
      put32(listing, static_cast<uint32_t>(m.claimed));
      put32(listing, static_cast<uint32_t>(m.claimed >> 32));
    }
  }
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += listing;
  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(members.size()));
  put16(out, static_cast<uint32_t>(members.size()));
  put32(out, static_cast<uint32_t>(listing.size()));
  put32(out, at);
  put16(out, 0);
  return out;
}

// --- the packet every damage starts from ---

using Files = std::map<std::string, std::string>;

struct SoundPacket {
  test::TempDir dir;
  Files files;        // the QWK packet's files
  std::string bytes;  // zipped by the zip program, as a door does
  std::string host_file;
  SoundPacket() {
    const Session made = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "MYBBS", "--personal", "0", "--areas", "2", "--messages", "3",
         "--out", dir.path(), "--host-file", dir.file("MYBBS.QNF")},
        {}, dir.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
    bytes = test::read_file(dir.file("MYBBS.QWK"));
    host_file = test::read_file(dir.file("MYBBS.QNF"));
    fs::create_directories(dir.file("files"));
    test::run_program_for_test("/usr/bin/unzip",
                               {"-q", dir.file("MYBBS.QWK"), "-d", dir.file("files")}, {},
                               dir.path(), 60);
    for (const auto& e : fs::directory_iterator(dir.file("files")))
      files[e.path().filename().string()] = test::read_file(e.path().string());
  }
};

std::vector<Member> members_of(const Files& files) {
  std::vector<Member> out;
  for (const auto& [name, data] : files) out.push_back({name, data});
  return out;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What an opening may show: the areas of what the packet holds, or one of the messages.
const char* const kOutcomes[] = {
    "Area Description",
    "Error : Empty packet obj, can't continue",
    "Missing control.dat in this packet",
    "Missing messages.dat in this packet",
    "Disk full/Error in processing control.dat",
    "Disk full in processing message.dat",
    "Some files in this mail packet are empty...",
    "This file does not seem to be a QWK mail packet...",
    "Unknown archive type",
    "Not kept from this mail packet",
    "Not enough disk space to decompress this mail packet",
    "return errorlevel",
};

struct Damage {
  std::string name;
  // The packet's bytes, made from the sound packet; `outside` is a directory outside the home
  // that names and links from the packet aim at.
  std::function<std::string(const SoundPacket&, const std::string& outside)> make;
  const char* shown = nullptr;     // the message it must give; any outcome above when null
  const char* unpacker = nullptr;  // the user's own unpack command instead of the adapter
};

std::vector<Damage> damages(const SoundPacket& sound) {
  std::vector<Damage> out;
  // Every file of the packet cut at many places, down to nothing.
  for (const auto& [file, data] : sound.files) {
    for (const std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{127}, data.size() / 2, data.size() - 1}) {
      if (cut >= data.size() && cut != 0) continue;
      out.push_back({file + " cut at " + std::to_string(cut),
                     [file, cut](const SoundPacket& p, const std::string&) {
                       Files f = p.files;
                       f[file].resize(cut);
                       return zip_archive(members_of(f));
                     }});
    }
  }
  for (const std::size_t cut :
       {std::size_t{0}, std::size_t{30}, sound.bytes.size() / 2, sound.bytes.size() - 10}) {
    out.push_back(
        {"archive cut at " + std::to_string(cut),
         [cut](const SoundPacket& p, const std::string&) { return p.bytes.substr(0, cut); }});
  }
  // Huge counts and lengths.
  auto control_with = [](int line, std::string value) {
    return [line, value](const SoundPacket& p, const std::string&) {
      Files f = p.files;
      std::string& control = f["CONTROL.DAT"];
      std::size_t at = 0;
      for (int i = 0; i < line && at != std::string::npos; ++i) at = control.find('\n', at) + 1;
      const std::size_t end = control.find('\r', at);
      control.replace(at, end - at, value);
      return zip_archive(members_of(f));
    };
  };
  out.push_back({"conference count 65535", control_with(10, "65535")});
  out.push_back({"conference count 2147483647", control_with(10, "2147483647")});
  out.push_back({"conference count -7", control_with(10, "-7")});
  out.push_back({"message of 999999 blocks", [](const SoundPacket& p, const std::string&) {
                   Files f = p.files;
                   f["MESSAGES.DAT"].replace(128 + 116, 6, "999999");
                   return zip_archive(members_of(f));
                 }});
  out.push_back({"message of -1 blocks", [](const SoundPacket& p, const std::string&) {
                   Files f = p.files;
                   f["MESSAGES.DAT"].replace(128 + 116, 6, "-1    ");
                   return zip_archive(members_of(f));
                 }});
  // Names that lead elsewhere or hold control bytes; names differing only in case.
  auto names = [](const SoundPacket& p, const std::string& outside) {
    std::vector<Member> m = members_of(p.files);
    m.push_back({"../escaped.txt", "x"});
    m.push_back({"../../../../escaped.txt", "x"});
    m.push_back({outside + "/absolute.txt", "x"});
    m.push_back({"sub/dir/nested.txt", "x"});
    m.push_back({"bell\x07\x1b[2J.txt", "x"});
    return zip_archive(m);
  };
  out.push_back({"names with ../, / and control bytes", names});
  out.push_back({"names with ../, / and control bytes, unzip -o", names, nullptr, "unzip -o"});
  out.push_back({"names differing only in case", [](const SoundPacket& p, const std::string&) {
                   std::vector<Member> m = members_of(p.files);
                   m.push_back({"control.dat", "garbage\r\n"});
                   m.push_back({"messages.DAT", std::string(300, '\xff')});
                   return zip_archive(m);
                 }});
  // Links inside the archive, to a file outside the home and to a device: the adapter leaves
  // them behind, and after the user's own unpack command they are removed.
  auto links = [](const SoundPacket& p, const std::string& outside) {
    Files f = p.files;
    f.erase("MESSAGES.DAT");
    std::vector<Member> m = members_of(f);
    m.push_back({"MESSAGES.DAT", "/dev/zero", true});
    m.push_back({"MYBBS.inf", outside + "/victim.txt", true});
    m.push_back({"MYBBS.fti", outside + "/victim.txt", true});
    m.push_back({"blt-0.1", "/etc/passwd", true});
    return zip_archive(m);
  };
  out.push_back({"links among the members", links, "Missing messages.dat in this packet"});
  out.push_back({"links among the members, unzip -o -j", links, "Not kept from this mail packet",
                 "unzip -o -j"});
  out.push_back({"system file names",
                 [](const SoundPacket& p, const std::string&) {
                   std::vector<Member> m = members_of(p.files);
                   m.push_back({"COMMAND.COM", "x"});
                   m.push_back({"Config.Sys", "x"});
                   return zip_archive(m);
                 },
                 "Not kept from this mail packet"});
  // A member that would unpack to far more than any disk holds.
  out.push_back({"member claiming a petabyte",
                 [](const SoundPacket& p, const std::string&) {
                   std::vector<Member> m = members_of(p.files);
                   m.push_back({"BLT-0.1", std::string(1000, ' '), false, uint64_t{1} << 50});
                   return zip_archive(m);
                 },
                 "Not enough disk space to decompress this mail packet"});
  // Thousands of members.
  out.push_back({"5,000 members", [](const SoundPacket& p, const std::string&) {
                   std::vector<Member> m = members_of(p.files);
                   for (int i = 0; i < 5000; ++i)
                     m.push_back({"F" + std::to_string(i) + ".TXT", "x"});
                   return zip_archive(m);
                 }});
  return out;
}

// Opens the newest packet of the QWK host and leaves the program.
const char kOpenAndLeave[] =
    "<Enter><Enter><snap opened><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";

TEST(DamagedPackets, EveryClassGivesAMessageAndHarmsNothing) {
  const SoundPacket sound;
  ASSERT_FALSE(sound.files.empty());
  for (const Damage& d : damages(sound)) {
    SCOPED_TRACE(d.name);
    KelpoHome home;
    test::TempDir outside;
    outside.write("victim.txt", "keep me");
    const std::string around = fs::path(home.path()).parent_path().parent_path().string();
    fs::create_directories(home.file("HOST"));
    fs::create_directories(home.file("download"));
    home.write("HOST/MYBBS.QNF", sound.host_file);
    if (d.unpacker) {
      ASSERT_TRUE(home.set_setting("UNZIP", std::string("\"") + d.unpacker + "\""));
    }
    const std::string packet = d.make(sound, outside.path());
    home.write("download/MYBBS.QWK", packet);
    const std::vector<std::string> outside_before = names_in(outside.path());
    const std::vector<std::string> around_before = names_in(around);

    const Session s = home.run(kOpenAndLeave, {"/q"});
    EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
    ASSERT_TRUE(s.has_snap("opened")) << s.snap_names();
    const ScreenSnapshot& opened = s.snap("opened");
    if (d.shown) {
      EXPECT_TRUE(opened.contains(d.shown)) << opened.text();
    } else {
      EXPECT_TRUE(std::any_of(std::begin(kOutcomes), std::end(kOutcomes), [&](const char* o) {
        return opened.contains(o);
      })) << opened.text();
    }
    EXPECT_TRUE(home.read("download/MYBBS.QWK") == packet) << "the packet was changed";
    EXPECT_EQ(outside.read("victim.txt"), "keep me");
    EXPECT_EQ(names_in(outside.path()), outside_before);
    // Beside the home only the files of the session itself appear (its key script and screen
    // log).
    std::vector<std::string> around_after = names_in(around);
    for (const char* harness : {"/keys.script", "/screen.log"})
      if (std::find(around_before.begin(), around_before.end(), around + harness) ==
          around_before.end())
        std::erase(around_after, around + harness);
    std::erase_if(around_after, [&](const std::string& n) { return n.starts_with(home.path()); });
    std::vector<std::string> around_expected = around_before;
    std::erase_if(around_expected,
                  [&](const std::string& n) { return n.starts_with(home.path()); });
    EXPECT_EQ(around_after, around_expected);

    // The home still opens a sound packet.
    home.write("download/MYBBS.QWK", sound.bytes);
    const Session again = home.run(kOpenAndLeave, {"/q"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(again.snap("opened").contains("Area Description")) << again.snap("opened").text();
  }
}

}  // namespace
}  // namespace kelpo
