// Crash safety of the files the user keeps: the real programs are ended abruptly at many
// points while they write the settings, a packet being closed (its status file and its
// re-packing) and a replayed reply packet, and each file is found either as it was or complete
// as new, never half-written. KELPO_FAULT_AFTER_WRITES=N ends a program in its Nth write to a
// file (the platform layer's write path); an archiver that dies together with the program
// stands for a crash while it packs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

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

}  // namespace
}  // namespace kelpo
