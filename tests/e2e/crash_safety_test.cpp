// Crash safety of the files the user keeps: the real programs are ended abruptly at many
// points while they write the settings, a packet being closed (its status file and its
// re-packing), a reply packet packed at the end of a visit and a replayed reply packet, and the
// address book (sorted at start-up), and each file is found either as it was or complete as
// new, never half-written. The Mail-Received folder has its own kill test (folders_crash_test).
// KELPO_FAULT_AFTER_WRITES=N ends a program in its Nth write to a file (the platform layer's write
// path); an archiver that dies together with the program stands for a crash while it packs.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "packetdir/reply_index.h"
#include "packets/reply_index_layout.h"
#include "settings/identity.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

constexpr int kFaultStatus = 86;  // the status of a program ended by the fault injection

// Fault points 1, 2, ... 12, then each a quarter further on: every early write and a spread
// of the later ones, until a run gets through untouched.
int next_fault_point(int n) {
  return n < 12 ? n + 1 : n + n / 4;
}

// A home with a QWK host whose packet has not been read, its status kept on closing.
struct ReadingHome {
  KelpoHome home;
  std::string packet = home.file("download/MYBBS.QWK");
  ReadingHome(const std::string& packet_bytes, const std::string& host_file) {
    fs::create_directories(home.file("HOST"));
    fs::create_directories(home.file("download"));
    home.write("HOST/MYBBS.QNF", host_file);
    home.write("download/MYBBS.QWK", packet_bytes);
    EXPECT_TRUE(home.set_setting("use_bookmark", "YES"));
  }
};

// A QWK packet of three messages and its host's information file, from the generator.
struct Made {
  test::TempDir dir;
  std::string packet, host_file;
  Made() {
    test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "MYBBS", "--personal", "0", "--areas", "1", "--messages", "3",
         "--out", dir.path(), "--host-file", dir.file("MYBBS.QNF")},
        {}, dir.path(), 60);
    packet = test::read_file(dir.file("MYBBS.QWK"));
    host_file = test::read_file(dir.file("MYBBS.QNF"));
  }
};

// Opens the packet, reads its first message and leaves: the packet is closed, its status
// written and the packet re-packed with it.
const char kReadAndLeave[] = "<Enter><Enter><Enter><Enter><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";

// The members of a zip archive and their sizes; empty when it is no sound archive.
std::string zip_check(const std::string& archive) {
  const Session t = test::run_program_for_test("/usr/bin/unzip", {"-tqq", archive}, {}, "/", 30);
  if (t.status != 0) return {};
  return test::run_program_for_test("/usr/bin/unzip", {"-Z1", archive}, {}, "/", 30).out;
}

// The names in a zip archive with their contents; empty when it is no sound archive.
std::map<std::string, std::string> zip_contents(const std::string& archive) {
  std::map<std::string, std::string> contents;
  std::string names = zip_check(archive);
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\n', at);
    const std::string name = names.substr(at, end - at);
    if (!name.empty())
      contents[name] =
          test::run_program_for_test("/usr/bin/unzip", {"-p", archive, name}, {}, "/", 30).out;
    at = end == std::string::npos ? names.size() : end + 1;
  }
  return contents;
}

// A Bluewave host MYBBS whose last visit left a reply packet of two replies in the upload
// directory, as the composer and the packing leave them.
struct ReplyHome {
  KelpoHome home;
  std::string packet = home.file("upload/MYBBS.NEW");
  ReplyHome(const std::string& packet_bytes, const std::string& host_file,
            const std::string& download) {
    fs::create_directories(home.file("HOST"));
    fs::create_directories(home.file("download"));
    fs::create_directories(home.file("upload"));
    home.write("HOST/MYBBS.INF", host_file);
    home.write("download/MYBBS.MO1", download);
    home.write("upload/MYBBS.NEW", packet_bytes);
  }
};

struct MadeReplies {
  test::TempDir dir;
  std::string packet, host_file, download;
  MadeReplies() {
    test::run_program_for_test(KELPO_PACKETGEN_BINARY,
                               {"--kind", "bluewave", "--name", "MYBBS", "--personal", "0", "--out",
                                dir.file("down"), "--host-file", dir.file("MYBBS.INF")},
                               {}, dir.path(), 60);
    host_file = test::read_file(dir.file("MYBBS.INF"));
    download = test::read_file(dir.file("down/MYBBS.MO1"));
    const ReplyIndexHeader header = new_reply_index_header(kPacketBluewave, InfHeader{});
    std::array<uint8_t, kReplyIndexHeaderSize> h{};
    reply_index_header_to_bytes(header, h);
    std::string index(h.begin(), h.end());
    for (const char* text : {"KP000001", "KP000002"}) {
      StoredReply r;
      u4ncpy(r.from, "John Doe", sizeof r.from);
      u4ncpy(r.to, "All", sizeof r.to);
      u4ncpy(r.subject, text, sizeof r.subject);
      u4ncpy(r.text_file, text, sizeof r.text_file);
      u4ncpy(r.area_tag, "1", sizeof r.area_tag);
      std::vector<uint8_t> record(kStoredReplySize);
      stored_reply_to_bytes(r, record);
      index.append(record.begin(), record.end());
    }
    fs::create_directories(dir.file("old"));
    dir.write("old/MYBBS.upl", index);
    dir.write("old/KP000001", "First reply\r\n");
    dir.write("old/KP000002", "Second reply\r\n");
    test::run_program_for_test("/usr/bin/zip",
                               {"-jq", dir.file("MYBBS.NEW"), "MYBBS.upl", "KP000001", "KP000002"},
                               {}, dir.file("old"), 30);
    packet = test::read_file(dir.file("MYBBS.NEW"));
  }
};

// The replies of a reply packet are both there, whole.
void expect_both_replies(const std::map<std::string, std::string>& contents, int n) {
  const auto text = [&](const char* name) {
    const auto it = contents.find(name);
    return it == contents.end() ? std::string("(missing)") : it->second;
  };
  EXPECT_EQ(text("KP000001"), "First reply\r\n") << "at write " << n;
  EXPECT_EQ(text("KP000002"), "Second reply\r\n") << "at write " << n;
  EXPECT_EQ(text("MYBBS.upl").size(), 256u + 2 * 320u) << "at write " << n;
}

TEST(CrashSafety, SettingsFileIsAbsentOrCompleteAfterAKillAtAnyWrite) {
  test::TempDir scratch;
  const std::string home = scratch.file("home/");
  ASSERT_EQ(test::run_program_for_test(KELPO_SETUP_BINARY, {home}, {}, scratch.path(), 30).status,
            0);
  const std::string complete = test::read_file(home + "kelpo.ini");
  ASSERT_GT(complete.size(), 1000u);
  int kills = 0;
  for (int n = 1; n < 100000; n = next_fault_point(n)) {
    fs::remove_all(home);
    const Session s = test::run_program_for_test(KELPO_SETUP_BINARY, {home},
                                                 {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}},
                                                 scratch.path(), 30);
    if (s.status == 0) break;
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err;
    ++kills;
    if (fs::exists(home + "kelpo.ini")) {
      EXPECT_TRUE(test::read_file(home + "kelpo.ini") == complete) << "killed at write " << n;
    }
  }
  EXPECT_GT(kills, 5);
  EXPECT_EQ(test::read_file(home + "kelpo.ini"), complete);
}

TEST(CrashSafety, ClosedPacketIsOldOrNewAfterAKillAtAnyWrite) {
  const Made made;
  ASSERT_FALSE(made.packet.empty());
  const std::string& old_bytes = made.packet;
  int kills = 0, old_seen = 0, new_seen = 0;
  for (int n = 1; n < 100000; n = next_fault_point(n)) {
    ReadingHome r(old_bytes, made.host_file);
    const Session s = r.home.run(kReadAndLeave, {"/q"},
                                 {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const std::string now = test::read_file(r.packet);
    if (now == old_bytes) {
      ++old_seen;
    } else {
      // A new packet is whole and holds the status of its three messages.
      EXPECT_NE(zip_check(r.packet).find("MYBBS.XTI"), std::string::npos) << "at write " << n;
      const Session xti =
          test::run_program_for_test("/usr/bin/unzip", {"-p", r.packet, "MYBBS.XTI"}, {}, "/", 30);
      EXPECT_EQ(xti.out.size(), 6u) << "at write " << n;
      ++new_seen;
    }
    if (s.status == 0) {
      EXPECT_TRUE(now != old_bytes) << "a run that got through keeps the status";
      break;
    }
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
  }
  EXPECT_GT(kills, 5);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// The archiver dies with the program half-way through writing its archive, on closing a read
// packet and on finishing an interrupted reply packing at start-up.
TEST(CrashSafety, ArchiverDyingWithTheProgramLeavesTheOldPacket) {
  const Made made;
  const std::string& old_bytes = made.packet;
  // Writes the start of an archive where it was asked to, and then the program and itself die.
  const std::string crashing_zip =
      "#!/bin/sh\n"
      "for a do case $a in -*) ;; *) printf 'PK\\003\\004half' > \"$a\"; break ;; esac; done\n"
      "kill -9 $PPID\nexit 1\n";
  for (const bool replay : {false, true}) {
    SCOPED_TRACE(replay ? "replaying a reply packing" : "closing a read packet");
    ReadingHome r(old_bytes, made.host_file);
    r.home.write("crash-zip", crashing_zip);
    fs::permissions(r.home.file("crash-zip"), fs::perms::owner_all);
    std::string script = kReadAndLeave;
    if (replay) {
      r.home.write("works/reply/info", r.home.file("crash-zip") + "\r\n" + r.packet + "\r\n");
      r.home.write("works/reply/KP000001", "reply");
      script = "n<Esc><Esc>";  // another copy running? No
    } else {
      EXPECT_TRUE(r.home.set_setting("ZIP", "\"" + r.home.file("crash-zip") + "\""));
    }
    const Session s = r.home.run(script, {"/q"});
    EXPECT_EQ(s.status, -1) << s.err << s.snap_names();  // killed
    EXPECT_TRUE(test::read_file(r.packet) == old_bytes) << "the packet was changed";
  }
}

// The visit retains the reply packet, saves an offline configuration (one more file for the
// packet) and leaves, which packs the replies again: killed at any write, the packet in the
// upload directory is the old one or the whole new one, and the next start (which finishes an
// interrupted packing) leaves a packet with both replies.
TEST(CrashSafety, ReplyPacketIsOldOrNewAfterAKillAtAnyWrite) {
  const MadeReplies made;
  ASSERT_FALSE(made.packet.empty());
  ASSERT_FALSE(made.download.empty());
  const std::string visit =
      "<Down><Enter><Enter>y<Right><Right><Enter><Down><Down><Space><Esc>y<Esc><Esc><Esc><Esc>";
  int kills = 0, old_seen = 0, new_seen = 0;
  for (int n = 1; n < 100000; n = next_fault_point(n)) {
    ReplyHome r(made.packet, made.host_file, made.download);
    const Session s =
        r.home.run(visit, {}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const std::string now = test::read_file(r.packet);
    if (now == made.packet) {
      ++old_seen;
    } else {
      const auto contents = zip_contents(r.packet);
      EXPECT_TRUE(contents.count("MYBBS.pdq")) << "at write " << n;
      expect_both_replies(contents, n);
      ++new_seen;
    }
    if (s.status == 0) {
      EXPECT_TRUE(now != made.packet) << "a run that got through packs the new file";
      break;
    }
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
    // Whatever the kill left, the next start and a quit keep both replies.
    const Session next = r.home.run("<Esc><Esc><Esc><Esc>");
    EXPECT_EQ(next.status, 0) << "after a kill at write " << n << ": " << next.err
                              << next.snap_names();
    expect_both_replies(zip_contents(r.packet), n);
  }
  EXPECT_GT(kills, 5);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

// With Sort_Address the start-up sorts the address book and writes it anew: killed at any
// write, the book is the old one or the whole sorted one.
TEST(CrashSafety, AddressBookIsOldOrSortedAfterAKillAtAnyWrite) {
  std::string book = "; The book of a careful user\r\n";
  for (int i = 60; i > 0; --i)
    book += "Person " + std::to_string(i) + std::string(20, ' ') + "*2:250/" + std::to_string(i) +
            "$person" + std::to_string(i) + "@example.org\r\n";
  const auto home_with_book = [&](KelpoHome& home) {
    EXPECT_TRUE(home.set_setting("Sort_Address", "YES"));
    home.write("kelpo.adr", book);
  };
  std::string sorted;
  {
    KelpoHome home;
    home_with_book(home);
    ASSERT_EQ(home.run("<Esc><Esc>").status, 0);
    sorted = home.read("kelpo.adr");
  }
  ASSERT_EQ(sorted.size(), book.size());
  ASSERT_NE(sorted, book);
  int kills = 0, old_seen = 0, new_seen = 0;
  for (int n = 1; n < 100000; n = next_fault_point(n)) {
    KelpoHome home;
    home_with_book(home);
    const Session s =
        home.run("<Esc><Esc>", {}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const std::string now = home.read("kelpo.adr");
    if (now == book) {
      ++old_seen;
    } else {
      EXPECT_TRUE(now == sorted) << "at write " << n;
      ++new_seen;
    }
    if (s.status == 0) break;
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
  }
  EXPECT_GT(kills, 0);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 0);
}

}  // namespace
}  // namespace kelpo
