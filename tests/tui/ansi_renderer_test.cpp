#include "tui/ansi_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_screen.h"
#include "support/temp_dir.h"
#include "tui/screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// A fresh 25-row screen with a renderer in its start-up state.
void fresh(int rows = 25) {
  start_scripted_screen("", rows);
  fill_screen(0x07, "");
  reset_ansi_renderer();
}

std::string cells(int r, int col, int n) {
  return screen_row_raw(r).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
}

int cursor_row() {
  int r = 0, c = 0;
  get_cursor(&r, &c);
  return r;
}
int cursor_col() {
  int r = 0, c = 0;
  get_cursor(&r, &c);
  return c;
}

TEST(AnsiRenderer, ColourNumbersChangeTheAttribute) {
  struct Case {
    const char* start;  // sets the attribute first
    const char* sequence;
    Attribute expected;
  };
  const Case cases[] = {
      {"", "\x1b[1;33;44m", 0x1E},        // bright brown on blue is yellow on blue
      {"\x1b[1;33;44m", "\x1b[m", 0x1E},  // no parameters: no change
      {"\x1b[1;33;44m", "\x1b[0m", 0x07},
      {"\x1b[1;31m", "\x1b[2m", 0x04},
      {"\x1b[32m", "\x1b[5m", 0x82},
      {"\x1b[32m", "\x1b[7m", 0x70},
      {"\x1b[32m", "\x1b[8m", 0x00},
      {"\x1b[1;46m", "\x1b[34m", 0x39},                      // bit 3 and the background kept
      {"\x1b[5;1;37m", "\x1b[41m", 0xCF},                    // blink and the foreground kept
      {"\x1b[1;36m", "\x1b[9;38;99999999999999;-3m", 0x0B},  // unknown and absurd numbers
      {"\x1b[34m", "\x1b[;31m", 0x04},                       // an empty field counts as 0
  };
  for (const Case& c : cases) {
    fresh();
    render_ansi_text(c.start);
    render_ansi_text(c.sequence);
    render_ansi_text("X");
    EXPECT_EQ(screen_attr(0, 0), c.expected) << c.sequence;
    EXPECT_EQ(cells(0, 0, 2), "X ") << c.sequence;
  }
}

TEST(AnsiRenderer, CursorMovesStopAtTheEdges) {
  struct Case {
    const char* text;
    int row, col;  // where the next character lands
  };
  const Case cases[] = {
      {"\x1b[10;20H", 9, 19},
      {"\x1b[5;5H\x1b[10H", 4, 4},  // no column: nothing changes
      {"\x1b[5;5H\x1b[0;3H", 4, 4},
      {"\x1b[5;5H\x1b[3;0f", 4, 4},
      {"\x1b[7;9f", 6, 8},
      {"\x1b[5;5H\x1b[H", 0, 0},
      {"\x1b[5;5F", 4, 4},
      {"\x1b[5;5H\x1b[2A", 2, 4},
      {"\x1b[5;5H\x1b[A", 3, 4},  // a missing number counts as 1
      {"\x1b[5;5H\x1b[0B", 5, 4},
      {"\x1b[5;5H\x1b[3C", 4, 7},
      {"\x1b[5;5H\x1b[3D", 4, 1},
      {"\x1b[5;5H\x1b[99A", 0, 4},
      {"\x1b[5;5H\x1b[99B", 24, 4},
      {"\x1b[5;5H\x1b[999C", 4, 79},
      {"\x1b[5;5H\x1b[999D", 4, 0},
      {"\x1b[4294967296B\x1b[99999999999999999999C", 24, 79},
      {"\x1b[5;5H\x1b[-7A", 3, 4},  // no number at the start: 1
      {"\x1b[9999;9999H", 24, 79},  // a position past the screen stops at its edge
      {"\x1b[5;5H\x1b[-3;4H", 4, 4},
      {"\x1b[5;5H\x1b[6n\x1b[=7p", 4, 4},  // reports and key definitions are ignored
      {"\x1b[5;5H\x1bXab", 4, 6},          // ESC and the next character are swallowed
      {"ab\b\bc", 0, 1},
      {"\x1b[3;8H\b", 2, 6},
      {"abc\rd", 0, 1},
      {"\x1b[3;8H\n", 3, 7},
  };
  for (const Case& c : cases) {
    fresh();
    render_ansi_text(c.text);
    EXPECT_EQ(cursor_row(), c.row) << c.text;
    EXPECT_EQ(cursor_col(), c.col) << c.text;
    render_ansi_text("Z");
    // A character in the last cell scrolls the screen up one line.
    const int row = c.row == 24 && c.col == 79 ? 23 : c.row;
    EXPECT_EQ(static_cast<char>(screen_row_raw(row)[c.col]), 'Z') << c.text;
  }
}

TEST(AnsiRenderer, ClearingUsesTheCurrentAttribute) {
  fresh();
  render_ansi_text("line one\r\nline two");
  render_ansi_text("\x1b[44m\x1b[2J");
  EXPECT_EQ(cursor_row(), 0);
  EXPECT_EQ(cursor_col(), 0);
  for (int r : {0, 1, 24}) {
    EXPECT_EQ(cells(r, 0, 80), std::string(80, ' '));
    EXPECT_EQ(screen_attr(r, 0), 0x17);
    EXPECT_EQ(screen_attr(r, 79), 0x17);
  }

  fresh();
  render_ansi_text("abcdefgh\x1b[1;4H\x1b[31m\x1b[K");
  EXPECT_EQ(cells(0, 0, 9), "abc      ");
  EXPECT_EQ(screen_attr(0, 2), 0x07);
  EXPECT_EQ(screen_attr(0, 3), 0x04);
  EXPECT_EQ(screen_attr(0, 79), 0x04);
  EXPECT_EQ(screen_attr(1, 0), 0x07);
  EXPECT_EQ(cursor_col(), 3);
}

TEST(AnsiRenderer, SavedPositionIsRestoredOnce) {
  fresh();
  render_ansi_text("\x1b[4;10H\x1b[s\x1b[20;1Hfar\x1b[uA\x1b[uB");
  EXPECT_EQ(cells(3, 9, 2), "AB");  // the second restore found nothing saved
  EXPECT_EQ(cells(19, 0, 3), "far");
  fresh();
  render_ansi_text("\x1b[u*");
  EXPECT_EQ(cells(0, 0, 1), "*");
}

TEST(AnsiRenderer, TextWrapsAtTheEdgeAndScrollsAtTheBottom) {
  fresh();
  render_ansi_text("\x1b[1;78H\x1b[32mabcde");
  EXPECT_EQ(cells(0, 77, 3), "abc");
  EXPECT_EQ(cells(1, 0, 3), "de ");
  EXPECT_EQ(screen_attr(1, 1), 0x02);

  fresh();
  render_ansi_text("top\x1b[25;1H\x1b[44mbottom\r\nnew\tx");
  EXPECT_EQ(cells(0, 0, 3), "   ");  // "top" scrolled away
  EXPECT_EQ(cells(23, 0, 6), "bottom");
  EXPECT_EQ(cells(24, 0, 12), "new        x");
  EXPECT_EQ(screen_attr(24, 50), 0x17);  // the new line is cleared in the current attribute
  EXPECT_EQ(screen_attr(23, 50), 0x07);

  fresh();
  render_ansi_text("\x1b[25;80HXY");  // the last cell: the screen scrolls before Y
  EXPECT_EQ(cells(23, 79, 1), "X");
  EXPECT_EQ(cells(24, 0, 1), "Y");
}

TEST(AnsiRenderer, ControlCodesWithoutMeaningShowAsGlyphs) {
  fresh();
  const int before = bell_count();
  render_ansi_text("\x01\x07\x1a");
  EXPECT_EQ(cells(0, 0, 3), std::string("\x01\x1a ", 3));
  EXPECT_EQ(bell_count(), before + 1);
}

TEST(AnsiRenderer, FilesStartOnAClearScreenAndKeepTheLastAttribute) {
  test::TempDir dir;
  fresh();
  put_text(5, 5, "old", 0x4F);
  dir.write("first.ans", "\x1b[1;34mfirst");
  EXPECT_EQ(render_ansi_file(dir.file("first.ans").c_str()), 1);
  EXPECT_EQ(cells(0, 0, 5), "first");
  EXPECT_EQ(cells(5, 5, 3), "   ");
  EXPECT_EQ(screen_attr(5, 5), 0x07);

  dir.write("second.ans", "next");
  EXPECT_EQ(render_ansi_file(dir.file("second.ans").c_str()), 1);
  EXPECT_EQ(cells(0, 0, 5), "next ");
  EXPECT_EQ(screen_attr(0, 0), 0x09);

  EXPECT_EQ(render_ansi_file(dir.file("missing.ans").c_str()), 0);
  EXPECT_EQ(cells(0, 0, 4), "next");  // nothing drawn
}

TEST(AnsiRenderer, DamagedFilesDrawWhatFitsAndNothingElse) {
  test::TempDir dir;
  // A sequence split across the 512-byte blocks still takes its parameters along.
  std::string split(509, 'a');
  split += "\x1b[12;34HQ";
  // A text of only escape bytes draws nothing.
  const std::string escapes(5000, '\x1b');
  // An unterminated sequence swallows the rest, however long.
  std::string unterminated = "ok\x1b[";
  unterminated += std::string(20000, '7');
  // A NUL ends the block's text.
  const std::string with_nul("ab\0cd", 5);

  fresh();
  dir.write("split.ans", split);
  ASSERT_EQ(render_ansi_file(dir.file("split.ans").c_str()), 1);
  EXPECT_EQ(cells(11, 33, 1), "Q");

  for (const std::string& bytes : {escapes, unterminated, with_nul}) {
    fresh();
    dir.write("bad.ans", bytes);
    ASSERT_EQ(render_ansi_file(dir.file("bad.ans").c_str()), 1);
    const ScreenSnapshot snap = screen_snapshot();
    int drawn = 0;
    for (int r = 0; r < snap.rows(); ++r)
      for (int c = 0; c < 80; ++c) {
        if (snap.cp437[r][c] != ' ') ++drawn;
        EXPECT_EQ(snap.attr(r, c), 0x07);
      }
    EXPECT_EQ(drawn, bytes == escapes ? 0 : 2);
  }
  EXPECT_EQ(cells(0, 0, 3), "ab ");
  // The long sequence did not leave the renderer stuck: the next file draws.
  fresh();
  render_ansi_text(unterminated.c_str());
  render_ansi_text("m after");
  EXPECT_EQ(cells(0, 0, 8), "ok after");
}

TEST(AnsiRenderer, AtallerScreenUsesAllItsRows) {
  fresh(40);
  render_ansi_text("\x1b[99B*\x1b[30;2H#");
  EXPECT_EQ(cells(39, 0, 1), "*");
  EXPECT_EQ(cells(29, 1, 1), "#");
}

TEST(StripAnsi, KeepsTheTextAndTheLayout) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"plain text", "plain text"}, {"\x1b[1;33mNO NEW \x1b[0mFILES", "NO NEW FILES"},
      {"a\x1b[5;1Hb", "a\nb"},      {"a\x1b[5;10Hb", "ab"},
      {"a\x1b[1;1fb", "a\nb"},      {"a\x1b[3Cb", "a   b"},
      {"a\x1b[Cb", "a b"},          {"a\x1b[2Jb\x1b[s\x1b[u", "ab"},
      {"cut\x1b[1;3", "cut"},  // unterminated: dropped
      {"\x1b\x1b\x1b", ""},
  };
  for (const Case& c : cases) {
    char out[64];
    strip_ansi(c.in, out, sizeof out);
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char small[5];
  strip_ansi("abcdefgh", small, sizeof small);
  EXPECT_STREQ(small, "abcd");  // always terminated
  strip_ansi("a\x1b[99999999999C", small, sizeof small);
  EXPECT_STREQ(small, "a   ");
}

}  // namespace
}  // namespace kelpo
