// The writing extras through the real program in a home with a QWK packet: a reply with a
// script as the editor, a signature and a tagline chosen from their lists and the recipient
// taken from the address book with F9; then, in the outbox, a new message, a cross-post, a
// move, a changed header and a kill. Leaving the host packs the replies; the reply packet,
// unpacked with the real unzip, holds what the outbox left.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

struct QwkMessage {
  std::string to, from, subject, text;
  int conference = 0;
};

// The messages of a QWK reply file: a 128-byte header (to at 21, from at 46, subject at 71,
// the block count at 116 as text, the conference at 123) and its text blocks.
std::vector<QwkMessage> qwk_messages(const std::string& msg) {
  std::vector<QwkMessage> out;
  auto field = [](const std::string& block, std::size_t at, std::size_t n) {
    std::string s = block.substr(at, n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  for (std::size_t at = 128; at + 128 <= msg.size();) {
    const std::string h = msg.substr(at, 128);
    QwkMessage m;
    m.to = field(h, 21, 25);
    m.from = field(h, 46, 25);
    m.subject = field(h, 71, 25);
    m.conference = static_cast<unsigned char>(h[123]) | static_cast<unsigned char>(h[124]) << 8;
    const int blocks = std::stoi(field(h, 116, 6));
    if (blocks < 1) break;
    m.text = msg.substr(at + 128, static_cast<std::size_t>(blocks - 1) * 128);
    out.push_back(m);
    at += static_cast<std::size_t>(blocks) * 128;
  }
  return out;
}

TEST(OutboxEndToEnd, SignatureTaglineAddressBookAndOutboxEditsReachTheReplyPacket) {
  KelpoHome home;
  fs::create_directories(home.file("HOST"));
  const Session made = test::run_program_for_test(
      KELPO_PACKETGEN_BINARY,
      {"--kind", "qwk", "--name", "QWKBBS", "--areas", "2", "--messages", "3", "--out",
       home.file("download"), "--host-file", home.file("HOST/QWKBBS.QNF")},
      {}, home.path(), 60);
  ASSERT_EQ(made.status, 0) << made.err;
  home.write("editor.sh", "#!/bin/sh\nprintf '\\r\\nTyped by the editor\\r\\n' >> \"$1\"\n");
  fs::permissions(home.file("editor.sh"), fs::perms::owner_all);
  ASSERT_TRUE(home.set_setting("editor", "\"" + home.file("editor.sh") + "\""));
  ASSERT_TRUE(home.set_setting("Tagline_Random", "NO"));
  ASSERT_TRUE(home.set_setting("Disable_Tagline", "NO"));
  ASSERT_TRUE(home.set_setting("name", "Pat Writer"));
  ASSERT_TRUE(home.set_setting("Sort_Address", "YES"));
  home.write("sig.txt", "Work signature\r\n+\r\nHome signature of @name.\r\n");
  home.write("format.ini", "[COMMON]\r\nSignature=" + home.file("sig.txt") + "\r\n");
  home.write("kelpo.tag", "First saying\r\nSecond saying\r\n");
  home.write("kelpo.adr", "Pat Example               *1:2/3\r\n");

  const std::string keys =
      // The host, its packet, no personal mail; the first area, its first message.
      "<Enter><Enter>n<Enter><Enter>"
      // A: the sender's Fidonet address with a remark goes into the book, which is sorted.
      "a<snap capq>f<snap capform><Enter>3:4/5<Enter>friend<Enter><snap save>y"
      // R: the area, quoting; F9 in To takes Pat Example, the book's last line.
      "r<Enter>y<Enter><Enter><F9><End><snap book><Enter><snap form><Enter><Enter>"
      // The signature list: the second block; the tagline list: the second line.
      "<snap sig><Down><Down><Enter><snap tag><Down><Enter>"
      // The outbox through the quick menu.
      "l<Enter><snap outbox>"
      // A new message in the first area: the first signature, the tagline under the bar.
      "e<Enter><Enter><Enter><Enter>Second<Enter><Enter><Enter>"
      // View it: cross-post it to the second area (the area, the form's four fields, the
      // message), then kill it.
      "<Enter><snap viewb>x<Down><Enter><Enter><Enter><Enter><Enter><snap crossed><Enter>k<Esc>"
      // The reply: move it to the second area and change its subject.
      "<Home><Enter><snap viewa>m<Down><Enter><Enter><Enter><Enter><Enter><snap moved><Enter>"
      "c<Enter><Enter><Enter>Changed<Enter><snap proceed>n<Esc><snap list>"
      // Leave the outbox, the viewer, the lists, the host (packing) and the program.
      "<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";
  const Session s = home.run(keys, {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names() << s.snap("script-end").text();
  EXPECT_TRUE(s.snap("capq").contains(" Capture : I) Internet , F) Fidonet "));
  EXPECT_TRUE(s.snap("capform").contains(" Fido Address "));
  EXPECT_TRUE(s.snap("capform").contains("Name : Carol Cooper"));
  EXPECT_TRUE(s.snap("save").contains("Save this entry to the address book"));
  EXPECT_EQ(home.read("kelpo.adr"), "*friend\r\nCarol Cooper              *3:4/5\r\n"
                                    "Pat Example               *1:2/3\r\n");
  EXPECT_TRUE(s.snap("book").contains(" << Address Book >> "));
  EXPECT_TRUE(s.snap("book").contains("Carol Cooper"));
  EXPECT_TRUE(s.snap("form").contains("To   : Pat Example"));
  EXPECT_TRUE(s.snap("sig").contains("Home signature of Pat Writer"));  // macros shown filled
  EXPECT_TRUE(s.snap("tag").contains("Choose a Tagline from Following(external)"));
  EXPECT_TRUE(s.snap("crossed").contains("This Message has been cross-posted to area : 2"));
  EXPECT_TRUE(s.snap("moved").contains("This Message has been moved to area : 2"));
  EXPECT_TRUE(s.snap("list").contains("Changed"));

  // The reply packet, unpacked with the real unzip: the killed message is gone.
  ASSERT_TRUE(home.exists("upload/QWKBBS.REP"));
  fs::create_directories(home.file("unpacked"));
  const Session unzip = test::run_program_for_test(
      "/usr/bin/unzip", {"-q", home.file("upload/QWKBBS.REP"), "-d", home.file("unpacked")}, {},
      home.path(), 30);
  ASSERT_EQ(unzip.status, 0) << unzip.err;
  const std::vector<QwkMessage> m = qwk_messages(home.read("unpacked/QWKBBS.MSG"));
  ASSERT_EQ(m.size(), 2u);
  // The reply: moved, its subject changed, to the book's entry, its signature and tagline.
  EXPECT_EQ(m[0].conference, 2);
  EXPECT_EQ(m[0].subject, "Changed");
  EXPECT_EQ(m[0].to, "PAT EXAMPLE");  // QWK boards take names in capitals
  EXPECT_NE(m[0].text.find("Home signature of Pat Writer"), std::string::npos);
  EXPECT_NE(m[0].text.find("Typed by the editor"), std::string::npos);
  EXPECT_NE(m[0].text.find("\xFE Kelpo 1.20b \xFE Second saying"), std::string::npos);
  EXPECT_EQ(m[0].text.find("Work signature"), std::string::npos);
  // The cross-posted copy of the new message, in the second area.
  EXPECT_EQ(m[1].conference, 2);
  EXPECT_EQ(m[1].subject, "Second");
  EXPECT_EQ(m[1].to, "ALL");
  EXPECT_NE(m[1].text.find("Work signature"), std::string::npos);
  // The tagline list kept its place: the bar was still on the second line.
  EXPECT_NE(m[1].text.find("\xFE Kelpo 1.20b \xFE Second saying"), std::string::npos);
}

}  // namespace
}  // namespace kelpo
