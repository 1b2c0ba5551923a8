/*
 * Tests how a host's downloaded packets are found, listed and handled, from search masks to the
 * list's menus. The first group calls the search functions directly with literal strings and a
 * temporary directory. The second builds the visit's list over a PacketHome and drives it with
 * scripted keys, then checks screen snapshots, the entries and the files on disk. Reading is
 * replaced by a stub that counts calls and can set a read mark, so no reading window takes keys
 * from the script. The stub works through two globals, which the fixture resets before each test,
 * and keys must be queued before the call that consumes them.
 */
#include "packetdir/packet_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packetdir/packet_list_reader.h"
#include "packetdir/packet_search.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "packets/open_packet_fixture.h"
#include "platform/scripted_screen.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "shell/host_visit.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::PacketHome;
using test::path_exists;

// The fields are taken as UTC, since sys_days counts on the system clock. Thirty seconds are
// added, so the stamp lies in the middle of its minute: at(2021, 1, 2, 8, 15) gives 08:15:30,
// which the list shows as " 8:15a".
fs::file_time_type at(int year, int month, int day, int hour, int minute) {
  using namespace std::chrono;
  const sys_seconds t =
      sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{30};
  return file_clock::from_sys(t);
}

// --- the search specification ---

TEST(PacketSearch, MasksFromTheExtensionList) {
  struct Case {
    const char* host;
    const char* extensions;
    const char* masks;
  };
  // Blanks separate the extensions, and runs of them at the start, middle or end produce no empty
  // mask: "QWK  QW1" gives two masks joined by a semicolon. A list that is empty or blank means
  // every extension, so it becomes "MYBBS.*".
  const Case cases[] = {
      {"MYBBS", "QW?", "MYBBS.QW?"},
      {"MYBBS", "QWK  QW1", "MYBBS.QWK;MYBBS.QW1"},
      {"MYBBS", " MO? TU? ", "MYBBS.MO?;MYBBS.TU?"},
      {"MYBBS", "", "MYBBS.*"},
      {"MYBBS", "   ", "MYBBS.*"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(packet_masks(c.host, c.extensions), c.masks) << c.extensions;
}

// The kind picks the extension list: Bluewave reads EXT_BW, QWK reads EXT_qwk, and Internet and
// SOUP share EXT_INTERNET. The host name "eudora" overrides this: the result is "*.mbx" in the
// directory, whatever the extension list holds.
TEST(PacketSearch, SpecificationByKindAndTheEudoraRule) {
  // config() hands out the shared record itself, so a full copy is kept and put back below;
  // otherwise the extensions set here would reach later tests.
  ConfigRecord saved = config();
  ConfigRecord& c = config();
  u4ncpy(c.EXT_BW, "MO? TU?", sizeof c.EXT_BW);
  u4ncpy(c.EXT_qwk, "QWK", sizeof c.EXT_qwk);
  u4ncpy(c.EXT_INTERNET, "ZIP MBX", sizeof c.EXT_INTERNET);
  EXPECT_EQ(packet_search_spec("/d", "H", kPacketBluewave), "@/d/H.MO?;H.TU?");
  EXPECT_EQ(packet_search_spec("/d", "H", kPacketQwk), "@/d/H.QWK");
  EXPECT_EQ(packet_search_spec("/d", "H", kPacketInternet), "@/d/H.ZIP;H.MBX");
  EXPECT_EQ(packet_search_spec("/d", "H", kPacketSoup), "@/d/H.ZIP;H.MBX");
  EXPECT_EQ(packet_search_spec("/d", "eudora", kPacketInternet), "@/d/*.mbx");
  config() = saved;

  std::string dir, masks;
  // The path is cut at its last slash and the leading @ is dropped. The directory loses its
  // closing slash, except that "@/H.QWK" keeps "/" as the root. With no slash at all the directory
  // comes back empty, replacing what the previous call left in the string.
  split_search_spec("@/home/u/down/H.QWK;H.QW1", dir, masks);
  EXPECT_EQ(dir, "/home/u/down");
  EXPECT_EQ(masks, "H.QWK;H.QW1");
  split_search_spec("@/H.QWK", dir, masks);
  EXPECT_EQ(dir, "/");
  split_search_spec("@H.QWK", dir, masks);
  EXPECT_EQ(dir, "");
  EXPECT_EQ(masks, "H.QWK");
}

// The number is padded to twelve characters: 1000 takes five with its comma and gets seven blanks
// in front. Twelve is a minimum and not a limit, as 2147483647 needs thirteen and is written
// whole, without losing a digit.
TEST(PacketSearch, SizesGroupedAndRightAligned) {
  EXPECT_EQ(size_with_commas(0), "           0");
  EXPECT_EQ(size_with_commas(999), "         999");
  EXPECT_EQ(size_with_commas(1000), "       1,000");
  EXPECT_EQ(size_with_commas(1234567), "   1,234,567");
  EXPECT_EQ(size_with_commas(2147483647), "2,147,483,647");
}

TEST(PacketSearch, NewestFirstWithTodayMarked) {
  test::TempDir dir;
  for (const char* name : {"MYBBS.QWK", "MYBBS.QW1", "MYBBS.QW2", "OTHER.QWK", "MYBBS.TXT"})
    dir.write(name, "x");
  // A directory whose name fits the mask must not be listed as a packet. Together with OTHER.QWK
  // and MYBBS.TXT, which miss the mask, it leaves three entries out of six names.
  fs::create_directory(dir.file("MYBBS.QW3"));
  // Two files get old stamps and MYBBS.QW1 keeps the time it was written. The expected order is
  // therefore QW1 from today, QW2 from 2021 and QWK from 2020, which differs from both the order
  // of creation and the order of names.
  fs::last_write_time(dir.file("MYBBS.QWK"), at(2020, 5, 1, 9, 0));
  fs::last_write_time(dir.file("MYBBS.QW2"), at(2021, 1, 2, 8, 15));
  // Loading must leave the process in the directory it started from, since relative paths used
  // elsewhere depend on it.
  const fs::path before = fs::current_path();
  const std::vector<PacketEntry> list = load_packets("@" + dir.path() + "/MYBBS.QW?");
  EXPECT_EQ(fs::current_path(), before);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].file_name, "MYBBS.QW1");  // written just now
  EXPECT_TRUE(list[0].today);
  EXPECT_EQ(list[1].file_name, "MYBBS.QW2");
  EXPECT_STREQ(list[1].date, "01-02-21");
  EXPECT_STREQ(list[1].time, " 8:15a");
  EXPECT_FALSE(list[1].today);
  EXPECT_EQ(list[2].file_name, "MYBBS.QWK");
  // The host part is padded to eight columns before the dot, so that the extensions line up in the
  // list. The file_name field keeps the real name without padding and is the one to use for paths.
  EXPECT_STREQ(list[2].name, "MYBBS   .QWK");
  EXPECT_STREQ(list[2].size, "           1");
  EXPECT_TRUE(load_packets("@" + dir.path() + "/NONE.*").empty());
}

// --- the list in a host visit ---

// Reads without the reading windows: counts the reads and, when asked, marks the first
// message of the first area read.
int reads = 0;
// A global, because the reader maker receives just the message base and a string and has no way to
// reach the fixture. SetUp puts it back to false, so a test has to set it after that and before it
// opens the packet.
bool mark_on_read = false;
// Owns the message base for as long as the packet stays open and stands in for the reading
// windows. read() returns at once, without asking for a key, so the script continues in the packet
// list.
class TestReader : public OpenedPacket {
 public:
  explicit TestReader(std::unique_ptr<MessageBase> base) : base_(std::move(base)) {}
  MessageBase& base() override { return *base_; }
  void read() override {
    ++reads;
    // The read is counted before this check, so a packet without areas still counts as read but
    // gets no mark.
    if (!mark_on_read || base_->area_count() == 0) return;
    AreaEntry& area = base_->areas()[0];
    // The area has to be open before its status entries can be reached, and 1 is the result taken
    // as success. Anything else returns early without close_area, as there is nothing to close.
    if (open_area(*base_, base_->base_name().c_str(), area) != 1) return;
    // The bit is added with OR, which keeps whatever other status bits the message already has.
    // The entry is found through the area's fti_offset, so this is the first message of that area.
    xti_entry(*base_, area.fti_offset)[0] |= kXtiRead;
    close_area(*base_);
  }

 private:
  std::unique_ptr<MessageBase> base_;
};

std::unique_ptr<OpenedPacket> test_reader(std::unique_ptr<MessageBase> base, const std::string&) {
  return std::make_unique<TestReader>(std::move(base));
}

// Swaps the reader maker for the stub during each test and puts the earlier one back afterwards,
// so that other tests in the same program get the reader they expect.
class PacketListVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = set_packet_reader_maker(test_reader);
    reads = 0;
    mark_on_read = false;
  }
  void TearDown() override {
    // The list goes first, while the stub maker is still installed. GoogleTest calls TearDown
    // after the test body has ended, so a PacketHome declared in the body has already been
    // destroyed by then.
    packet_list_release();
    set_packet_reader_maker(previous_);
  }
  // Builds the visit's list over the download directory, with a screen reading `keys`.
  PacketList& build(const std::string& keys = "") {
    start_scripted_screen(keys);
    packet_list_build();
    return *packet_list();
  }
  int row_of(const PacketList& list, int entry_row) const { return list.top() + entry_row; }

 private:
  PacketReaderMaker previous_ = nullptr;
};

TEST_F(PacketListVisit, RowsHeadingAndKillMarks) {
  PacketHome h(kPacketQwk, "MYBBS");
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS", "--packet", "MYBBS.QWK"}));
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS", "--packet", "MYBBS.QW1"}));
  // The old stamp makes the order certain: MYBBS.QWK, written just now, comes first and shows
  // "Today", while QW1 comes second and shows its date.
  fs::last_write_time(h.download() + "/MYBBS.QW1", at(2019, 12, 31, 23, 58));
  // The first snapshot is taken before any key is handled and the second after both K keys, so one
  // opening of the menu gives the state before and after marking.
  PacketList& list = build("<snap shown>kk<snap marked><Esc>");
  open_packet_menu(0);

  const ScreenSnapshot* shown = find_snapshot("shown");
  ASSERT_NE(shown, nullptr);
  // Columns are counted in code page 437 cells.
  auto cells = [](const ScreenSnapshot* s, int row, int col, int n) {
    return s->cp437[row].substr(col, n);
  };
  const int first = list.top(), left = list.left();
  EXPECT_EQ(cells(shown, list.outer_top() + 1, left + 6, 4), "Name");
  EXPECT_EQ(cells(shown, list.outer_top() + 1, left + 20, 4), "Date");
  EXPECT_EQ(cells(shown, list.outer_top() + 1, left + 45, 4), "Size");
  // The lower border carries the number of packets in the list, two here.
  EXPECT_NE(shown->row(list.outer_bottom()).find("[2]"), std::string::npos);
  EXPECT_EQ(cells(shown, first, left + 2, 12), "MYBBS   .QWK");
  EXPECT_EQ(cells(shown, first, left + 51, 5), "Today");
  // The forty cells are twelve for the name, four blanks, eight for the date, two blanks, six for
  // the time and eight blanks. The stamp 23:58:30 shows as 11:58p, with the seconds dropped and
  // not rounded up.
  EXPECT_EQ(cells(shown, first + 1, left + 2, 40), "MYBBS   .QW1    12-31-19  11:58p        ");
  // K marked the first packet and went on; the second K marked the second.
  const ScreenSnapshot* marked = find_snapshot("marked");
  EXPECT_EQ(cells(marked, first, left, 1), "-");
  EXPECT_EQ(marked->attr(first, left + 3), 23);
  EXPECT_EQ(cells(marked, first + 1, left, 1), "-");
  EXPECT_TRUE(list.entries()[0].kill_mark && list.entries()[1].kill_mark);

  // Marking twice unmarks.
  append_script("<Up>k<Esc>");
  open_packet_menu(0);
  EXPECT_FALSE(list.entries()[0].kill_mark);
  EXPECT_TRUE(list.entries()[1].kill_mark);
}

TEST_F(PacketListVisit, RenameTheExtension) {
  PacketHome h(kPacketQwk, "MYBBS");
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS"}));
  test::write_file(h.download() + "/MYBBS.QW5", "taken");
  // An empty extension list makes the mask MYBBS.*, so the list holds both files. MYBBS.QW5 was
  // written last and comes first, which puts the packet to rename at entry 1; the assertions below
  // confirm this before any key is sent.
  config().EXT_qwk[0] = 0;  // every extension of the host
  PacketList& list = build();
  ASSERT_EQ(list.entries().size(), 2u);
  list.move_to_entry(1);
  ASSERT_EQ(list.entries()[1].file_name, "MYBBS.QWK");

  struct Case {
    const char* keys;
    const char* file;     // the entry's name afterwards
    const char* message;  // shown, or nullptr
  };
  // The cases run in sequence on one entry, each starting from the name the last one left. The
  // edit field begins with the current extension, so three backspaces empty it: QWK becomes QW2 in
  // the first case. The same name in lower case, Escape and an empty extension each leave the file
  // alone, and a name already taken brings the error message.
  const Case cases[] = {
      {"<Bksp><Bksp><Bksp>QW2<Enter>", "MYBBS.QW2", nullptr},
      {"<Bksp><Bksp><Bksp>qw2<Enter>", "MYBBS.QW2", nullptr},  // the same, ignoring case
      {"<Esc>", "MYBBS.QW2", nullptr},
      {"<Bksp><Bksp><Bksp><Enter>", "MYBBS.QW2", nullptr},
      {"<Bksp><Bksp><Bksp>QW5<Enter><snap message>x", "MYBBS.QW2", "File renaming fail..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    append_script(c.keys);
    list.rename_current();
    EXPECT_EQ(list.entries()[1].file_name, c.file);
    EXPECT_TRUE(path_exists(h.download() + "/" + c.file));
    if (c.message) {
      EXPECT_TRUE(find_snapshot("message")->contains(c.message));
    }
  }
  EXPECT_STREQ(list.entries()[1].name, "MYBBS   .QW2");
  // The refused rename must not have written over the file that already holds the name.
  EXPECT_EQ(test::read_file(h.download() + "/MYBBS.QW5"), "taken");

  // A directory in open_dir is what makes an entry count as open. Setting it by hand is enough to
  // have the rename refused, without unpacking anything.
  list.entries()[1].open_dir = h.work("QW2");
  append_script("<snap open>x");
  list.rename_current();
  EXPECT_TRUE(find_snapshot("open")->contains("Please close this packet first before renaming..."));
}

TEST_F(PacketListVisit, NothingToShowIsSaid) {
  PacketHome h(kPacketQwk, "MYBBS");
  // The script holds one snapshot and one key for each of the four calls below, in their order.
  // Every message waits for a key, so a call that showed nothing would shift the later snapshots
  // to the wrong message.
  build("<snap none>x<snap closed>x<snap list>x<snap all>x");
  open_packet_menu(0);
  close_packet_menu();
  open_packet_menu(1);
  close_all_packets_menu();
  EXPECT_TRUE(find_snapshot("none")->contains("Files with following masks"));
  EXPECT_TRUE(find_snapshot("none")->contains("<<" + h.download() + ">>"));
  EXPECT_TRUE(find_snapshot("none")->contains("MYBBS.QW?"));
  for (const char* snap : {"closed", "list", "all"})
    EXPECT_TRUE(
        find_snapshot(snap)->contains("No mail packet has opened so far, Press any key please"))
        << snap;
}

TEST_F(PacketListVisit, OpeningUnpacksOnceAndClosingRemovesTheDirectory) {
  PacketHome h(kPacketQwk, "MYBBS");
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS"}));
  const std::string packet = h.download() + "/MYBBS.QWK";
  const std::string original = test::read_file(packet);
  // Enter opens and reads the packet. The stub returns immediately, so the snapshot shows the list
  // again with the packet now open, and Escape leaves it.
  PacketList& list = build("<Enter><snap open><Esc>");
  open_packet_menu(0);
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(list.open_count(), 1);
  // The work directory is named after the packet's extension: MYBBS.QWK unpacks into QWK.
  EXPECT_EQ(list.entries()[0].open_dir, h.work("QWK"));
  EXPECT_STREQ(packet_list_open_name(), "MYBBS.QWK");
  EXPECT_EQ(packet_list_open_number(), 1);
  EXPECT_NE(find_snapshot("open")->row(list.top()).find("\u221aMYBBS"), std::string::npos);

  // Reading it again does not unpack it again.
  test::write_file(h.work("QWK/marker"), "still here");
  append_script("<Enter><Esc>");
  // The argument 1 offers the packets already open, where 0 offers those in the download
  // directory.
  open_packet_menu(1);
  EXPECT_EQ(reads, 2);
  EXPECT_EQ(test::read_file(h.work("QWK/marker")), "still here");

  // Without use_bookmark nothing is re-packed, whatever the reading changed.
  config().use_bookmark = 0;
  // The flag is set by hand because the stub changed nothing here. Without it the unchanged packet
  // would prove nothing about use_bookmark.
  list.entries()[0].changed = true;
  append_script("<Enter>");
  close_packet_menu();
  EXPECT_EQ(list.open_count(), 0);
  EXPECT_FALSE(path_exists(h.work("QWK")));
  EXPECT_STREQ(packet_list_open_name(), "");
  // The whole file is compared, because packing again could give an archive of the same contents
  // with different bytes.
  EXPECT_EQ(test::read_file(packet), original);
}

TEST_F(PacketListVisit, ReadingStatusIsRepackedAndFoundAgain) {
  PacketHome h(kPacketQwk, "MYBBS");
  config().use_bookmark = 1;
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS", "--areas", "2"}));
  const std::string packet = h.download() + "/MYBBS.QWK";
  // An old stamp shows whether packing again keeps the file's time. If it did not, a packet that
  // was merely read would move to the top of the list, which is sorted newest first.
  const fs::file_time_type stamp = at(2024, 3, 5, 10, 20);
  fs::last_write_time(packet, stamp);
  mark_on_read = true;
  PacketList& list = build("<Enter><Esc>");
  open_packet_menu(0);
  // Asserted before closing, because an entry that is not marked as changed would leave nothing to
  // pack and the later checks would fail for a misleading reason.
  ASSERT_TRUE(list.entries()[0].changed);
  close_all_packets();
  EXPECT_FALSE(path_exists(h.work("QWK")));
  EXPECT_EQ(fs::last_write_time(packet), stamp);

  // The new status file travels in the packet, the converted files do not.
  const test::Session listing =
      test::run_program_for_test("/usr/bin/unzip", {"-l", packet}, {}, h.home().path(), 30);
  EXPECT_NE(listing.out.find("MYBBS.XTI"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("MYBBS.fti"), std::string::npos) << listing.out;

  // With marking off, the read bit found below can come from nowhere but the status file stored in
  // the packet. It also shows that reading without a new mark leaves the entry unchanged.
  mark_on_read = false;
  append_script("<Enter><Esc>");
  open_packet_menu(0);
  const std::string status = test::read_file(h.work("QWK/MYBBS.XTI"));
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status[0] & kXtiRead, kXtiRead);
  EXPECT_FALSE(list.entries()[0].changed);
}

// A plain mailbox that was read becomes a packet when the user says so; it stays what it was
// when the user says no or the archiver fails.
TEST_F(PacketListVisit, ReadMailboxCanBecomeAPacket) {
  struct Case {
    const char* keys;
    const char* zip_command;  // "" keeps the home's
    bool packed;
  };
  // The cases are yes with a working archiver, no, and yes with /bin/false as the zip command.
  // That program does nothing and reports failure, so the last case must end with the mailbox as
  // it was, after one more message to answer.
  const Case cases[] = {
      {"<snap question>Y", "", true},
      {"<snap question>N", "", false},
      {"<snap question>Y<snap failed>x", "/bin/false", false},
  };
  const std::string mailbox = "From a@b Mon Jan  1 00:00:00 1996\nFrom: a@b\n\nHi\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PacketHome h(kPacketInternet, "DEMO");
    config().use_bookmark = 1;
    config().default_archiver = kArchiverZip;
    if (c.zip_command[0]) u4ncpy(config().ZIP, c.zip_command, sizeof config().ZIP);
    const std::string packet = h.download() + "/DEMO.MBX";
    test::write_file(packet, mailbox);
    const fs::file_time_type stamp = at(2023, 7, 8, 6, 40);
    fs::last_write_time(packet, stamp);
    PacketList& list = build(c.keys);
    ASSERT_EQ(list.entries().size(), 1u);
    const std::string dir = h.work("MBX");
    // The open state is built by hand: the converted files, the mailbox text as DEMO.dat and a
    // status file are placed in the work directory, and add_open ties it to entry 0. The list is
    // built earlier and thus sees the mailbox alone.
    fs::create_directories(dir);
    for (const char* name : {"DEMO.inf", "DEMO.fti", "DEMO.mix"})
      test::write_file(dir + "/" + name, "c");
    test::write_file(dir + "/DEMO.dat", mailbox);
    // The length is given explicitly because the second byte is zero, and a string made from the
    // bare literal would stop after the first.
    test::write_file(dir + "/DEMO.XTI", std::string("\x01\x00", 2));
    list.add_open(0, dir);
    list.entries()[0].changed = true;

    close_packet(0);
    EXPECT_TRUE(find_snapshot("question")
                    ->contains("Do you like to convert text file (DEMO.MBX) into a mail packet"));
    EXPECT_FALSE(path_exists(dir));
    EXPECT_EQ(list.open_count(), 0);
    // The temporary file must be gone whatever the outcome, and the mailbox keeps its time even
    // when its contents were replaced by an archive.
    EXPECT_FALSE(path_exists(packet + ".$$$"));
    EXPECT_EQ(fs::last_write_time(packet), stamp);
    const std::string now = test::read_file(packet);
    if (!c.packed) {
      EXPECT_EQ(now, mailbox);
      continue;
    }
    // Zip archives begin with the letters PK, which tells the new packet from the mailbox text
    // that began with "From".
    EXPECT_EQ(now.substr(0, 2), "PK");
    const test::Session listing =
        test::run_program_for_test("/usr/bin/unzip", {"-l", packet}, {}, h.home().path(), 30);
    EXPECT_NE(listing.out.find("DEMO.dat"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("DEMO.XTI"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("DEMO.inf"), std::string::npos) << listing.out;
    packet_list_release();
  }
}

// A packet replaced by something no archiver knows while it was open is not re-packed.
TEST_F(PacketListVisit, PacketOfUnknownKindIsNotRepacked) {
  PacketHome h(kPacketQwk, "MYBBS");
  config().use_bookmark = 1;
  ASSERT_TRUE(h.generate({"--kind", "qwk", "--name", "MYBBS"}));
  PacketList& list = build("<Enter><Esc><snap unknown>x");
  open_packet_menu(0);
  ASSERT_EQ(list.open_count(), 1);
  // The packet was opened as a real archive and is replaced while open. Closing therefore has to
  // judge the file as it is now, and still removes the work directory although it could not pack.
  test::write_file(h.download() + "/MYBBS.QWK", "replaced");
  list.entries()[0].changed = true;
  close_all_packets();
  EXPECT_TRUE(find_snapshot("unknown")->contains("Unknown archive type"));
  EXPECT_EQ(test::read_file(h.download() + "/MYBBS.QWK"), "replaced");
  EXPECT_FALSE(path_exists(h.work("QWK")));
}

// Opening a packet without messages sets its kill mark when Delete_Empty_Packet is on. The mark is
// the same one K sets, so the packet goes through delete_marked_packets like the others.
TEST_F(PacketListVisit, EmptyPacketIsMarkedForDeletionWhenAsked) {
  PacketHome h(kPacketBluewave, "MYBBS");
  config().Delete_Empty_Packet = 1;
  ASSERT_TRUE(h.generate({"--name", "MYBBS", "--messages", "0"}));
  PacketList& list = build("<Enter><Esc>");
  open_packet_menu(0);
  EXPECT_TRUE(list.entries()[0].kill_mark);
}

TEST_F(PacketListVisit, FailedOpeningLeavesThePacketClosed) {
  PacketHome h(kPacketQwk, "MYBBS");
  test::write_file(h.download() + "/MYBBS.QWK", "garbage, no archive");
  PacketList& list = build("<Enter><snap failed>x<Esc>");
  open_packet_menu(0);
  EXPECT_TRUE(find_snapshot("failed")->contains("Unknown archive type"));
  EXPECT_EQ(list.open_count(), 0);
  // A zero here shows that the reader was not called for a packet that could not be unpacked.
  EXPECT_EQ(reads, 0);
  EXPECT_STREQ(packet_list_open_name(), "");
}

TEST_F(PacketListVisit, MarkedPacketsAreOfferedForDeletion) {
  struct Case {
    const char* answers;
    std::vector<bool> kept;  // of the three marked packets, in list order
  };
  // Each letter answers for one packet. "NA" keeps the first, and A then deletes the two that
  // remain without further questions. "<Esc>YQ" keeps the first, since Escape counts as no for
  // that packet alone, deletes the second, and Q keeps the third.
  const Case cases[] = {
      {"YNY", {false, true, false}}, {"A", {false, false, false}},     {"Q", {true, true, true}},
      {"NA", {true, false, false}},  {"<Esc>YQ", {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    PacketHome h(kPacketQwk, "MYBBS");
    const char* names[] = {"MYBBS.QW1", "MYBBS.QW2", "MYBBS.QW3", "MYBBS.QW4"};
    for (int i = 0; i < 4; ++i) {
      test::write_file(h.download() + "/" + names[i], "x");
      // Days 4, 3, 2 and 1 of January make the list order equal to the order of names, so entry i
      // is names[i]. The fourth packet is left unmarked and has to survive even the answer A.
      fs::last_write_time(h.download() + "/" + names[i], at(2022, 1, 4 - i, 12, 0));
    }
    PacketList& list = build(std::string("<snap question>") + c.answers);
    for (int i = 0; i < 3; ++i) list.entries()[i].kill_mark = true;
    delete_marked_packets();
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(path_exists(h.download() + "/" + names[i]), c.kept[i]) << names[i];
    EXPECT_TRUE(path_exists(h.download() + "/MYBBS.QW4"));
    std::string shown = h.download() + "/MYBBS.QW1";
    // The question shows the whole path in capitals, so the expected text is raised too. The cast
    // to unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (char& ch : shown) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(find_snapshot("question")->contains("Delete Packet : " + shown));
    EXPECT_TRUE(find_snapshot("question")->contains("(Yes/No/All/Quit)"));
    packet_list_release();
  }
}

TEST_F(PacketListVisit, TwoOpenPacketsNeverShareADirectory) {
  PacketHome h(kPacketInternet, "EUDORA");
  for (const char* name : {"In.mbx", "Out.mbx"}) test::write_file(h.download() + "/" + name, "x");
  PacketList& list = build();
  ASSERT_EQ(list.entries().size(), 2u);
  const std::string works = h.works();
  EXPECT_EQ(unpack_dir_for(list, 0, works), works + "/mbx");
  list.add_open(0, works + "/mbx");
  // The first choice comes from the extension, and as entry 0 already holds mbx the second packet
  // gets mbx-2. Asked again for entry 0, the answer is still mbx, since a packet does not collide
  // with its own directory.
  EXPECT_EQ(unpack_dir_for(list, 1, works), works + "/mbx-2");
  EXPECT_EQ(unpack_dir_for(list, 0, works), works + "/mbx");

  // The reply directory is never a packet's, and a packet without extension has a name too.
  list.entries().push_back(packet_entry_of("x.reply", 0, 0, 1, 0));
  list.entries().push_back(packet_entry_of("NOEXT", 0, 0, 1, 0));
  EXPECT_EQ(unpack_dir_for(list, 2, works), works + "/reply-2");
  EXPECT_EQ(unpack_dir_for(list, 3, works), works + "/packet");
}

}  // namespace
}  // namespace kelpo
