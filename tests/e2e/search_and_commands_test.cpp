// A search over every area and the viewer's commands on a hit, through the real program on a
// generated QWK packet: the written file, the view of it, the printer (a file here) and the
// Mail-Received folder.

#include <gtest/gtest.h>

#include <string>

#include "qwk_home.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

using test::QwkHome;
using test::Session;

// The personal messages are not saved on opening: the folder gets only what Alt-F saves. The
// printer is a file.
struct Home : QwkHome {
  Home() : QwkHome("3", "30") { EXPECT_TRUE(home.set_setting("use_bookmark", "NO")); }
  Session read(const std::string& keys) const {
    return QwkHome::read(keys, {{"KELPO_PRINTER", home.file("printer.out")}});
  }
};

TEST(SearchAndCommands, SearchAllAreasThenWriteViewPrintAndSaveAHit) {
  Home q;
  const std::string out = q.home.file("hit.txt");
  const Session run = q.read(
      // Body "*modem*" over the whole packet.
      "s<snap form><Enter><Enter><Enter>*modem*<Enter><snap scope>y<snap hits>"
      "<Enter><snap viewer>"
      // W to a file, V shows it.
      "w" +
      out +
      "<Enter>v<snap viewing><Esc>"
      // P to the printer, without pauses.
      "py<snap pause>n"
      // Alt-F into the host's Mail-Received folder, then again: it asks.
      "<Alt-f><snap saved><Enter><Alt-f><snap again>n"
      // H is for Internet and SOUP packets only; D offers the decoders.
      "h<snap h>d<snap decode>q"
      "<Esc><snap list><Esc><snap areas>");
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  EXPECT_TRUE(run.snap("form").contains("<< Search Conditions >>"));
  EXPECT_TRUE(run.snap("scope").contains("Search All Areas in this packet"));
  EXPECT_TRUE(run.snap("hits").contains("Msg #")) << run.snap("hits").text();
  EXPECT_TRUE(run.snap("viewer").contains("Msg#: 1 of ")) << run.snap("viewer").text();

  const std::string written = test::read_file(out);
  EXPECT_NE(written.find(" Area : "), std::string::npos) << written;
  EXPECT_NE(written.find("( MYBBS.QWK )"), std::string::npos) << written;
  EXPECT_NE(written.find("modem"), std::string::npos);
  EXPECT_TRUE(run.snap("viewing").contains("Viewing File : " + out));

  EXPECT_TRUE(run.snap("pause").contains("Pause at end of page"));
  const std::string printed = test::read_file(q.home.file("printer.out"));
  EXPECT_NE(printed.find("Subj: "), std::string::npos) << printed;

  EXPECT_TRUE(run.snap("saved").contains("Message has been saved to the folder - "))
      << run.snap("saved").text();
  EXPECT_TRUE(run.snap("again").contains("Message has been marked as 'SAVED', save anyway"));
  EXPECT_FALSE(run.snap("h").contains("<< RFC Header>>"));
  EXPECT_TRUE(run.snap("decode").contains("Choose : M) MIME, U) UUDecode, Q) Quit"));
  EXPECT_TRUE(run.snap("list").contains("Msg #"));
  EXPECT_TRUE(run.snap("areas").contains("Area Description"));
  for (const auto& s : run.snaps) EXPECT_FALSE(s.contains("not available yet")) << s.name;
}

TEST(SearchAndCommands, AbsentWordFindsNothing) {
  Home q;
  const Session run = q.read("s<Enter><Enter><Enter>*zyzzyva*<Enter>y<snap none><Enter>");
  EXPECT_EQ(run.status, 0) << run.err << run.snap_names();
  EXPECT_TRUE(run.snap("none").contains("No record contains the keyword(s) specified"));
}

}  // namespace
}  // namespace kelpo
