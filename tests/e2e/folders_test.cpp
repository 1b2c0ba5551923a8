// The folders through the real program: a reply written from the Mail-Received viewer reaches
// the host's reply packet and marks the folder's record as answered.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "folders/received_folder.h"
#include "storage/record_file.h"
#include "storage/record_layout.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

constexpr char kTyped[] = "Typed by the editor";
const std::string kLeave = "<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";

// A QWK host whose packet holds one message to the user, saved to the folder on opening.
struct FolderHome {
  KelpoHome home;
  FolderHome() {
    fs::create_directories(home.file("HOST"));
    const Session made = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "QWKBBS", "--areas", "2", "--messages", "3", "--personal", "1",
         "--out", home.file("download"), "--host-file", home.file("HOST/QWKBBS.QNF")},
        {}, home.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
    home.write("editor.sh", std::string("#!/bin/sh\nprintf '") + kTyped + "\\r\\n' >> \"$1\"\n");
    fs::permissions(home.file("editor.sh"), fs::perms::owner_all);
    EXPECT_TRUE(home.set_setting("editor", "\"" + home.file("editor.sh") + "\""));
    EXPECT_TRUE(home.set_setting("use_bookmark", "YES"));
  }
};

// Opening the packet saved its message to the user into the host's folder; from the message
// viewer the quick menu opens the folder, whose viewer answers it: the reply goes through the
// area pick, the quoting question, the header form and the editor into the host's reply
// packet, and the folder's record shows the reply.
TEST(FoldersEndToEnd, AReplyFromTheMailReceivedViewerReachesTheReplyPacket) {
  FolderHome h;
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>l<Down><Down><Enter><snap list><Enter><snap viewer>"
      "r<snap pick><Enter>y<Enter><Enter><Enter><Enter><snap replied><Esc><snap marked>" +
          kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("list").contains("<< Mail-Received Folder (Default) >>"));
  EXPECT_TRUE(s.snap("list").contains("(Count : 2)"));
  EXPECT_TRUE(s.snap("viewer").contains("Msg#: 1 of 2"));
  EXPECT_TRUE(s.snap("viewer").contains("To: Demo User"));
  EXPECT_TRUE(s.snap("pick").contains("Area Description"));
  EXPECT_TRUE(s.snap("replied").contains("(Replied : "));
  EXPECT_EQ(s.snap("marked").row(5).substr(3, 12), " A 01/06/96 ") << s.snap("marked").text();

  ASSERT_TRUE(h.home.exists("upload/QWKBBS.REP"));
  const Session msg = test::run_program_for_test(
      "/usr/bin/unzip", {"-p", h.home.file("upload/QWKBBS.REP"), "QWKBBS.MSG"}, {}, "/", 30);
  EXPECT_NE(msg.out.find(kTyped), std::string::npos);
  EXPECT_NE(msg.out.find("Re: Offline readers"), std::string::npos);
  std::string upper = msg.out;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_NE(upper.find("DAVE JENSEN"), std::string::npos);

  // The folder's record keeps the reply: the replied bit and the time, written to the disk.
  RecordFile folder(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(folder, h.home.file("folders/QWKBBS")), 1) << h.home.path();
  ASSERT_EQ(rf_read(folder, 0), kReceivedRecordSize);
  EXPECT_TRUE(folder.record()[kReceivedStatusAt] & kReceivedRepliedBit);
  EXPECT_GT(get_le32(folder.record() + kReceivedReplyTimeAt), 1700000000u);
}

// The folder viewer's other keys on the saved message: H shows the entry's header lines, K
// kills and revives it, W writes the entry unchanged, A captures the sender into the address
// book, T takes a line as a tagline, F forwards it into the reply packet.
TEST(FoldersEndToEnd, ViewerKeysWorkOnTheSavedMessage) {
  FolderHome h;
  h.home.write("kelpo.tag", "An old tagline\r\n");
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>l<Down><Down><Enter><Enter>"
      "h<snap header><Esc>k<snap killed>k<snap revived>w" +
          h.home.file("saved.txt") +
          "<Enter>"
          "af<Enter>1:2/3<Enter><Enter><snap capture>y"
          "t<Down><Down><Enter><Enter>"
          "f<Enter><Enter><Enter><Enter><Enter>y" +
          kLeave + kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("header").contains("<< RFC Header>>"));
  EXPECT_TRUE(s.snap("header").contains("X-Format:QWK"));
  EXPECT_TRUE(s.snap("header").contains("Subject:Re: Offline readers"));
  EXPECT_NE(s.snap("killed").row(24).find("Esc-Quit    (Del)"), std::string::npos);
  EXPECT_EQ(s.snap("revived").row(24).find("(Del)"), std::string::npos);
  EXPECT_TRUE(s.snap("capture").contains("Save this entry to the address book"));

  const std::string saved = h.home.read("saved.txt");
  EXPECT_EQ(saved.rfind("#! rnews ", 0), 0u) << saved;
  EXPECT_NE(saved.find("X-Board:QWKBBS\nFrom:Dave Jensen\nTo:Demo User\n"), std::string::npos);
  EXPECT_NE(h.home.read("kelpo.adr").find("Dave Jensen               *1:2/3"), std::string::npos);
  EXPECT_NE(h.home.read("kelpo.tag").find("\nNetmail old on reply archive"), std::string::npos)
      << h.home.read("kelpo.tag");

  // The forward carries the message's text, unquoted, into the reply packet.
  const Session msg = test::run_program_for_test(
      "/usr/bin/unzip", {"-p", h.home.file("upload/QWKBBS.REP"), "QWKBBS.MSG"}, {}, "/", 30);
  EXPECT_NE(msg.out.find(kTyped), std::string::npos);
  EXPECT_NE(msg.out.find("Netmail old on reply archive"), std::string::npos);

  // Killed and revived: the record on the disk is not deleted.
  RecordFile folder(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(folder, h.home.file("folders/QWKBBS")), 1);
  ASSERT_EQ(rf_read(folder, 0), kReceivedRecordSize);
  EXPECT_FALSE(folder.deleted());
}

// Alt-F and Alt-G in the packet's message viewer save the message to the host's and to the
// global folder; saving it again, to either, asks first.
TEST(FoldersEndToEnd, TheMessageViewerSavesToEitherFolder) {
  FolderHome h;
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter><Alt-f><snap saved><Enter><Alt-f><snap again>n"
      "<Alt-g>y<snap global><Enter>" +
          kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("saved").contains("Message has been saved to the folder - QWKBBS"));
  EXPECT_TRUE(s.snap("again").contains("Message has been marked as 'SAVED', save anyway"));
  EXPECT_TRUE(s.snap("global").contains("Message has been saved to the folder - _kelpo_"));
  RecordFile local(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(local, h.home.file("folders/QWKBBS")), 1);
  EXPECT_EQ(local.record_count(), 3u);  // the two personal messages and this one
  EXPECT_EQ(local.recovered_records(), 0u);
  RecordFile global(FolderLayout::kReceived);
  ASSERT_EQ(rf_open(global, h.home.file("folders/_kelpo_")), 1);
  ASSERT_EQ(global.record_count(), 1u);
  ASSERT_EQ(rf_read(global, 0), kReceivedRecordSize);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(global.record()) + 72, 11), "New uploads");
}

}  // namespace
}  // namespace kelpo
