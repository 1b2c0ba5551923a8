// The configuration dialog through the real program: Edit, Configuration changes a setting,
// F1 explains the form, the answer to the save question writes the settings file, the next
// start reads it back; and a program killed at any write while it saves leaves the old
// settings file or the new one, never a part.

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"
#include "support/scripted_session.h"

namespace kelpo {
namespace {

std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  return cp437_to_utf8(s.cp437.at(row).substr(col, n));
}

// From the Files pull-down open at start: Edit, Configuration, the Programs form.
const char kToPrograms[] = "<Right><Enter><Down><Down><Down><Down><Enter>";

TEST(ConfigDialogE2E, EditorChangedSavedAndReadAtTheNextStart) {
  test::KelpoHome home;
  const test::Session s = home.run(
      "<Right><Enter><F1><snap list help><Esc><Down><Down><Down><Down><Enter>"
      "<F1><snap help><Esc>my-editor -x<Esc><Esc><snap question>y<snap menu><Esc><Esc>");
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_TRUE(s.snap("list help").contains("The configuration dialog"));
  EXPECT_TRUE(s.snap("help").contains("Programs"));
  EXPECT_TRUE(s.snap("help").contains("External Comm. Prog."));
  EXPECT_TRUE(s.snap("question").contains("Save the changes to " + home.file("kelpo.ini")));
  EXPECT_NE(s.snap("menu").row(2).find(" Configuration "), std::string::npos);
  EXPECT_NE(home.read("kelpo.ini").find("editor=\"my-editor -x\"\r\n"), std::string::npos);

  const test::Session again =
      home.run(std::string(kToPrograms) + "<snap form><Esc><Esc>n<Esc><Esc>");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(cells(again.snap("form"), 5, 30, 13), "my-editor -x ");
}

TEST(ConfigDialogE2E, TheMainScreenTakesANewColourWhenTheDialogEnds) {
  test::KelpoHome home;
  // Colors: Right on Main Screen; not saved, the run still shows it.
  const test::Session s =
      home.run("<Right><Enter><End><Up><Enter><Right><Esc><Esc>n<snap menu><Esc><Esc>");
  EXPECT_EQ(s.status, 0) << s.err << s.snap_names();
  EXPECT_EQ(s.snap("menu").attr(20, 40), 4);  // main_color 3 + 1
  EXPECT_NE(home.read("kelpo.ini").find("main_color=3\r\n"), std::string::npos);
}

constexpr int kFaultStatus = 86;  // the status of a program ended by the fault injection

// The settings file with `editor` set to the value, everything else as it was.
std::string with_editor(std::string ini, const std::string& value) {
  const std::size_t at = ini.find("\neditor=") + 1;
  return ini.replace(at, ini.find("\r\n", at) - at, "editor=\"" + value + "\"");
}

TEST(ConfigDialogE2E, SettingsAreOldOrNewAfterAKillAtAnyWriteWhileSaving) {
  const std::string script = std::string(kToPrograms) + "my-editor<Esc><Esc>y<Esc><Esc>";
  {
    test::KelpoHome home;
    const std::string old_ini = home.read("kelpo.ini");
    ASSERT_EQ(home.run(script).status, 0);
    // Saving changes the one value and keeps every other byte.
    EXPECT_EQ(home.read("kelpo.ini"), with_editor(old_ini, "my-editor"));
  }
  int kills = 0, new_seen = 0, mid_save = 0;
  bool got_through = false;
  for (int n = 1; n < 100000 && !got_through; n = n < 12 ? n + 1 : n + n / 4) {
    test::KelpoHome home;
    const std::string old_ini = home.read("kelpo.ini");
    const test::Session s =
        home.run(script, {}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const std::string now = home.read("kelpo.ini");
    const bool is_new = now == with_editor(old_ini, "my-editor");
    EXPECT_TRUE(now == old_ini || is_new) << "killed at write " << n;
    new_seen += is_new;
    got_through = s.status == 0;
    if (!got_through) {
      ASSERT_EQ(s.status, kFaultStatus) << "at write " << n << ": " << s.err;
      ++kills;
      // Killed while the new settings were being written: the old file is still in place.
      if (home.exists("kelpo.ini.new")) {
        ++mid_save;
        EXPECT_EQ(now, old_ini) << "killed at write " << n;
      }
    }
  }
  EXPECT_TRUE(got_through);
  EXPECT_GT(kills, 0);
  EXPECT_GT(new_seen, 0);
  EXPECT_GT(mid_save, 0);
}

}  // namespace
}  // namespace kelpo
