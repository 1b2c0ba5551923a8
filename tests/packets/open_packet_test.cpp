/*
 * Opens generated and damaged mail packets through open_packet and checks what it returns, what it
 * leaves in the work directory and what it shows. A test sets up a PacketHome for one packet kind,
 * puts a packet into its download directory, queues keys with start_scripted_screen and calls
 * open_into. The script has to be queued before the opening, since its keys are read and its named
 * snapshots taken during that call. Files, snapshots and return values are compared afterwards.
 * The last tests need no packet: they build bulletin masks from an InfHeader and a directory.
 */
#include "packetdir/open_packet.h"
#include "packets/convert_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/open_packet_fixture.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::PacketHome;
using test::path_exists;

// The cast to unsigned char matters: std::toupper is undefined for negative values other than EOF,
// and a high byte is negative where char is signed.
std::string to_upper_copy(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The names are sorted because directory_iterator gives entries in no fixed order, while callers
// compare whole lists. Links are listed by name like plain files.
std::vector<std::string> files_of(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The packet's files, unpacked into a scratch directory for damaging before they are zipped.
struct Unzipped {
  test::TempDir dir;
  std::string file(const std::string& name) const { return dir.file(name); }
};

// The base name is the part before the first dot, so MYBBS.MO1 gives MYBBS. Without a pointer for
// the archiver its number goes into a local variable.
int16_t open_into(const PacketHome& h, const std::string& packet, const std::string& sub,
                  int* archiver = nullptr) {
  int ignored = 0;
  const std::string base = packet.substr(0, packet.find('.'));
  return open_packet(h.download().c_str(), h.work(sub).c_str(), packet.c_str(), base.c_str(),
                     archiver ? archiver : &ignored);
}

TEST(OpenPacket, BluewavePacketComesOutAsItsFileSetWithTheArchiverNoted) {
  PacketHome h(kPacketBluewave);
  ASSERT_TRUE(h.generate({"--name", "MYBBS", "--areas", "2", "--messages", "3"}));
  start_scripted_screen("");
  // The start value differs from the expected one, so the check below shows that the call wrote
  // the variable.
  int archiver = -5;
  EXPECT_EQ(open_into(h, "MYBBS.MO1", "MO1", &archiver), kOpenDone);
  EXPECT_EQ(archiver, kArchiverZip);
  const std::vector<std::string> expected = {"MYBBS.DAT", "MYBBS.FTI", "MYBBS.INF", "MYBBS.MIX"};
  EXPECT_EQ(files_of(h.work("MO1")), expected);
  // The INF holds the archiver at offset 1038 as its number plus one. The cast keeps a high byte
  // from comparing as negative.
  EXPECT_EQ(static_cast<uint8_t>(test::read_file(h.work("MO1/MYBBS.INF"))[1038]), kArchiverZip + 1);
  EXPECT_EQ(fs::current_path().string(), h.works());
}

TEST(OpenPacket, QwkPacketIsConvertedNextToItsMessages) {
  PacketHome h(kPacketQwk);
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS", "--areas", "2", "--messages", "4"}));
  start_scripted_screen("");
  EXPECT_EQ(open_into(h, "MYBBS.QWK", "QWK"), kOpenDone);
  // The converted files have extensions in lower case next to the packet's own MESSAGES.DAT, so
  // these exact spellings matter on a file system that tells case apart.
  for (const char* name : {"MYBBS.inf", "MYBBS.mix", "MYBBS.fti", "MESSAGES.DAT"})
    EXPECT_TRUE(path_exists(h.work(std::string("QWK/") + name))) << name;
  // Two conferences of four messages each, and the personal area.
  EXPECT_EQ(fs::file_size(h.work("QWK/MYBBS.fti")), 8u * kFtiRecordSize);
  // A second opening starts from an empty directory and converts again.
  test::write_file(h.work("QWK/stale.txt"), "left over");
  EXPECT_EQ(open_into(h, "MYBBS.QWK", "QWK"), kOpenDone);
  EXPECT_FALSE(path_exists(h.work("QWK/stale.txt")));
}

// Each damaged packet is refused with its message and leaves no work directory behind.
TEST(OpenPacket, FaultyPacketsAreRefusedWithTheirMessage) {
  struct Case {
    int kind;
    const char* missing;  // the file left out of the archive
    const char* emptied;  // a file made empty
    const char* message;
  };
  const Case cases[] = {
      {kPacketQwk, "CONTROL.DAT", nullptr, "Missing control.dat in this packet"},
      {kPacketQwk, "MESSAGES.DAT", nullptr, "Missing messages.dat in this packet"},
      {kPacketBluewave, "MYBBS.FTI", nullptr,
       "This file does not seem to be a Bluewave mail packet..."},
      {kPacketBluewave, "MYBBS.DAT", nullptr,
       "This file does not seem to be a Bluewave mail packet..."},
      {kPacketBluewave, nullptr, "MYBBS.INF", "Some files in this mail packet are empty..."},
  };
  // A new home and scratch directory in each round keep the damage of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PacketHome h(c.kind);
    Unzipped u;
    const bool qwk = c.kind == kPacketQwk;
    ASSERT_TRUE(h.generate({"--kind", qwk ? "qwk" : "bluewave", "--name", "MYBBS", "--no-zip",
                            "--out", u.dir.path()}));
    std::vector<std::string> names;
    // A missing file is merely left out of the names handed to zip; it stays in the scratch
    // directory.
    for (const std::string& n : files_of(u.dir.path()))
      if (!c.missing || n != c.missing) names.push_back(n);
    // The emptied file is still among the names, so it reaches the archive with a length of zero.
    if (c.emptied) test::write_file(u.file(c.emptied), "");
    const std::string packet = qwk ? "MYBBS.QWK" : "MYBBS.MO1";
    ASSERT_TRUE(h.zip(packet, u.dir.path(), names));

    start_scripted_screen("<snap message>x");
    EXPECT_EQ(open_into(h, packet, "PKT"), kOpenFailed);
    // The next line dereferences the snapshot, so a null pointer has to end the test here.
    ASSERT_NE(find_snapshot("message"), nullptr);
    EXPECT_TRUE(find_snapshot("message")->contains(c.message)) << find_snapshot("message")->text();
    EXPECT_FALSE(path_exists(h.work("PKT")));
    EXPECT_EQ(fs::current_path().string(), h.works());
  }
}

// Two failures that come before anything is unpacked: a file that is no archive, and an archive
// whose command is not set. Both give kOpenNotUnpacked rather than kOpenFailed, and no work
// directory appears.
TEST(OpenPacket, WhatCannotBeUnpackedLeavesEverythingUntouched) {
  PacketHome h(kPacketQwk);
  test::write_file(h.download() + "/MYBBS.QWK", "this is no archive at all\r\n");
  start_scripted_screen("<snap unknown>x");
  // Starting from 7 shows that an unknown type is reported as -1 and not just left alone.
  int archiver = 7;
  EXPECT_EQ(open_into(h, "MYBBS.QWK", "QWK", &archiver), kOpenNotUnpacked);
  EXPECT_EQ(archiver, -1);
  EXPECT_TRUE(find_snapshot("unknown")->contains("Unknown archive type"));
  EXPECT_FALSE(path_exists(h.work("QWK")));

  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "OTHER"}));
  // A zero first byte makes the command an empty string, which counts as not defined although the
  // archive itself is in order.
  config().UNZIP[0] = 0;
  start_scripted_screen("<snap undefined>x");
  EXPECT_EQ(open_into(h, "OTHER.QWK", "QWK"), kOpenNotUnpacked);
  EXPECT_TRUE(find_snapshot("undefined")
                  ->contains("Decompress command for ZIP not yet defined, update INI first"));
  EXPECT_FALSE(path_exists(h.work("QWK")));
}

TEST(OpenPacket, WorkDirectoryHoldingSystemFilesIsNeverEmptied) {
  PacketHome h(kPacketBluewave);
  ASSERT_TRUE(h.generate({"--name", "MYBBS"}));
  fs::create_directories(h.work("MO1"));
  test::write_file(h.work("MO1/command.com"), "x");
  test::write_file(h.work("MO1/keep.txt"), "mine");
  // The opening ends the process with code 1, so EXPECT_EXIT runs it in a child process. The
  // directory is on disk and shared by both, which lets the parent check afterwards that nothing
  // was deleted.
  EXPECT_EXIT(
      {
        start_scripted_screen("x");
        open_into(h, "MYBBS.MO1", "MO1");
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(test::read_file(h.work("MO1/keep.txt")), "mine");
  EXPECT_TRUE(path_exists(h.work("MO1/command.com")));
}

// A packet may hold links (to a file outside the home, to a device), a directory and the
// names the work directory's safety check stops at. Whatever the unpack command, they are
// gone, with a message, before the conversion writes there; nothing outside is touched and the
// directory is emptied again at the next opening.
TEST(OpenPacket, WhatIsNoPlainFileOrASystemNameIsRemovedAtUnpacking) {
  for (const char* unpacker : {"", "unzip -o -j"}) {
    SCOPED_TRACE(unpacker);
    PacketHome h(kPacketQwk);
    if (*unpacker) u4ncpy(config().UNZIP, unpacker, sizeof config().UNZIP);
    test::TempDir outside;
    outside.write("victim.txt", "keep me");
    Unzipped u;
    ASSERT_TRUE(
        h.generate({"--kind", "qwk", "--name", "MYBBS", "--no-zip", "--out", u.dir.path()}));
    // MYBBS.inf is a name the conversion writes. Were the link still there, the new header would
    // go through it into victim.txt.
    fs::create_symlink(outside.file("victim.txt"), u.file("MYBBS.inf"));
    // Reading /dev/zero never reaches an end, so following this link could hang the opening.
    fs::create_symlink("/dev/zero", u.file("newfiles.dat"));
    u.dir.write("COMMAND.COM", "x");
    u.dir.write("config.SYS", "x");
    // The names are collected after the links are made, so that the links go into the archive too.
    std::vector<std::string> names = files_of(u.dir.path());
    // The y option stores a link as a link; without it zip would follow the link and pack the
    // target's contents. The j option drops the directory part of the paths.
    std::vector<std::string> args = {"-qjy", h.download() + "/MYBBS.QWK"};
    for (const std::string& n : names) args.push_back(u.file(n));
    ASSERT_EQ(test::run_program_for_test("/usr/bin/zip", args, {}, u.dir.path(), 60).status, 0);

    start_scripted_screen("<snap removed>x");
    ASSERT_EQ(open_into(h, "MYBBS.QWK", "QWK"), kOpenDone);
    ASSERT_NE(find_snapshot("removed"), nullptr);
    EXPECT_TRUE(find_snapshot("removed")->contains("Not kept from this mail packet"))
        << find_snapshot("removed")->text();
    EXPECT_EQ(test::read_file(outside.file("victim.txt")), "keep me");
    for (const auto& e : fs::directory_iterator(h.work("QWK"))) {
      // symlink_status looks at the entry itself. The plain status would follow a link to a
      // regular file and let it pass.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
      EXPECT_NE(to_upper_copy(e.path().filename().string()), "COMMAND.COM");
      EXPECT_NE(to_upper_copy(e.path().filename().string()), "CONFIG.SYS");
    }
    // The name of the removed link must now belong to a real file with converted data in it.
    EXPECT_GT(fs::file_size(h.work("QWK/MYBBS.inf")), 0u);
    start_scripted_screen("x");
    EXPECT_EQ(open_into(h, "MYBBS.QWK", "QWK"), kOpenDone);
  }
}

// A truncated messages.dat and a header claiming far more blocks than the file holds still
// open: the conversion keeps what is there.
TEST(OpenPacket, DamagedQwkMessagesOpenWithWhatTheyHold) {
  PacketHome h(kPacketQwk);
  Unzipped u;
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS", "--areas", "1", "--messages", "5",
                          "--no-zip", "--out", u.dir.path()}));
  std::string messages = test::read_file(u.file("MESSAGES.DAT"));
  // The block count edited below starts at byte 244, the 128 bytes of the first block plus 116.
  // The size check makes sure that it is there.
  ASSERT_GT(messages.size(), 3u * 128);
  // The first message's block count says 999999; the file ends in the middle of a block.
  messages.replace(128 + 116, 6, "999999");
  // Cutting off 70 bytes, less than a block of 128, leaves the last block incomplete.
  test::write_file(u.file("MESSAGES.DAT"), messages.substr(0, messages.size() - 70));
  ASSERT_TRUE(h.zip("MYBBS.QWK", u.dir.path(), files_of(u.dir.path())));

  start_scripted_screen("x x x");
  EXPECT_EQ(open_into(h, "MYBBS.QWK", "QWK"), kOpenDone);
  EXPECT_EQ(fs::file_size(h.work("QWK/MYBBS.fti")) % kFtiRecordSize, 0u);
}

TEST(OpenPacket, ReaderFilesAreShownOnOpeningWhenAsked) {
  PacketHome h(kPacketBluewave);
  ASSERT_TRUE(h.generate({"--name", "MYBBS", "--bulletins", "--newfiles"}));
  config().show_bulletin = 1;
  // One Esc closes each viewer, in the order welcome, news, goodbye. The check for an exhausted
  // script shows that all three were read.
  start_scripted_screen("<snap welcome><Esc><snap news><Esc><snap goodbye><Esc>");
  EXPECT_EQ(open_into(h, "MYBBS.MO1", "MO1"), kOpenDone);
  EXPECT_TRUE(find_snapshot("welcome")->contains("Welcome -- Kelpo Test BBS"));
  EXPECT_TRUE(find_snapshot("news")->contains("System news -- Kelpo Test BBS"));
  EXPECT_TRUE(find_snapshot("goodbye")->contains("Goodbye -- Kelpo Test BBS"));
  EXPECT_TRUE(script_exhausted());

  // Without the setting nothing is shown; the files are listed as bulletins either way.
  config().show_bulletin = 0;
  start_scripted_screen("");
  EXPECT_EQ(open_into(h, "MYBBS.MO1", "MO1"), kOpenDone);
  InfHeader header;
  ASSERT_EQ(load_inf_header(h.work("MO1/MYBBS.INF").c_str(), header), 1);
  const std::string w = h.work("MO1");
  EXPECT_EQ(bulletin_mask_list(w, kPacketBluewave, header),
            w + "/blt*.*;" + w + "/NEWFILES.BW;" + w + "/WELCOME;" + w + "/NEWS;" + w + "/GOODBYE");
}

TEST(BulletinMasks, EveryItemCarriesTheWorkDirectory) {
  InfHeader header;
  const char* names[] = {"WELCOME", "NEWS", "GOODBYE", "RULES.TXT", "LAST"};
  for (int i = 0; i < 5; ++i) u4ncpy(header.readerfiles[i], names[i], 13);
  test::TempDir dir;
  // With this file present its own spelling goes into the list; otherwise a fallback name in lower
  // case would, as NewFilesListFallsBackByKind shows.
  dir.write("NEWFILES.BW", "list");
  const std::string w = dir.path();
  EXPECT_EQ(bulletin_mask_list(w, kPacketBluewave, header),
            w + "/blt*.*;" + w + "/NEWFILES.BW;" + w + "/WELCOME;" + w + "/NEWS;" + w +
                "/GOODBYE;" + w + "/RULES.TXT;" + w + "/LAST");

  // The list ends at the first empty entry; a name that would leave the directory is dropped.
  InfHeader odd;
  // Entry 2 stays empty, so AFTERGAP in entry 3 is not reached. The dropped name in entry 0 does
  // not end the list: INTRO after it is kept.
  u4ncpy(odd.readerfiles[0], "..", 13);
  u4ncpy(odd.readerfiles[1], "INTRO", 13);
  u4ncpy(odd.readerfiles[3], "AFTERGAP", 13);
  EXPECT_EQ(bulletin_mask_list(w, kPacketQwk, odd),
            w + "/blt*.*;" + w + "/NEWFILES.BW;" + w + "/INTRO");
  // A SOUP packet has a fixed set of three names; the NEWFILES.BW in the directory plays no part.
  EXPECT_EQ(bulletin_mask_list(w, kPacketSoup, InfHeader{}),
            w + "/info;" + w + "/list;" + w + "/areas");
}

TEST(BulletinMasks, NewFilesListFallsBackByKind) {
  test::TempDir dir;
  EXPECT_EQ(new_files_list_path(dir.path(), kPacketQwk), dir.path() + "/newfiles.dat");
  EXPECT_EQ(new_files_list_path(dir.path(), kPacketBluewave), dir.path() + "/newfiles.bw");
  // The search ignores case and accepts this extension as well. What comes back is the name as the
  // directory has it, ahead of the fallback.
  dir.write("NewFiles.Txt", "x");
  EXPECT_EQ(new_files_list_path(dir.path(), kPacketQwk), dir.path() + "/NewFiles.Txt");
}

}  // namespace
}  // namespace kelpo
