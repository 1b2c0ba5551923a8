// Crash safety of the Mail-Received folder through the real program: kelpo is ended abruptly
// (KELPO_FAULT_AFTER_WRITES=N, in its Nth write to a file, after half of it) at every write
// while it appends the personal mail of a packet to a folder that already holds messages, and
// at every write while it packs a folder with every other record killed. Each time the folder
// then opens sound: every message it held before is intact, an append is lost at most
// entirely, and a pack leaves either the old folder or the whole packed one.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "folders/folder_entry.h"
#include "storage/record_file.h"
#include "storage/record_layout.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

constexpr int kFaultStatus = 86;
const std::string kLeave = "<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";
// Enters the host, opens its packet (its personal mail is saved on opening), declines to view
// the mail and leaves.
const std::string kOpenPacket = "<Enter><Enter>n" + kLeave;
// Enters the host (whose download directory is empty), opens its Mail-Received folder from the
// MailBox menu, packs it and leaves.
const std::string kPackFolder = "<Enter><Enter><Right><Down><Down><Down><Enter>py<Enter>" + kLeave;

// A QWK packet with four messages to the user and its host's information file.
struct Packet {
  std::string bytes, host_file;
  explicit Packet(const char* seed) {
    test::TempDir dir;
    const Session s = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "QWKBBS", "--areas", "2", "--messages", "3", "--personal", "2",
         "--seed", seed, "--out", dir.path(), "--host-file", dir.file("QWKBBS.QNF")},
        {}, dir.path(), 60);
    EXPECT_EQ(s.status, 0) << s.err;
    bytes = test::read_file(dir.file("QWKBBS.QWK"));
    host_file = test::read_file(dir.file("QWKBBS.QNF"));
  }
};

// The folder's two files.
struct FolderFiles {
  std::string rdx, rdt;
};

// A home with the host, `packet` in its download directory and `folder` as its folder.
struct CrashHome {
  KelpoHome home;
  // Without `with_packet` the download directory is empty.
  CrashHome(const Packet& packet, const FolderFiles* folder, bool with_packet = true) {
    fs::create_directories(home.file("HOST"));
    fs::create_directories(home.file("download"));
    fs::create_directories(home.file("folders"));
    home.write("HOST/QWKBBS.QNF", packet.host_file);
    if (with_packet) home.write("download/QWKBBS.QWK", packet.bytes);
    EXPECT_TRUE(home.set_setting("use_bookmark", "YES"));
    if (folder) {
      home.write("folders/QWKBBS.rdx", folder->rdx);
      home.write("folders/QWKBBS.rdt", folder->rdt);
    }
  }
  std::string folder() const { return home.file("folders/QWKBBS"); }
  FolderFiles files() const {
    return {home.read("folders/QWKBBS.rdx"), home.read("folders/QWKBBS.rdt")};
  }
};

// What a folder holds, as the program's next open finds it.
struct Opened {
  bool open = false;
  uint32_t unsound = 0;
  std::vector<std::string> texts;  // each record's entry
  std::vector<bool> deleted;
  std::vector<int> numbers;
};

Opened open_folder(const std::string& name) {
  Opened o;
  RecordFile folder(FolderLayout::kReceived);
  o.open = rf_open(folder, name, entry_check_for(FolderLayout::kReceived)) == 1;
  if (!o.open) return o;
  o.unsound = folder.unsound_records();
  for (uint32_t n = 0; n < folder.record_count(); ++n) {
    rf_read(folder, n);
    o.texts.push_back(load_entry(folder, 0xFFFFFFFF, 0).text);
    o.deleted.push_back(folder.deleted());
    o.numbers.push_back(get_le16(folder.record() + 164));
  }
  return o;
}

std::vector<std::string> every_other(const std::vector<std::string>& texts) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < texts.size(); i += 2) kept.push_back(texts[i]);
  return kept;
}

class FolderCrash : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    first_ = new Packet("1");
    second_ = new Packet("2");
    // The folder before: the first packet's four messages. After a whole run of the second
    // packet: eight.
    CrashHome a(*first_, nullptr);
    const Session s1 = a.home.run(kOpenPacket, {"/q"});
    ASSERT_EQ(s1.status, 0) << s1.err << s1.snap_names();
    before_ = new FolderFiles(a.files());
    CrashHome b(*second_, before_);
    const Session s2 = b.home.run(kOpenPacket, {"/q"});
    ASSERT_EQ(s2.status, 0) << s2.err << s2.snap_names();
    after_ = new FolderFiles(b.files());
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    delete before_;
    delete after_;
  }

  static Packet* first_;
  static Packet* second_;
  static FolderFiles* before_;
  static FolderFiles* after_;
};

Packet* FolderCrash::first_ = nullptr;
Packet* FolderCrash::second_ = nullptr;
FolderFiles* FolderCrash::before_ = nullptr;
FolderFiles* FolderCrash::after_ = nullptr;

TEST_F(FolderCrash, AKillAtAnyWriteOfAnAppendLosesAtMostThatMessage) {
  std::vector<std::string> all;
  {
    CrashHome h(*second_, after_);
    all = open_folder(h.folder()).texts;
  }
  ASSERT_EQ(all.size(), 8u);
  int kills = 0, partial = 0;
  for (int n = 1; n < 2000; ++n) {
    CrashHome h(*second_, before_);
    const Session s =
        h.home.run(kOpenPacket, {"/q"}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const Opened o = open_folder(h.folder());
    ASSERT_TRUE(o.open) << "killed at write " << n;
    EXPECT_EQ(o.unsound, 0u) << "killed at write " << n;
    ASSERT_GE(o.texts.size(), 4u) << "killed at write " << n;
    ASSERT_LE(o.texts.size(), 8u) << "killed at write " << n;
    for (std::size_t i = 0; i < o.texts.size(); ++i) {
      EXPECT_EQ(o.texts[i], all[i]) << "record " << i << ", killed at write " << n;
      EXPECT_EQ(o.numbers[i], static_cast<int>(i + 1)) << "killed at write " << n;
    }
    if (o.texts.size() > 4 && o.texts.size() < 8) ++partial;
    if (s.status == 0) {
      EXPECT_EQ(o.texts.size(), 8u);
      break;
    }
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
  }
  EXPECT_GT(kills, 10);
  // Kills fell between the appends, not only before or after them.
  EXPECT_GE(partial, 3);
}

TEST_F(FolderCrash, AKillAtAnyWriteOfAPackLeavesTheOldFolderOrTheWholeNewOne) {
  // The eight-message folder with every other record killed.
  FolderFiles killed;
  std::vector<std::string> all;
  {
    CrashHome h(*second_, after_);
    {
      RecordFile folder(FolderLayout::kReceived);
      ASSERT_EQ(rf_open(folder, h.folder()), 1);
      for (uint32_t n = 1; n < folder.record_count(); n += 2) {
        ASSERT_GT(rf_read(folder, n), 0);
        folder.set_deleted(true);
        ASSERT_EQ(rf_update(folder, n), 1);
      }
    }
    killed = h.files();
    all = open_folder(h.folder()).texts;
  }
  ASSERT_EQ(all.size(), 8u);
  const std::vector<std::string> kept = every_other(all);
  int kills = 0, old_seen = 0, new_seen = 0;
  for (int n = 1; n < 2000; ++n) {
    CrashHome h(*second_, &killed, false);
    const Session s =
        h.home.run(kPackFolder, {"/q"}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const Opened o = open_folder(h.folder());
    ASSERT_TRUE(o.open) << "killed at write " << n;
    EXPECT_EQ(o.unsound, 0u) << "killed at write " << n;
    if (o.texts.size() == 8) {
      EXPECT_EQ(o.texts, all) << "killed at write " << n;
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(o.deleted[i], i % 2 == 1) << n;
      ++old_seen;
    } else {
      EXPECT_EQ(o.texts, kept) << "killed at write " << n;
      EXPECT_EQ(o.numbers, (std::vector<int>{1, 2, 3, 4})) << "killed at write " << n;
      EXPECT_EQ(o.deleted, std::vector<bool>(4, false)) << "killed at write " << n;
      ++new_seen;
    }
    if (s.status == 0) {
      EXPECT_EQ(o.texts.size(), 4u) << "a run that got through packed the folder";
      break;
    }
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
  }
  // Every write of the run is a kill point: the pack's (its note, the new files, their counts,
  // the move) and the visit's; folders only looked into are not written at close.
  EXPECT_GE(kills, 8);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 1);  // killed after the pack was committed, and the run that got through
}

// The Mail-Sent folder is always rewritten by a pack: killed at any write of it, the folder is
// the old one or the whole packed one.
TEST_F(FolderCrash, AKillAtAnyWriteOfAMailSentPackLeavesTheOldFolderOrTheWholeNewOne) {
  // Six kept replies, every other one killed, made with the folder's own code.
  FolderFiles sent;
  std::vector<std::string> all;
  {
    CrashHome h(*second_, nullptr, false);
    {
      RecordFile folder(FolderLayout::kSent);
      ASSERT_EQ(rf_create(folder, h.folder(), "Default"), 1);
      for (int n = 0; n < 6; ++n) {
        std::memset(folder.record(), 0, kSentRecordSize);
        const std::string message = "Date: Mon, 1 Jan 1996\nTo: Sysop\nSubject: Reply " +
                                    std::to_string(n) + "\n\nText of reply " + std::to_string(n) +
                                    "\n";
        ASSERT_EQ(rf_append(folder, message), 1);
        if (n % 2 == 1) {
          folder.set_deleted(true);
          ASSERT_EQ(rf_update(folder, static_cast<uint32_t>(n)), 1);
        }
        all.push_back(message);
      }
    }
    sent = {h.home.read("folders/QWKBBS.idx"), h.home.read("folders/QWKBBS.dat")};
  }
  const std::vector<std::string> kept = every_other(all);
  // Enters the host, opens the Mail-Sent folder from the MailBox menu, packs it and leaves.
  const std::string pack = "<Enter><Enter><Right><Down><Down><Enter>py<Enter>" + kLeave;
  int kills = 0, old_seen = 0, new_seen = 0;
  for (int n = 1; n < 2000; ++n) {
    CrashHome h(*second_, nullptr, false);
    h.home.write("folders/QWKBBS.idx", sent.rdx);
    h.home.write("folders/QWKBBS.dat", sent.rdt);
    const Session s =
        h.home.run(pack, {"/q"}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    RecordFile folder(FolderLayout::kSent);
    ASSERT_EQ(rf_open(folder, h.folder(), entry_check_for(FolderLayout::kSent)), 1)
        << "killed at write " << n;
    EXPECT_EQ(folder.unsound_records(), 0u) << "killed at write " << n;
    std::vector<std::string> texts;
    for (uint32_t r = 0; r < folder.record_count(); ++r) {
      rf_read(folder, r);
      texts.push_back(load_entry(folder, 0xFFFFFFFF, 0).text);
    }
    if (texts.size() == all.size()) {
      EXPECT_EQ(texts, all) << "killed at write " << n;
      ++old_seen;
    } else {
      EXPECT_EQ(texts, kept) << "killed at write " << n;
      ++new_seen;
    }
    if (s.status == 0) {
      EXPECT_EQ(texts, kept) << "a run that got through packed the folder";
      break;
    }
    ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err << s.snap_names();
    ++kills;
  }
  EXPECT_GT(kills, 5);
  EXPECT_GT(old_seen, 0);
  EXPECT_GT(new_seen, 1);
}

}  // namespace
}  // namespace kelpo
