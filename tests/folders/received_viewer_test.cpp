// The Mail-Received viewer's reply key, followed up to its call point: the area a reply starts
// in, the question a list message asks, and the record marked as answered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "folders/folder_commands.h"
#include "folders/received_folder.h"
#include "folders/received_viewer.h"
#include "reader/area_config_list.h"
#include "reader/inf_fixture.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/record_layout.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// A stub stands in for the reply command, so each test can drive the real viewer with scripted
// keys and then look at what reached the stub. One entry copies the area tag, the reply mode and
// the text out of the source it was given, so the checks can run after the viewer has returned. A
// source without Internet headers gives a mode of -1.
struct Call {
  std::string area_tag;
  int reply_mode = -1;
  std::string body;
};
std::vector<Call> calls;
// The answer the stub gives the viewer; false plays a reply that was begun but not stored.
bool stores = true;

// The body comes as a pointer and a length, so the copy does not depend on a terminating zero.
bool record_reply(const FolderMessageSource& s) {
  calls.push_back(
      {s.area.echo_tag, s.rfc ? s.rfc->reply_mode() : -1, std::string(s.body, s.body_length)});
  return stores;
}

class ReceivedViewerTest : public ::testing::Test {
 protected:
  // The stub's two globals outlive a test, so they are reset here before each one.
  void SetUp() override {
    saved_config_ = config();
    previous_ = set_folder_commands({.reply = record_reply});
    calls.clear();
    stores = true;
    // Echo Two stands second on purpose: a match by title and the fallback to the first area then
    // give different tags.
    dir_.write("HOST.INF", test::inf_file({{"1", "NETMAIL", "Private netmail", 0},
                                           {"2", "ECHO2", "Echo Two", 0}}));
    ASSERT_EQ(host_area_list().open(dir_.file("HOST.INF").c_str(), nullptr, nullptr), 1);
    config().packet_type = kPacketQwk;
    ASSERT_EQ(rf_create(folder_, dir_.file("MYBBS"), "Default"), 1);
  }
  void TearDown() override {
    set_folder_commands(previous_);
    host_area_list().close();
    config() = saved_config_;
  }

  // Appends a message of `kind` from the area titled `title`.
  void add(int kind, const std::string& title, const std::string& body, bool list = false) {
    // The message text is handed over as an open file, so it goes to disk first and stays open
    // until save_to_received has returned.
    dir_.write("TEXT", body);
    const File text = File::open(dir_.file("TEXT").c_str(), kOpenRead);
    ReceivedMessage m;
    std::strcpy(m.header.from, "Bob");
    std::strcpy(m.header.to, "Ann");
    std::strcpy(m.header.subject, "Hi");
    m.header.text_length = static_cast<uint32_t>(body.size());
    // For Internet mail this field carries the offset of the body behind the blank line: in "From:
    // a@x\n\nlisted\n" the pair of line ends is found at 9, so the body starts at 11. Such a text
    // must contain a blank line.
    if (kind == kPacketInternet)
      m.header.origin_zone = static_cast<uint16_t>(body.find("\n\n") + 2);
    if (list) m.header.origin_net = 1;
    m.area_title = title;
    m.text = text.get();
    m.kind = kind;
    ASSERT_EQ(save_to_received(folder_, m, "MYBBS"), 1);
  }

  // Declared before the folder, so the folder object is destroyed before the directory its files
  // are in.
  test::TempDir dir_;
  RecordFile folder_{FolderLayout::kReceived};
  ConfigRecord saved_config_;
  FolderCommands previous_;
};

TEST_F(ReceivedViewerTest, RepliesStartInTheMessagesAreaOrTheFirstOneAndMarkTheRecord) {
  // The closing E3 byte is the QWK line end; the reply source must hold an ordinary line feed in
  // its place.
  add(kPacketQwk, "Echo Two", "Hello\xe3");
  add(kPacketQwk, "Not in this packet", "Again\xe3");
  add(kPacketInternet, "List: kelpo", "From: a@x\nReply-To: l@x\n\nlisted\n", true);
  add(kPacketInternet, "List: kelpo", "From: a@x\n\nlisted again\n", true);
  // R on each: the list messages ask whom to answer (A: all, P: the poster).
  start_scripted_screen("r<Right>r<Right>ra<Right>rp<Esc>");
  ReceivedViewer viewer(folder_);
  viewer.view(0);
  // An assertion that stops the test, since the lines below index four entries.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].area_tag, "ECHO2");
  EXPECT_EQ(calls[0].body, "Hello\n");
  EXPECT_EQ(calls[1].area_tag, "NETMAIL");  // the first area of the list
  EXPECT_EQ(calls[2].reply_mode, RfcHeaderReader::kReplyReplyTo);
  EXPECT_EQ(calls[2].body, "listed\n");
  EXPECT_EQ(calls[3].reply_mode, RfcHeaderReader::kReplyFrom);

  // Each answered record carries the replied bit and the time, on the disk.
  for (uint32_t n = 0; n < 4; ++n) {
    ASSERT_EQ(rf_read(folder_, n), kReceivedRecordSize);
    EXPECT_NE(folder_.record()[kReceivedStatusAt] & kReceivedRepliedBit, 0) << n;
    EXPECT_NE(get_le32(folder_.record() + kReceivedReplyTimeAt), 0u) << n;
  }
}

TEST_F(ReceivedViewerTest, AReplyNotStoredOrCancelledLeavesTheRecordUnanswered) {
  add(kPacketInternet, "List: kelpo", "From: a@x\n\nlisted\n", true);
  add(kPacketQwk, "Echo Two", "Hello\xe3");
  stores = false;
  // Esc at the first message's question never reaches the stub; the second message has no
  // question, so its R does, and is told false. That makes one call and two unanswered records.
  start_scripted_screen("r<Esc><Right>r<Esc>");
  ReceivedViewer viewer(folder_);
  viewer.view(0);
  EXPECT_EQ(calls.size(), 1u);  // Esc at the question: no reply begun
  for (uint32_t n = 0; n < 2; ++n) {
    ASSERT_EQ(rf_read(folder_, n), kReceivedRecordSize);
    EXPECT_EQ(folder_.record()[kReceivedStatusAt] & kReceivedRepliedBit, 0) << n;
    EXPECT_EQ(get_le32(folder_.record() + kReceivedReplyTimeAt), 0u) << n;
  }
}

TEST_F(ReceivedViewerTest, ShowsTheDecodedText) {
  add(kPacketInternet, "Mail",
      "From: a@x\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: quoted-printable\n\nK=C3=B6ln\n");
  // The literal is split after \x01 because the C of CHRS is a hex digit and would be read as part
  // of the escape. The last E3 is again the line end, although it is also a letter in code page
  // 866.
  add(kPacketQwk, "Echo Two",
      "\x01"
      "CHRS: CP866 2\xE3\x8F\xE0\xA8\xA2\xA5\xE2\xE3");
  // Keeps the CHRS line off the screen, so that row 6 holds the first line of the text itself.
  config().show_kludges = 0;
  for (const int16_t on : {1, 0}) {
    config().Decode_Messages = on;
    calls.clear();
    start_scripted_screen("<snap mail>r<Right><snap qwk><Esc>");
    ReceivedViewer viewer(folder_);
    viewer.view(0);
    // a reply quotes the text shown
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, on ? "Köln\n" : "K=C3=B6ln\n");
    // Ten cells take in the blanks behind the word as well, so leftover characters after it would
    // fail the comparison.
    const std::string mail = find_snapshot("mail")->text_at(6, 0, 10);
    const std::string qwk = find_snapshot("qwk")->text_at(6, 0, 10);
    EXPECT_EQ(mail, on ? "Köln      " : "K=C3=B6ln ");
    EXPECT_EQ(qwk, on ? "Привет    " : "Åα¿óÑΓ    ");
  }
}

}  // namespace
}  // namespace kelpo
