// The writing side as a user meets it, through the real program: screens that once came out
// wrong when the pieces were used together.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scripted_session.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

const std::string kLeave = "<Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";

// A QWK host whose packet holds one message to the user, saved to the folder on opening.
struct QwkHome {
  KelpoHome home;
  QwkHome() {
    fs::create_directories(home.file("HOST"));
    const Session made = test::run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "QWKBBS", "--areas", "2", "--messages", "3", "--personal", "1",
         "--out", home.file("download"), "--host-file", home.file("HOST/QWKBBS.QNF")},
        {}, home.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(home.set_setting("use_bookmark", "YES"));
  }
};

// The deleted mark of the Mail-Received viewer sits on the status row next to the program's
// name: killing shows "(Del)" with nothing of the name left beside it, reviving brings the
// whole name back.
TEST(WritingWalkthrough, FolderViewerDeletedMarkLeavesTheStatusRowWhole) {
  QwkHome h;
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>l<Down><Down><Enter><Enter>"
      "<snap viewer>k<snap killed>k<snap revived>" +
          kLeave + kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  const std::string viewer = s.snap("viewer").row(24);
  EXPECT_NE(viewer.find(" Kelpo-Mail "), std::string::npos) << viewer;
  const std::string killed = s.snap("killed").row(24);
  EXPECT_NE(killed.find("(Del)"), std::string::npos) << killed;
  EXPECT_EQ(killed.find("elpo-Mail"), std::string::npos) << killed;
  EXPECT_EQ(s.snap("revived").row(24), viewer);
}

// The address book opened with F9 from a reply's header form: each heading stands over the
// column that holds its kind of address.
TEST(WritingWalkthrough, AddressBookHeadingsStandOverTheirColumns) {
  QwkHome h;
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>r<Enter>y<F9><snap book><Esc><Esc>" + kLeave + kLeave, {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  const auto& book = s.snap("book");
  ASSERT_TRUE(book.contains("<< Address Book >>")) << book.text();
  int heading = -1, entry = -1;
  for (int r = 0; r < 25; ++r) {
    if (book.row(r).find("FIDO address") != std::string::npos) heading = r;
    if (book.row(r).find("Kelpo Sample") != std::string::npos) entry = r;
  }
  ASSERT_GE(heading, 0) << book.text();
  ASSERT_GE(entry, 0) << book.text();
  // Columns counted from the frame's left side, which both rows have.
  const auto column = [&](int r, const char* text) {
    return book.row(r).find(text) - book.row(r).find("\u2502");
  };
  EXPECT_EQ(column(heading, "FIDO address"), column(entry, "1:234/5")) << book.text();
  EXPECT_EQ(column(heading, "Internet"), column(entry, "sample@")) << book.text();
}

// F1 in the outbox's reply viewer names the keys that viewer has: the text is edited after a
// header change (there is no key of its own for it), and printing and the Mail-Sent folder are
// there too.
TEST(WritingWalkthrough, ReplyViewerHelpNamesItsOwnKeys) {
  QwkHome h;
  h.home.write("editor.sh", "#!/bin/sh\nprintf 'Typed\\r\\n' >> \"$1\"\n");
  fs::permissions(h.home.file("editor.sh"), fs::perms::owner_all);
  EXPECT_TRUE(h.home.set_setting("editor", "\"" + h.home.file("editor.sh") + "\""));
  const Session s = h.home.run(
      "<Enter><Enter>n<Enter><Enter>r<Enter>y<Enter><Enter><Enter><Enter>"
      "l<Enter><Enter><snap reply><F1><snap help><Esc>" +
          kLeave + kLeave,
      {"/q"});
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("reply").contains("(Reply)")) << s.snap("reply").text();
  const auto& help = s.snap("help");
  EXPECT_TRUE(help.contains("Reading your message")) << help.text();
  EXPECT_FALSE(help.contains("edit the text in your editor")) << help.text();
  EXPECT_TRUE(help.contains("offers to open the text in your editor")) << help.text();
  EXPECT_TRUE(help.contains("print it")) << help.text();
  EXPECT_TRUE(help.contains("the Mail-Sent folder")) << help.text();
}

}  // namespace
}  // namespace kelpo
