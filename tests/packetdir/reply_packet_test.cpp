// Reply packing in-process: the reply index of a visit (new header, records of both lengths,
// damage refused), its compaction, and reply packets made with the real zip and unzip.

#include "packetdir/reply_packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "external/archiver_defaults.h"
#include "external/archivers.h"
#include "folders/sent_folder.h"
#include "folders/visit_folders.h"
#include "packetdir/host_reply_packet.h"
#include "packetdir/reply_packing.h"
#include "packets/text_decoding.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/scripted_screen.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "support/record_bytes.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::le16;
using test::text_at;

// Turns the file's characters into unsigned bytes, so that values above 127 compare as the numbers
// they are.
std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

// The packet id names the reply packet outside the work directory, and may have come in a
// packet: only a plain short name is taken from the information file.
TEST(ReplyNames, PacketIdFromTheInformationFileOrTheHost) {
  // An unsuitable id falls back to the host's name: empty, blank, two dots, an inner blank, a
  // wildcard, or nine characters where eight is the most that pass. A path is not refused but cut
  // to its last part, so "dir/ID" gives "ID".
  const std::pair<const char*, const char*> cases[] = {
      {"MYBBS", "MYBBS"}, {"", "HOST"},     {"..", "HOST"},        {"a b", "HOST"},
      {"x*", "HOST"},     {"dir/ID", "ID"}, {"123456789", "HOST"}, {"  ", "HOST"},
  };
  for (const auto& [info, id] : cases) EXPECT_EQ(reply_packet_id(info, "HOST"), id) << info;
  // The kind decides both the directory and the extension: QWK goes to the upload directory as
  // .REP, SOUP to the host directory as .$SP. A directory that already ends in a slash does not
  // get a second one.
  EXPECT_EQ(reply_packet_path(kPacketQwk, "/up", "/h", "ID"), "/up/ID.REP");
  EXPECT_EQ(reply_packet_path(kPacketSoup, "/up", "/h/", "ID"), "/h/ID.$SP");
  // The kind is found from the extension without regard to case. The dot in "/up.x/ID" belongs to
  // the directory, so that file has no extension and the answer is -1.
  EXPECT_EQ(kind_of_reply_packet("/up/ID.rep"), kPacketQwk);
  EXPECT_EQ(kind_of_reply_packet("/up.x/ID"), -1);
}

// Gives each test its own home with upload, host, work and unpacking directories, and real
// archivers set up from the default settings. A test then makes a ReplyPacket from setup(), adds
// replies, closes the index and packs, in that order.
class ReplyPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    home_ = dir_.path() + "/";
    for (const char* d : {"upload", "HOST", "works/reply", "unpacked"})
      fs::create_directories(dir_.file(d));
    derive_program_files(home_);
    ASSERT_TRUE(install_archiver_adapters(home_));
    // The shared record is saved and replaced by the defaults, so the tests do not depend on
    // settings left by others. TearDown puts it back.
    saved_config_ = config();
    config() = default_config_record();
    // Just the commands for zip and unzip are taken over, as the tests pack and unpack with these
    // two. They must be in the record before archivers_take_settings reads it.
    for (const auto& [key, value] : default_archiver_settings(home_)) {
      if (key == "ZIP") u4ncpy(config().ZIP, value.c_str(), sizeof config().ZIP);
      if (key == "UNZIP") u4ncpy(config().UNZIP, value.c_str(), sizeof config().UNZIP);
    }
    archivers_take_settings(config());
    u4ncpy(host_.login_name, "John Doe", sizeof host_.login_name);
    u4ncpy(host_.alias_name, "Johnny", sizeof host_.alias_name);
    fs::current_path(dir_.file("works"));
  }
  void TearDown() override {
    // Leaving the temporary directory comes first. It is removed when the fixture is destroyed,
    // which happens after TearDown, and the process must not still be standing in it.
    fs::current_path(saved_cwd_);
    config() = saved_config_;
  }

  // The pack command is looked up on each call from the packet's file name. A test that wants
  // another archiver has to change config().ZIP before it calls setup().
  ReplyPacketSetup setup(int kind) const {
    ReplyPacketSetup s;
    s.kind = kind;
    s.host = host_;
    s.up_load = dir_.file("upload");
    s.host_dir = dir_.file("HOST");
    s.reply_work_dir = dir_.file("works/reply");
    s.packet_id = "MYBBS";
    s.pack_command = archiver_for_file(packet_path(kind).c_str());
    return s;
  }
  std::string packet_path(int kind) const {
    return reply_packet_path(kind, dir_.file("upload"), dir_.file("HOST"), "MYBBS");
  }
  // With an empty name this is the reply directory itself, ending in a slash.
  std::string reply(const std::string& name) const { return dir_.file("works/reply/" + name); }

  // A reply as the composer stores it: its text file in the reply directory and its record.
  bool add(ReplyPacket& p, const std::string& text_file, const std::string& subject,
           const std::string& area = "1", const std::string& text = "") {
    // Opening comes before the text is written, because it may unpack a retained packet into the
    // same directory. A refusal to open comes back as false, with no text file written and no
    // record added.
    if (!p.ensure_open()) return false;
    dir_.write("works/reply/" + text_file,
               text.empty() ? "Text of " + subject + "\r\nSecond line\r\n" : text);
    StoredReply r;
    u4ncpy(r.from, "John Doe", sizeof r.from);
    u4ncpy(r.to, "Sam Sysop", sizeof r.to);
    u4ncpy(r.subject, subject.c_str(), sizeof r.subject);
    u4ncpy(r.text_file, text_file.c_str(), sizeof r.text_file);
    u4ncpy(r.area_tag, area.c_str(), sizeof r.area_tag);
    // A fixed time, so that the stored bytes can be compared exactly.
    r.time_stamp = 1700000000;
    return p.append_reply(r);
  }

  // The names in a zip archive, unpacked with the real unzip into a clean directory.
  std::set<std::string> unzip(const std::string& archive) const {
    // The directory is emptied first. Otherwise files from an earlier archive would appear among
    // the names of this one.
    fs::remove_all(dir_.file("unpacked"));
    fs::create_directories(dir_.file("unpacked"));
    const test::Session s = test::run_program_for_test(
        "/usr/bin/unzip", {"-q", archive, "-d", dir_.file("unpacked")}, {}, dir_.path(), 30);
    EXPECT_EQ(s.status, 0) << s.err;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.file("unpacked")))
      names.insert(e.path().filename().string());
    return names;
  }
  std::string unpacked(const std::string& name) const { return dir_.read("unpacked/" + name); }

  test::TempDir dir_;
  std::string home_;
  InfHeader host_{};
  fs::path saved_cwd_;
  ConfigRecord saved_config_{};
};

// Pins down the index file's layout, since other programs read and write it too: a header of 256
// bytes, then records of 320 bytes, or of 1258 for Internet mail. A moved field would still pass
// tests that write and read with the same code, so the bytes are checked at fixed offsets.
TEST_F(ReplyPacketTest, NewIndexHeaderAndRecordsOfBothLengthsByteByByte) {
  struct Case {
    int kind;
    int record_length;
  };
  host_.longest_from_to = 6;  // the board takes names of six characters
  for (const Case c :
       {Case{kPacketBluewave, 320}, Case{kPacketQwk, 320}, Case{kPacketInternet, 1258}}) {
    SCOPED_TRACE(c.kind);
    // The directory is made anew for each kind, because every kind uses the same index name,
    // MYBBS.upl, and an index left by the last kind would have records of the wrong length.
    fs::remove_all(reply(""));
    fs::create_directories(reply(""));
    ReplyPacket p(setup(c.kind));
    ASSERT_TRUE(add(p, "KP000001", "First"));
    // Eighty characters are more than the subject field of 72 bytes holds. One byte is kept for
    // the closing zero, so 71 of them are expected below.
    ASSERT_TRUE(add(p, "KP000002", std::string(80, 's')));
    const std::vector<uint8_t> b = bytes_of(dir_.read("works/reply/MYBBS.upl"));
    // Two records give 256 + 2 * 320 = 896 bytes, or 256 + 2 * 1258 = 2772 for Internet mail.
    ASSERT_EQ(b.size(), 256u + 2u * c.record_length);

    const std::vector<uint8_t> zero10(10, 0);
    EXPECT_TRUE(std::equal(zero10.begin(), zero10.end(), b.begin()));
    std::string version;
    // The version is stored with each character lowered by ten, so the character '1', which is 49,
    // is written as 39.
    for (char ch : std::string(program_version())) version += static_cast<char>(ch - 10);
    EXPECT_EQ(text_at(&b[10], 20), version);
    EXPECT_EQ(b[30], 0);
    EXPECT_EQ(b[31], 0);
    EXPECT_EQ(text_at(&b[32], 80), std::string(program_id(c.kind)) + " " + program_banner());
    // The header states its own length and that of a record, both as 16-bit numbers with the low
    // byte first. A reader can use these to find the records without knowing the kind.
    EXPECT_EQ(le16(&b[112]), 256);
    EXPECT_EQ(le16(&b[114]), c.record_length);
    // The user's names stand in the header in full, although the board's limit of six characters
    // cuts the names in the records.
    EXPECT_EQ(text_at(&b[116], 44), "John Doe");
    EXPECT_EQ(text_at(&b[160], 44), "Johnny");
    EXPECT_EQ(text_at(&b[204], 16), program_id(c.kind));
    EXPECT_TRUE(std::all_of(b.begin() + 220, b.begin() + 256, [](uint8_t x) { return x == 0; }));

    // The second record is the one checked, at 256 + 320 = 576 for the shorter kind. Its place
    // depends on the record length, so a first record of the wrong size would show here.
    const uint8_t* second = &b[256 + c.record_length];
    EXPECT_EQ(text_at(second, 36), "John D");  // cut to the board's name length
    EXPECT_EQ(text_at(second + 36, 36), "Sam Sy");
    EXPECT_EQ(text_at(second + 72, 72), std::string(71, 's'));
    EXPECT_EQ(text_at(second + 164, 13), "KP000002");
    EXPECT_EQ(test::le32(second + 156), 1700000000u);

    // The note that finishes an interrupted packing names the command and the packet.
    EXPECT_EQ(dir_.read("works/reply/info"), archiver_for_file(packet_path(c.kind).c_str()) +
                                                 "\r\n" + packet_path(c.kind) + "\r\n");
  }
}

TEST_F(ReplyPacketTest, RecordsAreReadAndRewrittenInPlace) {
  ReplyPacket p(setup(kPacketBluewave));
  ASSERT_TRUE(add(p, "KP000001", "One"));
  ASSERT_TRUE(add(p, "KP000002", "Two"));
  StoredReply r;
  ASSERT_TRUE(p.read_reply(0, r));
  EXPECT_STREQ(r.subject, "One");
  u4ncpy(r.subject, "One again", sizeof r.subject);
  // write_reply is given no number: the record goes back to the place it was read from. Reading
  // record 1 afterwards shows that its neighbour was not touched.
  ASSERT_TRUE(p.write_reply(r));
  ASSERT_TRUE(p.read_reply(1, r));
  EXPECT_STREQ(r.subject, "Two");
  ASSERT_TRUE(p.read_reply(0, r));
  EXPECT_STREQ(r.subject, "One again");
  // Two replies have the numbers 0 and 1, so 2 is past the end. The read fails without adding a
  // record or changing the count.
  EXPECT_FALSE(p.read_reply(2, r));
  EXPECT_EQ(p.reply_count(), 2);
}

// An index another program left damaged: refused, or mended only after the user said yes.
TEST_F(ReplyPacketTest, DamagedIndexIsRefusedOrMendedOnlyAfterAsking) {
  // A header that is right in every field but the record length, which is the one for Internet
  // mail. It shows that the length is compared with the kind of the visit and not simply believed.
  ReplyIndexHeader wrong = new_reply_index_header(kPacketBluewave, host_);
  wrong.record_length = 1258;
  std::array<uint8_t, 256> wrong_bytes{};
  reply_index_header_to_bytes(wrong, wrong_bytes);
  const std::string good_header = [&] {
    std::array<uint8_t, 256> h{};
    reply_index_header_to_bytes(new_reply_index_header(kPacketBluewave, host_), h);
    return std::string(h.begin(), h.end());
  }();
  struct Case {
    const char* name;
    std::string bytes;
    const char* keys;
    const char* shown;
    bool opens;
    // Zero stands for an index that must be unchanged to the last byte. It cannot be confused with
    // a real length, since a mended index has at least its header of 256 bytes.
    std::size_t length_after;  // 0: unchanged
  };
  // A short file can be replaced by a new header of 256 bytes. An index with 100 bytes after its
  // first record can be cut from 676 to 576 bytes, which keeps one whole reply. Both need a yes. A
  // wrong record length is refused with a message and offers no choice, so its script holds
  // nothing but Enter.
  const Case cases[] = {
      {"short, kept", std::string(100, 'x'), "<snap q>n", "shorter than its header", false, 0},
      {"short, replaced", std::string(100, 'x'), "<snap q>y", "shorter than its header", true, 256},
      {"wrong record length",
       std::string(wrong_bytes.begin(), wrong_bytes.end()) + std::string(1258, 'r'),
       "<snap q><Enter>", "its records are 1258 bytes long, not 320", false, 0},
      {"part record, kept", good_header + std::string(320 + 100, 'r'), "<snap q>n",
       "ends in part of a record", false, 0},
      {"part record, dropped", good_header + std::string(320 + 100, 'r'), "<snap q>y",
       "keep the 1 whole replies", true, 256 + 320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The damaged index must be in place before the packet is opened, and adopting the directory
    // makes ensure_open look at this file.
    dir_.write("works/reply/MYBBS.upl", c.bytes);
    start_scripted_screen(c.keys);
    ReplyPacket p(setup(kPacketBluewave));
    p.adopt_pending_replies();  // the directory is used as it is
    EXPECT_EQ(p.ensure_open(), c.opens);
    ASSERT_NE(find_snapshot("q"), nullptr);
    EXPECT_TRUE(find_snapshot("q")->contains(c.shown)) << find_snapshot("q")->text();
    const std::string after = dir_.read("works/reply/MYBBS.upl");
    if (c.length_after == 0)
      EXPECT_EQ(after, c.bytes);
    else
      EXPECT_EQ(after.size(), c.length_after);
  }
}

TEST_F(ReplyPacketTest, ClosingCompactsAwayDeletedReplies) {
  ReplyPacket p(setup(kPacketBluewave));
  for (const char* name : {"KP000001", "KP000002", "KP000003"}) ASSERT_TRUE(add(p, name, name));
  dir_.write("works/reply/KP000001.bak", "editor backup");
  // Marking changes no file yet that this test looks at; closing the index does the removal. The
  // numbers start at 0, so this is KP000002.
  p.mark_reply(1, true);
  ASSERT_TRUE(p.close_reply_index());
  EXPECT_TRUE(p.replies_remain());
  EXPECT_FALSE(fs::exists(reply("KP000002")));
  // The editor's backup goes although its reply stays. Leftovers like this and the temporary index
  // would otherwise keep lying in the reply directory.
  EXPECT_FALSE(fs::exists(reply("KP000001.bak")));
  EXPECT_FALSE(fs::exists(reply("temp.$$$")));
  const std::vector<uint8_t> b = bytes_of(dir_.read("works/reply/MYBBS.upl"));
  ASSERT_EQ(b.size(), 256u + 2 * 320u);
  EXPECT_EQ(text_at(&b[256 + 164], 13), "KP000001");
  // The third reply has moved up into the second place, at 256 + 320 = 576, and the file is one
  // record shorter.
  EXPECT_EQ(text_at(&b[256 + 320 + 164], 13), "KP000003");

  // Every reply deleted: the index and its companion go, unless offline changes remain.
  for (bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    ReplyPacket q(setup(kPacketBluewave));
    q.adopt_pending_replies();
    ASSERT_TRUE(q.ensure_open());
    dir_.write("works/reply/MYBBS.upi", "companion");
    if (offline) dir_.write("works/reply/MYBBS.pdq", "areas");
    for (int n = 0; n < q.reply_count(); ++n) q.mark_reply(n, true);
    ASSERT_TRUE(q.close_reply_index());
    EXPECT_FALSE(q.replies_remain());
    EXPECT_EQ(fs::exists(reply("MYBBS.upl")), offline);
    EXPECT_EQ(fs::exists(reply("MYBBS.upi")), offline);
    if (offline) {
      EXPECT_EQ(fs::file_size(reply("MYBBS.upl")), 256u);
    }
  }
}

TEST_F(ReplyPacketTest, BluewavePacketHoldsTheIndexAndTheTextsItNames) {
  ReplyPacket p(setup(kPacketBluewave));
  ASSERT_TRUE(add(p, "KP000001", "One"));
  ASSERT_TRUE(add(p, "KP000002", "Two"));
  ASSERT_TRUE(p.close_reply_index());
  // The index is read between closing and packing: closing settles its final contents, and packing
  // empties the reply directory.
  const std::string index = dir_.read("works/reply/MYBBS.upl");
  ASSERT_TRUE(p.pack_replies());
  EXPECT_TRUE(fs::is_empty(reply("")));
  // The new archive is made under the name ending in .new and then takes the packet's place, so no
  // such file may be left after success.
  EXPECT_FALSE(fs::exists(packet_path(kPacketBluewave) + ".new"));
  // The note called info lies in the same directory but must not travel in the packet.
  EXPECT_EQ(unzip(packet_path(kPacketBluewave)),
            (std::set<std::string>{"MYBBS.upl", "KP000001", "KP000002"}));
  EXPECT_EQ(unpacked("MYBBS.upl"), index);
  EXPECT_EQ(unpacked("KP000002"), "Text of Two\r\nSecond line\r\n");
}

TEST_F(ReplyPacketTest, QwkPacketHoldsTheReplyFileAlone) {
  ReplyPacket p(setup(kPacketQwk));
  ASSERT_TRUE(add(p, "KP000001", "One", "3"));
  ASSERT_TRUE(add(p, "KP000002", "Two", "12"));
  ASSERT_TRUE(p.close_reply_index());
  // Packing turns the index and the texts into one reply file. The directory is empty afterwards,
  // and neither the index nor the separate texts go to the board.
  ASSERT_TRUE(p.pack_replies());
  EXPECT_TRUE(fs::is_empty(reply("")));
  ASSERT_EQ(unzip(packet_path(kPacketQwk)), (std::set<std::string>{"MYBBS.MSG"}));

  const std::string msg = unpacked("MYBBS.MSG");
  // In blocks of 128 bytes the file is 1 + 2 * (1 + 1) = 5 blocks, or 640 bytes. The first message
  // header starts at 128, its text at 256 and the second header at 384.
  ASSERT_EQ(msg.size(), 128u * 5);  // the board block, then header and one text block each
  EXPECT_EQ(msg.substr(0, 128), "MYBBS" + std::string(123, ' '));
  const std::string first = msg.substr(128, 128);
  EXPECT_EQ(first[0], ' ');
  EXPECT_EQ(first.substr(1, 7), "3      ");
  // Names are written in capitals and the subject as it was typed, each filled with blanks to 25
  // characters without a closing zero.
  EXPECT_EQ(first.substr(21, 25), "SAM SYSOP" + std::string(16, ' '));
  EXPECT_EQ(first.substr(46, 25), "JOHN DOE" + std::string(17, ' '));
  EXPECT_EQ(first.substr(71, 25), "One" + std::string(22, ' '));
  // The number of blocks includes the header itself, so a message with a single block of text says
  // 2.
  EXPECT_EQ(first.substr(116, 6), "2     ");
  EXPECT_EQ(first[122], '\xE1');
  // The area number appears twice in the header, as text at offset 1 and here as a 16-bit number
  // with the low byte first. The two have to agree.
  EXPECT_EQ(le16(reinterpret_cast<const uint8_t*>(&first[123])), 3);
  // Each line end within the text becomes the single byte E3, and the one at the end is dropped.
  // The 23 bytes that result are filled with blanks to a whole block, because the next header must
  // begin on a multiple of 128.
  const std::string text = "Text of One\xE3Second line";
  EXPECT_EQ(msg.substr(256, 128), text + std::string(128 - text.size(), ' '));
  EXPECT_EQ(msg.substr(384 + 1, 7), "12     ");
}

// Texts outside ASCII leave with a kludge naming their charset; ASCII texts and texts that
// name one already leave as they were.
TEST_F(ReplyPacketTest, FidonetRepliesNameTheirCharset) {
  const std::string utf8 = "Grüße, Привет\r\n";
  // The literal is split after the control byte, because C is a hexadecimal digit and would
  // otherwise be read as part of the escape.
  const std::string named =
      "\x01"
      "CHRS: CP866 2\r\n\x8f\xe0\xa8\xa2\xa5\xe2\r\n";
  {
    // This packet lives in its own block, so it is gone before the QWK packet below starts to use
    // the same reply directory.
    ReplyPacket p(setup(kPacketBluewave));
    ASSERT_TRUE(add(p, "KP000001", "Plain"));
    ASSERT_TRUE(add(p, "KP000002", "Utf", "1", utf8));
    ASSERT_TRUE(add(p, "KP000003", "Named", "1", named));
    ASSERT_TRUE(p.close_reply_index());
    ASSERT_TRUE(p.pack_replies());
    unzip(packet_path(kPacketBluewave));
    EXPECT_EQ(unpacked("KP000001"), "Text of Plain\r\nSecond line\r\n");
    // Valid UTF-8 outside ASCII gets the charset line in front, while the text itself is not
    // converted.
    EXPECT_EQ(unpacked("KP000002"),
              "\x01"
              "CHRS: UTF-8 4\r\n" +
                  utf8);
    // The text names CP866 already. A second line saying something else would make the reader
    // decode it wrongly, so the bytes must arrive as they were.
    EXPECT_EQ(unpacked("KP000003"), named);
    EXPECT_EQ(decode_fidonet_text(unpacked("KP000003")),
              "\x01"
              "CHRS: CP866 2\r\nПривет\r\n");
  }
  ReplyPacket q(setup(kPacketQwk));
  // The byte 84 does not form valid UTF-8 here, so the text is taken as CP437, in which it is the
  // letter ä.
  ASSERT_TRUE(add(q, "KP000004", "Dos", "3", "K\x84se\r\n"));
  ASSERT_TRUE(q.close_reply_index());
  ASSERT_TRUE(q.pack_replies());
  unzip(packet_path(kPacketQwk));
  const std::string msg = unpacked("MYBBS.MSG");
  // Board block, message header and one block of text make 384 bytes. The check protects the
  // substr calls below, which start at 256.
  ASSERT_GE(msg.size(), 384u);
  const std::string text =
      "\x01"
      "CHRS: CP437 2\xE3K\x84se";
  EXPECT_EQ(msg.substr(256, text.size()), text);
  // Decoding reads the charset from the added line and turns E3 back into a line end, so the
  // user's text comes back readable. The charset line itself stays in the result.
  EXPECT_EQ(decode_fidonet_text(msg.substr(256, text.size())),
            "\x01"
            "CHRS: CP437 2\nKäse");
}

// The next visit unpacks the retained packet, adds to it, and packs everything again.
TEST_F(ReplyPacketTest, RetainedPacketIsUnpackedAndGrows) {
  for (int kind : {kPacketBluewave, kPacketQwk}) {
    SCOPED_TRACE(kind);
    {
      ReplyPacket p(setup(kind));
      ASSERT_TRUE(add(p, "KP000001", "One"));
      ASSERT_TRUE(p.close_reply_index());
      ASSERT_TRUE(p.pack_replies());
    }
    ReplyPacket p(setup(kind));
    // This add opens the packet, which unpacks what the first visit left. The old reply becomes
    // number 0 and the new one number 1.
    ASSERT_TRUE(add(p, "KP000002", "Two"));
    EXPECT_EQ(p.reply_count(), 2);
    StoredReply r;
    ASSERT_TRUE(p.read_reply(0, r));
    // For QWK the packet holds no index, just MYBBS.MSG. The replies have to be turned back into
    // index records from it, and the subject shows that this happened.
    EXPECT_STREQ(r.subject, "One");
    ASSERT_TRUE(p.close_reply_index());
    ASSERT_TRUE(p.pack_replies());
    const std::set<std::string> names = unzip(packet_path(kind));
    if (kind == kPacketQwk) {
      EXPECT_EQ(names, (std::set<std::string>{"MYBBS.MSG"}));
      // The same five blocks as for two replies written in one visit: the board block is not
      // repeated when a packet grows.
      EXPECT_EQ(unpacked("MYBBS.MSG").size(), 128u * 5);
    } else {
      EXPECT_EQ(names.size(), 3u);
      EXPECT_TRUE(names.count("MYBBS.upl"));
      EXPECT_EQ(fs::file_size(dir_.file("unpacked/MYBBS.upl")), 256u + 2 * 320u);
    }
    fs::remove(packet_path(kind));
  }
}

TEST_F(ReplyPacketTest, FailedPackingKeepsTheOldPacketAndEveryReply) {
  // The script leaves a broken file at its first argument before it fails. Packing must therefore
  // go by the exit status, and must not take the existence of an output file for success.
  dir_.write("failing-zip", "#!/bin/sh\necho broken > \"$1\"\nexit 2\n");
  ASSERT_TRUE(make_executable(dir_.file("failing-zip")));
  // A copy is needed, because config().ZIP is overwritten with the failing command and has to be
  // restored in between.
  const std::string working_zip = config().ZIP;
  struct Case {
    int kind;
    std::vector<const char*> left;  // what waits in the reply directory
  };
  // QWK has written its reply file by the time the archiver fails.
  for (const Case& c : {Case{kPacketBluewave, {"MYBBS.upl", "KP000001", "KP000002", "info"}},
                        Case{kPacketQwk, {"MYBBS.MSG", "info"}}}) {
    SCOPED_TRACE(c.kind);
    u4ncpy(config().ZIP, working_zip.c_str(), sizeof config().ZIP);
    {
      // A good packet with one reply is made first. Without it there would be no old packet to
      // lose when the second packing fails.
      ReplyPacket p(setup(c.kind));
      ASSERT_TRUE(add(p, "KP000001", "One"));
      ASSERT_TRUE(p.close_reply_index());
      ASSERT_TRUE(p.pack_replies());
    }
    const std::string old_packet = test::read_file(packet_path(c.kind));
    u4ncpy(config().ZIP, dir_.file("failing-zip").c_str(), sizeof config().ZIP);

    start_scripted_screen("<Enter><snap failed><Enter>");
    {
      ReplyPacket p(setup(c.kind));
      ASSERT_TRUE(add(p, "KP000002", "Two"));
      ASSERT_TRUE(p.close_reply_index());
      EXPECT_FALSE(p.pack_replies());
    }
    ASSERT_NE(find_snapshot("failed"), nullptr);
    EXPECT_TRUE(find_snapshot("failed")->contains("They are kept and offered again"))
        << find_snapshot("failed")->text();
    // The old packet is compared byte for byte, and the broken file under the .new name has to be
    // gone.
    EXPECT_EQ(test::read_file(packet_path(c.kind)), old_packet);
    EXPECT_FALSE(fs::exists(packet_path(c.kind) + ".new"));
    for (const char* f : c.left) EXPECT_TRUE(fs::exists(reply(f))) << f;

    // The next visit takes the replies over as they are and packs them once the archiver works.
    u4ncpy(config().ZIP, working_zip.c_str(), sizeof config().ZIP);
    ReplyPacket next(setup(c.kind));
    // Adopting tells the next visit to use the replies lying in the directory. The count of 2
    // includes the reply from the old packet, which was unpacked there before the failure; for QWK
    // both are read back from MYBBS.MSG.
    next.adopt_pending_replies();
    ASSERT_TRUE(next.ensure_open());
    EXPECT_EQ(next.reply_count(), 2);
    ASSERT_TRUE(next.close_reply_index());
    ASSERT_TRUE(next.pack_replies());
    const std::set<std::string> names = unzip(packet_path(c.kind));
    if (c.kind == kPacketQwk)
      EXPECT_EQ(unpacked("MYBBS.MSG").size(), 128u * 5);
    else
      EXPECT_EQ(names.size(), 3u);
    fs::remove(packet_path(c.kind));
  }
}

// A reply packet another program left damaged is never replaced by one without its replies.
TEST_F(ReplyPacketTest, DamagedReplyPacketIsRefusedAndKept) {
  std::string real;
  {
    ReplyPacket p(setup(kPacketBluewave));
    ASSERT_TRUE(add(p, "KP000001", "One"));
    ASSERT_TRUE(p.close_reply_index());
    ASSERT_TRUE(p.pack_replies());
    // The bytes of a good packet are kept as raw material for the truncated case.
    real = test::read_file(packet_path(kPacketBluewave));
  }
  // An index with the record length of another kind, packed as a reply packet.
  ReplyIndexHeader wrong = new_reply_index_header(kPacketBluewave, host_);
  wrong.record_length = 1258;
  std::array<uint8_t, 256> header{};
  reply_index_header_to_bytes(wrong, header);
  dir_.write("wrong/MYBBS.upl", std::string(header.begin(), header.end()) + std::string(1258, 'r'));
  const std::string wrong_packet = dir_.file("wrong.zip");
  // The option -j stores the file without its directory, so the archive looks like a reply packet
  // with MYBBS.upl at its top level. This damage is in the index, and unpacking by itself
  // succeeds.
  ASSERT_EQ(test::run_program_for_test("/usr/bin/zip", {"-jq", wrong_packet, "MYBBS.upl"}, {},
                                       dir_.file("wrong"), 30)
                .status,
            0);
  struct Case {
    const char* name;
    std::string bytes;
    const char* shown;
  };
  // A zip archive has its directory at the end, so half of one cannot be unpacked. The second case
  // begins with the signature of a zip entry and is thus recognised as an archive, but fails in
  // the unpacker. The third unpacks well and is refused when its index is examined.
  const Case cases[] = {
      {"truncated", real.substr(0, real.size() / 2), "could not be unpacked"},
      {"not an archive", "PK\x03\x04 and nothing else", "could not be unpacked"},
      {"wrong record length", test::read_file(wrong_packet), "its records are 1258 bytes long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(packet_path(kPacketBluewave), std::ios::binary | std::ios::trunc) << c.bytes;
    start_scripted_screen("<snap refused><Enter><Enter><Enter>");
    ReplyPacket p(setup(kPacketBluewave));
    // Adding has to fail as a whole. If it started a new index instead, the next packing would
    // replace the user's packet with one holding just this reply.
    EXPECT_FALSE(add(p, "KP000002", "Two"));
    ASSERT_NE(find_snapshot("refused"), nullptr);
    EXPECT_TRUE(find_snapshot("refused")->contains(c.shown)) << find_snapshot("refused")->text();
    EXPECT_FALSE(p.is_open());
    // Closing an index that was not opened is no error, so a visit can end in the normal way after
    // a refusal. Packing then reports false and leaves the damaged packet exactly as it was.
    ASSERT_TRUE(p.close_reply_index());
    EXPECT_FALSE(p.pack_replies());  // what was never opened is not packed
    EXPECT_EQ(test::read_file(packet_path(kPacketBluewave)), c.bytes);
  }
}

// A QWK packing interrupted half-way through writing the reply file: the start-up replay
// writes it again from the index and packs it alone.
TEST_F(ReplyPacketTest, ReplayFinishesAnInterruptedQwkPacking) {
  {
    // Closing without packing leaves the index, the texts and the info note in the reply
    // directory, which is the state an interrupted packing starts from.
    ReplyPacket p(setup(kPacketQwk));
    ASSERT_TRUE(add(p, "KP000001", "One"));
    ASSERT_TRUE(add(p, "KP000002", "Two"));
    ASSERT_TRUE(p.close_reply_index());
  }
  // A reply file that is cut short must not be taken for a finished one. The index is still there
  // beside it, so the replies can be written again.
  dir_.write("works/reply/MYBBS.MSG", "MYBBS     half a reply file");
  // replay_info takes no path and works on the current directory, so the process has to stand in
  // the reply directory first. TearDown leads it back.
  ASSERT_TRUE(change_dir(reply("")));
  start_scripted_screen("");
  EXPECT_TRUE(replay_info());
  EXPECT_FALSE(fs::exists(reply("info")));
  EXPECT_EQ(unzip(packet_path(kPacketQwk)), (std::set<std::string>{"MYBBS.MSG"}));
  // Five whole blocks for two replies show that the file was rebuilt, as the half-written one had
  // far fewer bytes.
  EXPECT_EQ(unpacked("MYBBS.MSG").size(), 128u * 5);
}

// Entering a host with a reply packet in the upload directory.
TEST_F(ReplyPacketTest, ExistingPacketIsRetainedOrDeletedAfterConfirming) {
  struct Case {
    const char* name;
    bool auto_save;
    const char* keys;
    bool kept;
    // Pairs of a snapshot's name and the text it must contain, so a case states which question
    // stood on the screen at which point.
    std::vector<std::pair<const char*, const char*>> shown;
  };
  const char* retain = "Existing Reply Packet found. Retain in current session";
  const char* move = "Move replies to MAIL-SENT folder";
  const char* confirm = "Reply packet will be deleted! Press 'Y' to confirm";
  const char* no_folder = "The Mail-Sent folder is not open";
  // The questions come in the order retain, move, confirm. Three times no leads back to the first,
  // so "nnn" needs a further y to end. Choosing to move without an open folder shows the message
  // and also returns to the first question. With auto save the second question is skipped, and one
  // n goes straight to moving.
  const Case cases[] = {
      {"retained", false, "<snap a>y", true, {{"a", retain}}},
      {"deleted", false, "n<snap b>n<snap c>y", false, {{"b", move}, {"c", confirm}}},
      {"not confirmed: asked again", false, "nnn<snap d>y", true, {{"d", retain}}},
      {"no Mail-Sent folder to move into: nothing deleted",
       false,
       "ny<snap e><Enter><snap f>y",
       true,
       {{"e", no_folder}, {"f", retain}}},
      {"auto save moves without asking", true, "n<snap g><Enter>y", true, {{"g", no_folder}}},
  };
  config().packet_type = kPacketBluewave;
  u4ncpy(config().host_id, "MYBBS", sizeof config().host_id);
  u4ncpy(config().up_load, dir_.file("upload").c_str(), sizeof config().up_load);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written again for each case, as one of them deletes it. The text is no archive, which does
    // not matter here because no case gets as far as unpacking it.
    dir_.write("upload/MYBBS.NEW", "the replies of last time");
    config().folder_auto_save = c.auto_save;
    start_scripted_screen(c.keys);
    check_existing_reply_packet();
    // Every key has to be used up. A question that was skipped would leave keys over, even if the
    // packet ended up in the right state.
    EXPECT_TRUE(script_exhausted());
    EXPECT_NE(host_reply_packet(), nullptr);
    EXPECT_EQ(fs::exists(dir_.file("upload/MYBBS.NEW")), c.kept);
    for (const auto& [snap, text] : c.shown) {
      ASSERT_NE(find_snapshot(snap), nullptr) << snap;
      EXPECT_TRUE(find_snapshot(snap)->contains(text)) << find_snapshot(snap)->text();
    }
    release_host_reply_packet();
  }

  // Replies a packing of this host did not finish are taken over without a question.
  dir_.write("works/reply/info", "zip\r\n" + dir_.file("upload/MYBBS.NEW") + "\r\n");
  // The packet from the last case still lies in the upload directory, but the note and this text
  // show unfinished work for the same packet. The empty script would leave any question without an
  // answer.
  dir_.write("works/reply/KP000001", "a reply");
  start_scripted_screen("");
  check_existing_reply_packet();
  ASSERT_NE(host_reply_packet(), nullptr);
  EXPECT_TRUE(host_reply_packet()->adopted());
  EXPECT_TRUE(host_reply_packet()->ensure_open());
  // Opening must not clear the directory or unpack the old packet over it, so the text is still
  // there.
  EXPECT_TRUE(fs::exists(reply("KP000001")));
  release_host_reply_packet();
}

// Moving a reply packet into the Mail-Sent folder: every reply is kept there before the packet
// goes; a packet that cannot be unpacked stays, and the folder takes nothing of it.
TEST_F(ReplyPacketTest, MovedRepliesAreKeptInTheSentFolder) {
  u4ncpy(config().host_id, "MYBBS", sizeof config().host_id);
  u4ncpy(config().up_load, dir_.file("upload").c_str(), sizeof config().up_load);
  fs::create_directories(dir_.file("folders"));
  const std::string folder = dir_.file("folders/MYBBS");
  for (const int kind : {kPacketBluewave, kPacketQwk}) {
    SCOPED_TRACE(kind);
    config().packet_type = static_cast<int16_t>(kind);
    // The packets are made under the name MYBBS, which is also the host_id set above. That makes
    // the name looked for on entry match the file.
    close_host_area_list();  // no information file: the packet is named after the host
    {
      ReplyPacket p(setup(kind));
      ASSERT_TRUE(add(p, "KP000001", "One"));
      ASSERT_TRUE(add(p, "KP000002", "Two"));
      ASSERT_TRUE(p.close_reply_index());
      ASSERT_TRUE(p.pack_replies());
    }
    ASSERT_TRUE(fs::exists(packet_path(kind)));
    // The three folders share one path here, as the test looks at the sent folder alone. They must
    // be open before the packet is checked, or moving would be refused as in the test above.
    open_visit_folders({.sent = folder, .local_received = folder, .global_received = folder});
    start_scripted_screen("ny");
    check_existing_reply_packet();
    EXPECT_TRUE(script_exhausted());
    EXPECT_FALSE(fs::exists(packet_path(kind)));
    RecordFile* sent = visit_sent_folder();
    ASSERT_NE(sent, nullptr);
    ASSERT_EQ(sent->record_count(), 2u);
    // Folder records are counted from 0, so this is the second reply. Reading it fills the record
    // buffer and also selects the text that rf_read_text fetches below.
    ASSERT_GT(rf_read(*sent, 1), 0);
    EXPECT_EQ(text_at(sent->record() + kSentSubjectAt, 72), "Two");
    char text[512];
    rf_read_text(*sent, text, sizeof text);
    // The folder stores line ends as a single newline. The blank line in front separates the
    // reply's own text from the heading lines before it.
    EXPECT_NE(std::string(text).find("\n\nText of Two\nSecond line\n"), std::string::npos) << text;
    close_visit_folders();
    release_host_reply_packet();
    // The folder's two files are removed after closing, so the next kind starts with an empty
    // folder and the count of two holds again. The reply directory is emptied for the same reason.
    fs::remove(folder + ".idx");
    fs::remove(folder + ".dat");
    fs::remove_all(reply(""));
    fs::create_directories(reply(""));
  }

  // A damaged packet is not deleted and the folder takes nothing.
  config().packet_type = kPacketBluewave;
  dir_.write("upload/MYBBS.NEW", "not an archive");
  open_visit_folders({.sent = folder, .local_received = folder, .global_received = folder});
  // N and Y choose moving, Enter answers the error, and the last y retains the packet, because a
  // failed move leads back to the first question.
  start_scripted_screen("ny<snap m><Enter>y");
  check_existing_reply_packet();
  EXPECT_TRUE(fs::exists(packet_path(kPacketBluewave)));
  EXPECT_EQ(visit_sent_folder()->record_count(), 0u);
  ASSERT_NE(find_snapshot("m"), nullptr);
  EXPECT_TRUE(find_snapshot("m")->contains("Unknow archive type")) << find_snapshot("m")->text();
  close_visit_folders();
  release_host_reply_packet();
}

// An Internet or SOUP reply: the recipient's address, and for news the newsgroups.
bool add_internet(ReplyPacket& p, const test::TempDir& dir, const std::string& text_file,
                  const std::string& subject, const std::string& to, const std::string& groups) {
  if (!p.ensure_open()) return false;
  dir.write("works/reply/" + text_file, "Text of " + subject + "\n");
  StoredReply r;
  u4ncpy(r.from, "John Doe", sizeof r.from);
  u4ncpy(r.subject, subject.c_str(), sizeof r.subject);
  u4ncpy(r.text_file, text_file.c_str(), sizeof r.text_file);
  u4ncpy(r.internet_address, to.c_str(), sizeof r.internet_address);
  // The newsgroups lie at offset 580 of internet_texts. An empty string copies nothing, and the
  // reply then goes out as mail; with groups it is treated as news even if it also has an address.
  std::memcpy(r.internet_texts + 580, groups.data(), groups.size());
  return p.append_reply(r);
}

TEST_F(ReplyPacketTest, SoupVisitLeavesRepliesForUploadAndTheOutbox) {
  ReplyPacket p(setup(kPacketSoup));
  ASSERT_TRUE(add_internet(p, dir_, "KP000001", "Mail", "sam@example.org", ""));
  ASSERT_TRUE(add_internet(p, dir_, "KP000002", "News", "kim@example.org", "comp.mail.misc"));
  ASSERT_TRUE(p.close_reply_index());
  ASSERT_TRUE(p.pack_replies());
  EXPECT_TRUE(fs::is_empty(reply("")));
  // Two archives come from one packing. This one in the upload directory is meant for sending:
  // mail and news are separated into their own files, and REPLIES goes with them.
  EXPECT_EQ(unzip(dir_.file("upload/MYBBS.rep")),
            (std::set<std::string>{"REPLIES", "RNEWS.MSG", "RMAIL.MSG"}));
  EXPECT_NE(unpacked("RNEWS.MSG").find("Subject: News"), std::string::npos);
  EXPECT_NE(unpacked("RMAIL.MSG").find("To: sam@example.org"), std::string::npos);
  // The second archive stays in the host directory and holds the index with the original texts,
  // from which a later visit can go on. The files made for sending are left out of it.
  const std::set<std::string> outbox = unzip(packet_path(kPacketSoup));
  EXPECT_TRUE(outbox.count("MYBBS.upl") && outbox.count("KP000001") && outbox.count("KP000002"));
  EXPECT_FALSE(outbox.count("REPLIES"));
}

TEST_F(ReplyPacketTest, InternetVisitWritesTheOutgoingMailFile) {
  // Without compression the mail file itself stays in the upload directory. With it, the file is
  // packed into MYBBS.INT and the plain one is removed, but its contents have to be the same, so
  // the checks below serve both passes.
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress);
    config().Compress_Internet_Replies = compress;
    ReplyPacket p(setup(kPacketInternet));
    ASSERT_TRUE(add_internet(p, dir_, "KP000001", "Hello", "sam@example.org", ""));
    ASSERT_TRUE(p.close_reply_index());
    ASSERT_TRUE(p.pack_replies());
    std::string mail = dir_.read("upload/MYBBS.TXT");
    if (compress) {
      EXPECT_FALSE(fs::exists(dir_.file("upload/MYBBS.TXT")));
      EXPECT_EQ(unzip(dir_.file("upload/MYBBS.INT")), (std::set<std::string>{"MYBBS.TXT"}));
      mail = unpacked("MYBBS.TXT");
    }
    EXPECT_NE(mail.find("To: sam@example.org\nSubject: Hello\n"), std::string::npos);
    // The line $KELPO$ follows directly after the reply's text in the mail file.
    EXPECT_NE(mail.find("Text of Hello\n$KELPO$\n"), std::string::npos);
    // Besides the outgoing mail there is a reply packet with the index, as for SOUP. It is removed
    // at the end of the pass, because the next one would otherwise unpack it and find the old
    // reply again.
    EXPECT_TRUE(unzip(packet_path(kPacketInternet)).count("MYBBS.upl"));
    fs::remove(packet_path(kPacketInternet));
  }
}

}  // namespace
}  // namespace kelpo
