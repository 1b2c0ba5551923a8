// Internet mail and SOUP through the real program: generated packets open with their mailing
// lists and digests as areas of their own; replies written with a script as the editor leave in
// the upload files of their kind (the Internet reply file, the SOUP reply packet with its news
// and mail files), and an attached file comes back from the real munpack byte for byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

constexpr char kTyped[] = "Typed by the editor";

// Every byte value, line ends and NULs included, so that any change of the bytes shows.
std::string attachment_bytes() {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7 + i / 256) & 0xFF);
  return bytes;
}

class MailHome {
 public:
  MailHome() {
    fs::create_directories(home.file("HOST"));
    make("internet", "DEMOINT", "HOST/DEMOINT.NNF", {});
    make("soup", "DEMOSOUP", "HOST/DEMOSOUP.SNF", {"--newsgroups", "2"});
    home.write("editor.sh", std::string("#!/bin/sh\nprintf '") + kTyped + "\\n' >> \"$1\"\n");
    fs::permissions(home.file("editor.sh"), fs::perms::owner_all);
    EXPECT_TRUE(home.set_setting("editor", "\"" + home.file("editor.sh") + "\""));
    EXPECT_TRUE(home.set_setting("name", "\"Demo User\""));
    EXPECT_TRUE(home.set_setting("Internet", "\"demo.user@example.net\""));
    home.write("a.bin", attachment_bytes());
  }

  void make(const std::string& kind, const std::string& name, const std::string& host_file,
            std::vector<std::string> extra) {
    std::vector<std::string> args = {"--kind",
                                     kind,
                                     "--name",
                                     name,
                                     "--user",
                                     "Demo User",
                                     "--messages",
                                     "4",
                                     "--lists",
                                     "3",
                                     "--list-messages",
                                     "3",
                                     "--digests",
                                     "--bounces",
                                     "2",
                                     "--out",
                                     home.file("download"),
                                     "--host-file",
                                     home.file(host_file)};
    args.insert(args.end(), extra.begin(), extra.end());
    const Session made =
        test::run_program_for_test(KELPO_PACKETGEN_BINARY, args, {}, home.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
  }

  // The files munpack makes of `message` in a fresh directory, by name.
  std::set<std::string> munpack(const std::string& message) {
    fs::remove_all(home.file("mime"));
    fs::create_directories(home.file("mime"));
    home.write("mime/message.txt", message);
    const Session s = test::run_program_for_test(
        "/usr/bin/munpack", {"-q", "-f", "-C", home.file("mime"), home.file("mime/message.txt")},
        {}, home.path(), 30);
    EXPECT_EQ(s.status, 0) << s.err << s.out;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(home.file("mime")))
      names.insert(e.path().filename().string());
    return names;
  }

  std::set<std::string> unzip(const std::string& archive) {
    return test::unzip_names(home.file(archive), home.file("unpacked"));
  }

  KelpoHome home;
};

// The messages of a SOUP reply file: each behind its 4-byte big-endian length.
std::vector<std::string> prefixed_messages(const std::string& file) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at + 4 <= file.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(uint8_t(file[at + i])); };
    const uint32_t n = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    EXPECT_LE(at + 4 + n, file.size());
    out.push_back(file.substr(at + 4, n));
    at += 4 + n;
  }
  EXPECT_EQ(at, file.size());
  return out;
}

// Every screen of the session, for a failure's message.
std::string screens(const Session& s) {
  std::string out;
  for (const ScreenSnapshot& snap : s.snaps) out += "== " + snap.name + "\n" + snap.text();
  return out;
}

bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// The six fields of the Internet mail form before the attachment's.
const std::string kMailFormToAttachment = "<Enter><Enter><Enter><Enter><Enter><Enter>";

TEST(InternetSoupEndToEnd, InternetMailboxOpensSplitAndAReplyCarriesItsAttachment) {
  MailHome h;
  // The host, its mailbox; no personal list. The digest area (third), then the first private
  // message: a reply quoting it, with the file attached, the editor adding a line.
  const Session s = h.home.run(
      "<Enter><Enter><snap personal>n<snap areas><Down><Down><Enter><snap digest><Esc><Up><Up>"
      "<Enter><Enter><snap viewer>r<Enter>" +
          kMailFormToAttachment + h.home.file("a.bin") +
          "<Enter><snap replied><Esc><Esc><Esc><Esc><Esc><Esc><snap convert>n<Esc><Esc>",
      {"/i"});
  ASSERT_EQ(s.status, 0) << s.err << screens(s);
  EXPECT_TRUE(s.snap("personal").contains("You have mail, view now(count:4)"))
      << s.snap("personal").text();
  const ScreenSnapshot& areas = s.snap("areas");
  for (const char* title :
       {"Email", "List: kelpo-users", "List: modem-talk", "List: offline-l", "List: MAILER-DAEMON",
        "Priv: kelpo-digest", "Priv: MODEMS-L", "Priv: FILE: UPLOADS LO"})
    EXPECT_TRUE(areas.contains(title)) << title << "\n" << areas.text();
  // Each of the three digests is an area of its head and its three parts.
  for (const char* digest_area :
       {"Priv: kelpo-digest", "Priv: MODEMS-L", "Priv: FILE: UPLOADS LO"}) {
    bool found = false;
    for (int row = 0; row < areas.rows(); ++row)
      if (areas.row(row).find(digest_area) != std::string::npos) {
        found = true;
        EXPECT_NE(areas.row(row).find("       4     0      "), std::string::npos) << areas.row(row);
      }
    EXPECT_TRUE(found) << digest_area;
  }
  // The MIME digest: its head (subject marked "!") and its three parts, in an area of its own.
  const ScreenSnapshot& digest = s.snap("digest");
  EXPECT_TRUE(digest.contains("!kelpo-digest V1 #1")) << digest.text();
  for (const char* part : {"(1) ", "(2) ", "(3) "})
    EXPECT_TRUE(digest.contains(part)) << part << "\n" << digest.text();
  EXPECT_TRUE(s.snap("viewer").contains("To: Demo User")) << s.snap("viewer").text();
  EXPECT_TRUE(s.snap("replied").contains("Replied: Yes")) << s.snap("replied").text();
  EXPECT_TRUE(s.snap("convert").contains("convert text file (DEMOINT.MBX)"));

  // The reply file for upload holds the one message, ended by the separator line; the outbox
  // stays in the host directory.
  ASSERT_TRUE(h.home.exists("upload/DEMOINT.TXT"));
  EXPECT_TRUE(h.home.exists("HOST/DEMOINT.$RF"));
  const std::string replies = h.home.read("upload/DEMOINT.TXT");
  const std::size_t end = replies.find("\n$KELPO$\n");
  ASSERT_NE(end, std::string::npos) << replies;
  EXPECT_EQ(end + 9, replies.size());
  const std::string message = replies.substr(0, end + 1);
  EXPECT_EQ(message.rfind("From: demo.user@example.net (Demo User)\n", 0), 0u) << message;
  EXPECT_NE(message.find("\nTo: "), std::string::npos);
  EXPECT_NE(message.find("\nContent-Type: multipart/mixed"), std::string::npos);
  EXPECT_NE(message.find(kTyped), std::string::npos);
  EXPECT_EQ(message.find('\r'), std::string::npos);  // line feeds only
  // The real unpacker gives the attached file back as it was.
  const std::set<std::string> unpacked = h.munpack(message);
  ASSERT_EQ(unpacked.count("a.bin"), 1u) << ::testing::PrintToString(unpacked);
  EXPECT_EQ(h.home.read("mime/a.bin"), attachment_bytes());
  // The mailbox in the download directory is the one that came.
  EXPECT_TRUE(h.home.exists("download/DEMOINT.MBX"));
}

TEST(InternetSoupEndToEnd, SoupPacketOpensSplitAndRepliesLeaveAsNewsAndMail) {
  MailHome h;
  // The host, its packet, no personal list; the first news area (counted once entered): a
  // news reply through the news form; then the mail area (third): a reply with the file
  // attached.
  const Session s = h.home.run(
      "<Enter><Enter><snap personal>n<snap areas><Enter><Enter><snap news>r<snap kind>n<Enter>"
      "<snap newsform><Enter><Enter><Enter><Enter><Enter><Enter><snap newsdone><Esc><Esc>"
      "<snap counted><Down><Down><Enter><snap email><Enter>r<Enter>" +
          kMailFormToAttachment + h.home.file("a.bin") +
          "<Enter><snap maildone><Esc><Esc><Esc><Esc><Esc><snap left><Esc><Esc><Esc>",
      {"/s"});
  ASSERT_EQ(s.status, 0) << s.err << screens(s);
  const ScreenSnapshot& areas = s.snap("areas");
  // News areas first, each shown uncounted until entered; the mail area split into its lists.
  for (const char* title :
       {"comp.mail.offline", "news.software.readers", "Email", "List: kelpo-users",
        "List: MAILER-DAEMON", "Priv: kelpo-digest", "Priv: MODEMS-L"})
    EXPECT_TRUE(areas.contains(title)) << title << "\n" << areas.text();
  EXPECT_TRUE(areas.row(6).find("*     *") != std::string::npos) << areas.text();
  EXPECT_TRUE(s.snap("news").contains("comp.mail.offline")) << s.snap("news").text();
  EXPECT_TRUE(s.snap("kind").contains("Sent as : M) Mail , N) News")) << s.snap("kind").text();
  EXPECT_TRUE(s.snap("newsform").contains("Newsgroup   : comp.mail.offline"))
      << s.snap("newsform").text();
  EXPECT_TRUE(s.snap("newsdone").contains("Replied: Yes")) << s.snap("newsdone").text();
  EXPECT_FALSE(s.snap("counted").row(6).find("*     *") != std::string::npos)
      << s.snap("counted").text();
  // The mail area lists its own messages only: the private mail, not the lists'.
  const ScreenSnapshot& email = s.snap("email");
  EXPECT_TRUE(email.contains("Demo User")) << email.text();
  EXPECT_FALSE(email.contains("kelpo-users")) << email.text();
  EXPECT_TRUE(s.snap("maildone").contains("Replied: Yes")) << s.snap("maildone").text();

  // The upload file is the SOUP reply packet; the outbox stays in the host directory.
  ASSERT_TRUE(h.home.exists("upload/DEMOSOUP.rep")) << s.snap("left").text();
  EXPECT_TRUE(h.home.exists("HOST/DEMOSOUP.$SP"));
  EXPECT_EQ(h.unzip("upload/DEMOSOUP.rep"),
            (std::set<std::string>{"REPLIES", "RNEWS.MSG", "RMAIL.MSG"}));
  EXPECT_EQ(h.home.read("unpacked/REPLIES"), "RNEWS\tnews\tBn\nRMAIL\tmail\tbn\n");
  const std::vector<std::string> news = prefixed_messages(h.home.read("unpacked/RNEWS.MSG"));
  const std::vector<std::string> mail = prefixed_messages(h.home.read("unpacked/RMAIL.MSG"));
  ASSERT_EQ(news.size(), 1u);
  ASSERT_EQ(mail.size(), 1u);
  EXPECT_TRUE(has_line(news[0], "Newsgroups: comp.mail.offline")) << news[0];
  EXPECT_NE(news[0].find("\nLines: "), std::string::npos);
  EXPECT_NE(news[0].find(kTyped), std::string::npos);
  EXPECT_EQ(mail[0].find("Newsgroups:"), std::string::npos) << mail[0];
  EXPECT_NE(mail[0].find("\nTo: "), std::string::npos) << mail[0];
  EXPECT_NE(mail[0].find(kTyped), std::string::npos);
  const std::set<std::string> unpacked = h.munpack(mail[0]);
  ASSERT_EQ(unpacked.count("a.bin"), 1u) << ::testing::PrintToString(unpacked);
  EXPECT_EQ(h.home.read("mime/a.bin"), attachment_bytes());
}

}  // namespace
}  // namespace kelpo
