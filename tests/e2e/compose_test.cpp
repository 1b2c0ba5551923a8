// Writing replies through the real program, with a script as the editor: a reply to a QWK
// message, and a reply, a forward and a new message in a Bluewave packet. Leaving each host
// packs them into the reply packet in the upload directory, and entering the host again
// offers to retain it.

#include <gtest/gtest.h>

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

class ComposeHome {
 public:
  ComposeHome() {
    fs::create_directories(home.file("HOST"));
    make_host("qwk", "QWKBBS", "HOST/QWKBBS.QNF");
    make_host("bluewave", "BWBBS", "HOST/BWBBS.INF");
    home.write("editor.sh", std::string("#!/bin/sh\nprintf '") + kTyped + "\\r\\n' >> \"$1\"\n");
    fs::permissions(home.file("editor.sh"), fs::perms::owner_all);
    EXPECT_TRUE(home.set_setting("editor", "\"" + home.file("editor.sh") + "\""));
  }

  void make_host(const std::string& kind, const std::string& name, const std::string& host_file) {
    const Session made = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", kind, "--name", name, "--areas", "2", "--messages", "5", "--personal", "1",
         "--out", home.file("download"), "--host-file", home.file(host_file)},
        {}, home.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
  }

  // The names an archive holds, unpacked with the real unzip into a fresh directory.
  std::set<std::string> unzip(const std::string& archive) {
    return test::unzip_names(home.file(archive), home.file("unpacked"));
  }

  KelpoHome home;
};

// Enough Esc keys to leave the viewer, the lists, the host and the program.
const std::string kLeave = "<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";

TEST(ComposeEndToEnd, RepliesForwardsAndNewMessagesReachTheReplyPackets) {
  ComposeHome h;

  // QWK (expert mode: echo mail without asking): the host, its packet, no personal mail;
  // the first area, its first message; R, the area, quoting, the form's four fields.
  const Session qwk = h.home.run(
      "<Enter><Enter>n<Enter><Enter>r<snap pick><Enter>y<snap form><Enter><Enter><Enter><Enter>"
      "<snap replied>" +
          kLeave,
      {"/q"});
  EXPECT_EQ(qwk.status, 0) << qwk.err << qwk.snap_names();
  EXPECT_TRUE(qwk.snap("pick").contains("Area Description"));
  EXPECT_TRUE(qwk.snap("form").contains("Subj : Re: "));
  EXPECT_TRUE(qwk.snap("replied").contains("Replied: Yes"));
  ASSERT_TRUE(h.home.exists("upload/QWKBBS.REP"));
  EXPECT_EQ(h.unzip("upload/QWKBBS.REP"), std::set<std::string>{"QWKBBS.MSG"});
  const std::string msg = h.home.read("unpacked/QWKBBS.MSG");
  EXPECT_EQ(msg.size() % 128, 0u);
  EXPECT_EQ(msg.substr(0, 6), "QWKBBS");
  EXPECT_NE(msg.find(kTyped), std::string::npos);
  EXPECT_NE(msg.find("Re: "), std::string::npos);

  // Bluewave, in the echo area (the second): a reply, a forward (proceeding to the editor),
  // and from the area list a new message with a subject of its own.
  const Session bw = h.home.run(
      "<Enter><Enter>n<Down><Enter><Enter>"
      "r<Enter>y<Enter><Enter><Enter><Enter>"
      "f<Enter><Enter><Enter><Enter><Enter><snap proceed>y"
      "<Esc><Esc>e<Enter><Enter><Enter><Enter>A new message<Enter><snap written>" +
          kLeave,
      {"/b"});
  EXPECT_EQ(bw.status, 0) << bw.err << bw.snap_names();
  EXPECT_TRUE(bw.snap("proceed").contains("Proceed to message text"));
  ASSERT_TRUE(h.home.exists("upload/BWBBS.NEW"));
  const std::set<std::string> names = h.unzip("upload/BWBBS.NEW");
  ASSERT_EQ(names.size(), 4u) << ::testing::PrintToString(names);
  EXPECT_EQ(names.count("BWBBS.upl"), 1u);
  const std::string index = h.home.read("unpacked/BWBBS.upl");
  ASSERT_EQ(index.size(), 256u + 3 * 320u);
  std::vector<std::string> subjects;
  for (int n = 0; n < 3; ++n) {
    const std::string record = index.substr(256 + n * 320, 320);
    subjects.push_back(record.substr(72, record.find('\0', 72) - 72));
    const std::string text_file = record.substr(164, record.find('\0', 164) - 164);
    EXPECT_EQ(names.count(text_file), 1u) << text_file;
    EXPECT_NE(h.home.read("unpacked/" + text_file).find(kTyped), std::string::npos) << text_file;
  }
  EXPECT_EQ(subjects[0].substr(0, 4), "Re: ");
  EXPECT_EQ(subjects[1], subjects[0]);  // the forward takes the reply's subject rule
  EXPECT_EQ(subjects[2], "A new message");

  // Entering either host again finds its reply packet and offers to retain it.
  for (const char* kind : {"/b", "/q"}) {
    const Session again = h.home.run("<Enter><snap retain>y" + kLeave, {kind});
    EXPECT_EQ(again.status, 0) << kind << again.err << again.snap_names();
    EXPECT_TRUE(again.snap("retain").contains("Existing Reply Packet found. Retain")) << kind;
  }
  EXPECT_TRUE(h.home.exists("upload/BWBBS.NEW"));
  EXPECT_TRUE(h.home.exists("upload/QWKBBS.REP"));
}

// An editor that does not save stores nothing: the host is left without a reply packet.
TEST(ComposeEndToEnd, AnUnsavedReplyIsNotStored) {
  ComposeHome h;
  h.home.write("editor.sh", "#!/bin/sh\nexit 0\n");
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>r<Enter>n<Enter><Enter><Enter><Enter><snap unsaved><Enter>"
      "<snap after>" +
          kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("unsaved").contains("not saved")) << s.snap("unsaved").text();
  EXPECT_TRUE(s.snap("after").contains("Replied: No"));
  EXPECT_FALSE(h.home.exists("upload/QWKBBS.REP"));
}

}  // namespace
}  // namespace kelpo
