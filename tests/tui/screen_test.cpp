#include "tui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_screen.h"

namespace kelpo {
namespace {

std::string row(int r) {
  return screen_row_text(r);
}

TEST(Screen, GeometryAndText) {
  start_scripted_screen("", 30);
  EXPECT_EQ(screen_last_row(), 29);
  EXPECT_EQ(screen_last_col(), 79);
  put_text(0, 78, "abcd", 0x1E);  // goes on in the next row
  EXPECT_EQ(row(0).substr(78), "ab");
  EXPECT_EQ(row(1).substr(0, 3), "cd ");
  EXPECT_EQ(screen_attr(1, 1), 0x1E);
  put_text(29, 78, "xyz", 0x07);  // nothing past the last cell
  EXPECT_EQ(row(29).substr(78), "xy");
  put_text(30, 0, "no", 0x07);
  put_text(0, 80, "no", 0x07);
  EXPECT_EQ(row(1).substr(0, 2), "cd");
}

TEST(Screen, ScriptKeysSnapshotsAndEnd) {
  start_scripted_screen("a<snap one><Enter><Ctrl-x><Down><F1>");
  put_text(0, 0, "first", 0x1F);
  EXPECT_EQ(read_key(), 'a');
  put_text(0, 0, "second", 0x1F);
  EXPECT_EQ(read_key(), key::kEnter);
  ASSERT_NE(find_snapshot("one"), nullptr);
  EXPECT_EQ(find_snapshot("one")->row(0).substr(0, 6), "second");
  EXPECT_EQ(read_key(), 24);
  EXPECT_EQ(read_menu_key(), menu_key::kDown);
  EXPECT_FALSE(script_exhausted());
  EXPECT_EQ(read_key(), key::kF1);
  EXPECT_TRUE(script_exhausted());
  EXPECT_THROW(read_key(), ScriptEnded);
  EXPECT_NE(find_snapshot("script-end"), nullptr);
}

}  // namespace
}  // namespace kelpo
