#include "tui/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "tui/saved_screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

std::string row(int r) {
  return screen_row_text(r);
}
// `n` cells of a row from `col` on, as UTF-8
std::string cells(int r, int col, int n = 80) {
  return cp437_to_utf8(screen_row_raw(r).substr(col, n));
}
char raw(int r, int col) {
  return screen_row_raw(r)[col];
}

TEST(Screen, TextWritesWrapAndStopAtTheLastCell) {
  start_scripted_screen("", 30);
  EXPECT_EQ(screen_last_row(), 29);
  EXPECT_EQ(screen_last_col(), 79);
  put_text(0, 78, "abcd", 0x1E);
  EXPECT_EQ(cells(0, 78), "ab");
  EXPECT_EQ(cells(1, 0, 3), "cd ");
  EXPECT_EQ(screen_attr(1, 1), 0x1E);
  put_text(29, 78, "xyz", 0x07);
  EXPECT_EQ(cells(29, 78), "xy");
  for (auto [r, c] : {std::pair{30, 0}, {0, 80}, {-1, 0}, {0, -1}}) put_text(r, c, "no", 0x70);
  EXPECT_EQ(cells(1, 0, 2), "cd");
  EXPECT_EQ(screen_attr(0, 0), 0x07);

  put_repeated(2, 0, "\xC4", 5, -1);
  put_repeated(2, 5, "ab", 2, 0x30);
  EXPECT_EQ(cells(2, 0, 10), "─────abab ");
  EXPECT_EQ(screen_attr(2, 0), 0x07);
  put_repeated(29, 76, "=", 100, 0x07);  // cut at the end of the screen
  EXPECT_EQ(cells(29, 74), "  ====");

  put_field(3, 0, "field", 0x4F, 8);
  put_field(4, 0, "too long", 0x4F, 3);
  EXPECT_EQ(cells(3, 0, 9), "field    ");
  EXPECT_EQ(screen_attr(3, 7), 0x4F);
  EXPECT_EQ(screen_attr(3, 8), 0x07);
  EXPECT_EQ(cells(4, 0, 4), "too ");
}

TEST(Screen, FillScrollAndRecolour) {
  start_scripted_screen("");
  fill_screen(0x17, "\xB0\xB1");  // a two-character curtain runs over the whole screen
  EXPECT_EQ(cells(0, 0, 4), "░▒░▒");
  EXPECT_EQ(cells(24, 76), "░▒░▒");
  fill_screen(0x07, "");
  EXPECT_EQ(row(10), std::string(80, ' '));

  for (int r = 0; r < 5; ++r) put_text(r, 0, std::string(1, char('A' + r)).c_str(), 0x07);
  scroll_region(0, 0, 4, 0, 2, 0x1F, '.');  // up by two
  EXPECT_EQ(raw(0, 0), 'C');
  EXPECT_EQ(raw(2, 0), 'E');
  EXPECT_EQ(raw(3, 0), '.');
  EXPECT_EQ(screen_attr(4, 0), 0x1F);
  scroll_region(4, 0, 0, 0, -1, 0x07, '-');  // reversed corners are put in order; down by one
  EXPECT_EQ(raw(0, 0), '-');
  EXPECT_EQ(raw(1, 0), 'C');
  scroll_region(0, 0, 4, 0, 5, 0x07, '*');  // a count not smaller than the height fills
  for (int r = 0; r < 5; ++r) EXPECT_EQ(raw(r, 0), '*');
  EXPECT_EQ(raw(0, 1), ' ');  // outside the rectangle nothing moved

  const struct {
    RecolourMode mode;
    Attribute value;
    Attribute expect;
  } recolours[] = {{kRecolourSet, 0x4E, 0x4E},
                   {kRecolourSwap, 0, 0xE4},
                   {kRecolourAnd, 0x0F, 0x04},
                   {kRecolourOr, 0x70, 0x74},
                   {kRecolourXor, 0x77, 0x03}};
  for (auto c : recolours) {
    recolour_region(10, 10, 10, 12, c.mode, c.value, 0);
    EXPECT_EQ(screen_attr(10, 11), c.expect) << c.mode;
  }
  EXPECT_EQ(screen_attr(10, 13), 0x07);
  uint8_t fg[16], bg[16];
  for (int i = 0; i < 16; ++i) fg[i] = 15 - i, bg[i] = i / 2;
  recolour_region(10, 10, 10, 10, kRecolourMap, 0, 'm', fg, bg);  // 0x03 -> bg 0, fg 12
  EXPECT_EQ(screen_attr(10, 10), 0x0C);
  EXPECT_EQ(raw(10, 10), 'm');
}

TEST(Screen, BoxShadowAtTheScreenEdges) {
  start_scripted_screen("");
  fill_screen(0x1B, "x");
  draw_box(2, 10, 5, 20, "", 0x70);
  EXPECT_EQ(cells(2, 10, 11), "┌─────────┐");
  EXPECT_EQ(cells(3, 10, 11), "│         │");
  EXPECT_EQ(cells(5, 10, 11), "└─────────┘");
  // shadow: the column to the right from the row below the top to the row below the bottom,
  // and the row below from the column right of the left edge; characters stay
  for (int r = 3; r <= 6; ++r) EXPECT_EQ(screen_attr(r, 21), 0x03) << r;  // 0x1B mapped
  for (int c = 11; c <= 21; ++c) EXPECT_EQ(screen_attr(6, c), 0x03) << c;
  EXPECT_EQ(screen_attr(6, 10), 0x1B);
  EXPECT_EQ(screen_attr(2, 21), 0x1B);
  EXPECT_EQ(screen_attr(7, 21), 0x1B);
  EXPECT_EQ(raw(6, 15), 'x');

  // the foreground mapping: dark colours turn dark grey, bright ones lose their brightness
  put_char(10, 41, 'a', 0x4E);
  put_char(20, 41, 'b', 0x21);
  draw_box(8, 30, 10, 40, "", 0x70);
  draw_box(18, 30, 20, 40, "", 0x70);
  EXPECT_EQ(screen_attr(10, 41), 0x06);
  EXPECT_EQ(screen_attr(20, 41), 0x08);

  // right edge on the last column: no side shadow; bottom on the last row: no bottom shadow
  fill_screen(0x1B, " ");
  draw_box(2, 70, 5, 79, "", 0x70);
  EXPECT_EQ(screen_attr(6, 71), 0x03);
  EXPECT_EQ(screen_attr(6, 79), 0x03);
  draw_box(20, 2, 24, 12, "", 0x70);
  EXPECT_EQ(screen_attr(21, 13), 0x03);
  EXPECT_EQ(screen_attr(24, 13), 0x03);
  EXPECT_EQ(screen_attr(23, 3), 0x70);  // inside the box

  shadows_enabled(0);
  fill_screen(0x1B, " ");
  draw_box(2, 10, 5, 20, "", 0x70);
  EXPECT_EQ(screen_attr(6, 15), 0x1B);

  // a frame of nine characters brings its own interior
  draw_box(10, 10, 12, 14, "+-+|+-+|.", 0x1F);
  EXPECT_EQ(cells(10, 10, 5), "+---+");
  EXPECT_EQ(cells(11, 10, 5), "|...|");

  draw_box_centred(14, 16, 20, "", 0x70);
  EXPECT_EQ(cells(14, 30, 21), "┌───────────────────┐");
}

TEST(Screen, BoxTitles) {
  start_scripted_screen("");
  const struct {
    const char* title;
    int position;
    int row;  // 0 top edge, 1 bottom edge
    const char* edge;
  } cases[] = {
      {"abc", 1, 0, "┌───abc────┐"},  // centred: (10 - 3) / 2 lines before it
      {"abc", 2, 0, "┌abc───────┐"},  // any other positive value: at the left
      {"abc", -1, 1, "└───abc────┘"},
      {"abc", -3, 1, "└abc───────┘"},
      {"0123456789", 1, 0, "┌0123456789┐"},     // exactly the inner width
      {"0123456789ABC", 1, 0, "┌0123456789┐"},  // longer: cut to it
      {"0123456789ABC", -1, 1, "└0123456789┘"},
      {"abc", 0, 0, "┌──────────┐"},
      {"", 1, 0, "┌──────────┐"},
  };
  for (auto c : cases) {
    set_box_title(c.title, c.position, 0x4F);
    draw_box(2, 10, 4, 21, "", 0x70);
    EXPECT_EQ(cells(2 + 2 * c.row, 10, 12), c.edge) << c.title << " " << c.position;
    EXPECT_EQ(cells(2 + 2 * (1 - c.row), 10, 12), c.row ? "┌──────────┐" : "└──────────┘");
  }
  set_box_title("abc", 1, 0x4F);
  draw_box(2, 10, 4, 21, "", 0x70);
  EXPECT_EQ(screen_attr(2, 14), 0x4F);
  EXPECT_EQ(screen_attr(2, 13), 0x70);
}

TEST(Screen, SaveStackHoldsTwentyFour) {
  start_scripted_screen("");
  for (int i = 1; i <= 24; ++i) {
    put_char(0, i, 'a', 0x07);
    EXPECT_EQ(save_region(0, 0, 0, 30), i);
    put_char(0, i, 'X', 0x4F);
  }
  EXPECT_EQ(save_region(0, 0, 0, 30), 0);  // full: nothing saved
  EXPECT_EQ(save_depth(), 24);
  for (int i = 24; i >= 1; --i) {
    EXPECT_EQ(restore_region(), 1);
    EXPECT_EQ(raw(0, i), 'a');
    EXPECT_EQ(cells(0, 1, i - 1), std::string(i - 1, 'X'));
    EXPECT_EQ(cells(0, i + 1, 24 - i), std::string(24 - i, ' '));
  }
  EXPECT_EQ(restore_region(), 0);
  EXPECT_EQ(cells(0, 0, 2), " a");
  // a rectangle partly off the screen saves what is on it and pairs with its restore
  put_text(24, 75, "edge!", 0x1F);
  EXPECT_EQ(save_region(20, 70, 30, 90), 1);
  fill_screen(0x07, " ");
  EXPECT_EQ(restore_region(), 1);
  EXPECT_EQ(cells(24, 75), "edge!");
}

TEST(Screen, ASavedScreenPutsBackItsRegionAndOnlyWhatItSaved) {
  start_scripted_screen("");
  put_text(3, 10, "keep", 0x07);
  put_text(5, 10, "mine", 0x07);
  {
    const SavedScreen band(3, 0, 3, 79);  // row 3 only
    fill_screen(0x4F, "X");
  }
  EXPECT_EQ(cells(3, 10, 4), "keep");
  EXPECT_EQ(cells(5, 10, 4), "XXXX");  // outside the region: left as drawn
  EXPECT_EQ(save_depth(), 0);

  // With the save stack full the guard saves nothing and must not restore another's region.
  put_text(0, 0, "outer", 0x07);
  for (int i = 0; i < 24; ++i) ASSERT_NE(save_region(0, 0, 0, 30), 0);
  {
    const SavedScreen full;
    EXPECT_FALSE(full.saved());
  }
  EXPECT_EQ(save_depth(), 24);
  while (restore_region()) {
  }
}

TEST(Screen, OffScreenTargetReachesTheScreenInOneStep) {
  start_scripted_screen("<Enter><Enter>");
  put_text(0, 0, "old", 0x07);
  std::vector<Cell> buffer(25 * 80);
  read_region(0, 0, 24, 79, buffer.data());
  set_draw_target(buffer.data());
  EXPECT_EQ(draw_target(), buffer.data());
  put_text(0, 0, "new", 0x1F);
  draw_box(5, 5, 10, 30, "", 0x70);
  EXPECT_EQ(read_cell(0, 0).ch, 'n');  // reads come from the target too
  EXPECT_EQ(cells(0, 0, 3), "old");
  read_key();
  const long sent = screen_cells_sent();
  set_draw_target(nullptr);
  write_region(0, 0, 24, 79, buffer.data());
  EXPECT_EQ(cells(0, 0, 3), "new");
  EXPECT_EQ(cells(5, 5, 2), "┌─");
  const int flushes = screen_flushes();
  read_key();
  EXPECT_EQ(screen_flushes(), flushes + 1);
  EXPECT_GT(screen_cells_sent(), sent);
}

TEST(Screen, AFullRedrawIsOneFlushOfTheChangedCells) {
  start_scripted_screen("abc");
  read_key();
  const int flushes = screen_flushes();
  const long sent = screen_cells_sent();
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) put_char(r, c, 'A' + (r + c) % 26, 0x1F);
  read_key();
  EXPECT_EQ(screen_flushes(), flushes + 1);
  EXPECT_EQ(screen_cells_sent(), sent + 2000);
  put_char(3, 3, '!', 0x1F);
  fill_region(4, 4, 4, 4, 0x1F, 'A' + 8);  // the same as before: not sent again
  read_key();
  EXPECT_EQ(screen_flushes(), flushes + 2);
  EXPECT_EQ(screen_cells_sent(), sent + 2001);
  EXPECT_THROW(read_key(), ScriptEnded);  // nothing changed: no flush
  EXPECT_EQ(screen_flushes(), flushes + 2);
}

TEST(Screen, CursorAndBell) {
  start_scripted_screen("<snap c>x");
  set_cursor(3, 200);  // clipped to the screen
  int r = -1, c = -1;
  get_cursor(&r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 79);
  EXPECT_EQ(show_cursor(0), 1);
  EXPECT_EQ(show_cursor(0), 0);
  set_cursor_shape(4);
  set_cursor_shape(3);  // not a shape: ignored
  EXPECT_EQ(cursor_shape(), 4);
  chime();
  beep(5, 0);
  EXPECT_EQ(bell_count(), 2);
  read_key();
  const ScreenSnapshot* snap = find_snapshot("c");
  ASSERT_NE(snap, nullptr);
  EXPECT_EQ(snap->cursor, (CursorState{3, 79, false, 4}));
}

// Every key of the key tables, by its script name: menu set and translated set.
TEST(Keys, BothCodeSets) {
  const struct {
    const char* script;
    int menu;
    int translated;
  } keys[] = {
      {"<F1>", 0x803B, 28},
      {"<F2>", 0x803C, -1},
      {"<F10>", 0x8044, -9},
      {"<Shift-F1>", 0x8054, -10},
      {"<Shift-F10>", 0x805D, -19},
      {"<Ctrl-F1>", 0x805E, -20},
      {"<Ctrl-F10>", 0x8067, -29},
      {"<Alt-F1>", 0x8068, -30},
      {"<Alt-F10>", 0x8071, -39},
      {"<Home>", 0x8047, 1},
      {"<Up>", 0x8048, 5},
      {"<PgUp>", 0x8049, 18},
      {"<Left>", 0x804B, 19},
      {"<Right>", 0x804D, 4},
      {"<End>", 0x804F, 6},
      {"<Down>", 0x8050, 24},
      {"<PgDn>", 0x8051, 3},
      {"<Ins>", 0x8052, 22},
      {"<Del>", 0x8053, 7},
      {"<Ctrl-Left>", 0x8073, 26},
      {"<Ctrl-Right>", 0x8074, 2},
      {"<Ctrl-End>", 0x8075, 23},
      {"<Ctrl-PgDn>", 0x8076, 30},
      {"<Ctrl-Home>", 0x8077, 29},
      {"<Ctrl-PgUp>", 0x8084, 31},
      {"<Alt-w>", 0x8011, 273},
      {"<Alt-p>", 0x8019, 281},
      {"<Alt-a>", 0x801E, 286},
      {"<Alt-S>", 0x801F, 287},
      {"<Alt-f>", 0x8021, 289},
      {"<Alt-g>", 0x8022, 290},
      {"<Alt-j>", 0x8024, 292},
      {"<Alt-3>", 0x807A, 378},
      {"<Ctrl-x>", 24, 24},
      {"<Ctrl-a>", 1, 1},
      {"<Enter>", 13, 13},
      {"<Esc>", 27, 27},
      {"<Bksp>", 8, 8},
      {"<Tab>", 9, 9},
      {"<Space>", 32, 32},
      {" ", 32, 32},
      {"<<>", '<', '<'},
      {"\xc3\xa9", 0x82, 0x82} /* é */,
  };
  for (auto k : keys) {
    start_scripted_screen(std::string(k.script) + k.script);
    EXPECT_EQ(static_cast<uint16_t>(read_menu_key()), k.menu) << k.script;
    EXPECT_EQ(read_key(), k.translated) << k.script;
    EXPECT_EQ(static_cast<uint16_t>(last_menu_key()), k.menu) << k.script;
    EXPECT_EQ(menu_key_to_translated(static_cast<KeyCode>(k.menu)), k.translated) << k.script;
  }
  const struct {
    const char* script;
    int translated;
  } high[] = {{"<F11>", -40},      {"<F12>", -41},      {"<Shift-F11>", -42}, {"<Shift-F12>", -43},
              {"<Ctrl-F11>", -44}, {"<Ctrl-F12>", -45}, {"<Alt-F11>", -46},   {"<Alt-F12>", -47}};
  for (auto k : high) {
    start_scripted_screen(std::string(k.script) + k.script + "z");
    EXPECT_EQ(read_key(), k.translated) << k.script;
    EXPECT_EQ(read_menu_key(), 'z') << k.script;  // menus never see them
  }
}

TEST(Keys, DelAsEscAppliesToReadKeyOnly) {
  start_scripted_screen("<Del><Del><Del><Del>");
  EXPECT_EQ(read_key(), key::kDel);
  set_use_del_as_esc(true);
  EXPECT_EQ(read_key(), key::kEsc);
  EXPECT_EQ(poll_key(0), key::kDel);
  EXPECT_EQ(read_menu_key(), menu_key::kDel);
}

TEST(Keys, TimedWaitsAndPendingKeys) {
  start_scripted_screen("a<pending>b c");
  EXPECT_EQ(poll_key(5), 0);  // the user is slower than a short wait
  EXPECT_EQ(take_pending_key(), 0);
  EXPECT_EQ(read_key(), 'a');
  EXPECT_EQ(take_pending_key(), 'b');  // typed ahead
  int waits = 0;
  KeyCode k;
  while ((k = poll_key(10)) == 0) ++waits;  // a loop of timed waits gets the key in the end
  EXPECT_EQ(k, ' ');
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(poll_key(0), 'c');
  // with the script spent, timed waits give nothing for a minute, then the script ends
  int empty = 0;
  EXPECT_THROW(
      for (;;) {
        if (poll_key(18) == 0) ++empty;
      },
      ScriptEnded);
  EXPECT_EQ(empty, 59);
}

TEST(Script, Syntax) {
  start_scripted_screen(
      "# a comment line\nab\n  <Enter>\n#also a comment\n<#>x<Shift-Tab><0x8011>");
  const std::vector<int> expect = {'a', 'b', ' ', ' ', 13, '#', 'x', 0x800F, 0x8011};
  for (int e : expect) EXPECT_EQ(static_cast<uint16_t>(read_menu_key()), e);
  EXPECT_TRUE(script_exhausted());

  for (const char* bad :
       {"<Enter", "<Nope>", "<>", "<Ctrl-3>", "\xe4\xb8\xad", "<0x>", "<snap >", "\xe2\x94"}) {
    EXPECT_THROW(parse_key_script(bad), ScriptError) << bad;
  }
}

TEST(Script, EndHandlerAndMoreKeys) {
  start_scripted_screen("a");
  read_key();
  append_script("b<snap later>");
  EXPECT_EQ(read_key(), 'b');
  bool called = false;
  set_script_end_handler([&] {
    called = true;
    throw std::runtime_error("custom");
  });
  put_text(0, 0, "at the end", 0x07);
  EXPECT_THROW(read_key(), std::runtime_error);
  EXPECT_TRUE(called);
  ASSERT_NE(find_snapshot("later"), nullptr);
  ASSERT_NE(find_snapshot("script-end"), nullptr);
  EXPECT_TRUE(find_snapshot("script-end")->contains("at the end"));
  EXPECT_EQ(find_snapshot("nothing"), nullptr);
}

TEST(Script, LogRoundTrip) {
  start_scripted_screen("");
  fill_screen(0x1B, " ");
  put_text(0, 0, "\x01\xC4\xDA\x82 plain", 0x4F);
  put_char(24, 79, 0, 0x80);
  set_cursor(5, 6);
  show_cursor(0);
  const ScreenSnapshot before = screen_snapshot("name with blanks");
  const std::string log = format_snapshot(before) + format_snapshot(screen_snapshot("two"));
  const std::vector<ScreenSnapshot> back = parse_screen_log(log);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "name with blanks");
  EXPECT_EQ(back[0].row(0).substr(0, 17), "☺─┌é plain");
  EXPECT_EQ(back[0].cp437[0].substr(0, 4), "\x01\xC4\xDA\x82");
  EXPECT_EQ(back[0].attr(0, 0), 0x4F);
  EXPECT_EQ(back[0].attr(24, 79), 0x80);
  EXPECT_EQ(back[0].attr(1, 0), 0x1B);
  EXPECT_EQ(back[0].cursor, (CursorState{5, 6, false, 0}));
  EXPECT_EQ(back[0].rows(), 25);
  EXPECT_EQ(back[1].name, "two");
  EXPECT_EQ(parse_screen_log("garbage\nsnapshot x\ntext\nabc").at(0).row(0), "abc");
}

TEST(Screen, Utf8TextFillsOneCellACharacter) {
  start_scripted_screen("");
  put_text(0, 0, "\xC4\xC4", 0x07);
  EXPECT_EQ(write_utf8(0, 2, "Grüße Привет \u4E2D e\xCC\x81", 0x1E, 40), 16);
  EXPECT_EQ(cells(0, 0, 18), "──Grüße ?????? ? é");  // the code page 437 view lacks Cyrillic
  EXPECT_EQ(screen_row_raw(0).substr(2, 5),
            "Gr\x81\xE1"
            "e");
  const ScreenSnapshot snap = screen_snapshot("utf8");
  EXPECT_EQ(snap.text_at(0, 0, 18), "──Grüße Привет \uFFFD é");
  EXPECT_TRUE(snap.contains("Привет"));
  EXPECT_EQ(snap.attr(0, 9), 0x1E);
  // the log keeps the characters
  const ScreenSnapshot back = parse_screen_log(format_snapshot(snap)).at(0);
  EXPECT_EQ(back.row(0), snap.row(0));
  EXPECT_EQ(back.cp437[0], snap.cp437[0]);

  // the width and the row's end stop the text; a field pads to its width
  EXPECT_EQ(write_utf8(1, 76, "ЖЖЖЖЖЖ", 0x07, 10), 4);
  EXPECT_EQ(write_utf8(2, 0, "ЖЖЖЖЖЖ", 0x07, 2), 2);
  EXPECT_EQ(row(2).substr(0, 6), "ЖЖ  ");
  write_utf8_field(3, 0, "ü", 0x70, 3);
  EXPECT_EQ(screen_attr(3, 2), 0x70);
  EXPECT_EQ(row(1).substr(row(1).size() - 8), "ЖЖЖЖ");

  // saved regions and the off-screen target keep the characters
  save_region(0, 0, 3, 79);
  fill_region(0, 0, 3, 79, 0x07, ' ');
  std::vector<Cell> frame(static_cast<std::size_t>(25 * 80), Cell{' ', 0x07});
  set_draw_target(frame.data());
  write_utf8(10, 0, "Ωmega", 0x07, 10);
  set_draw_target(nullptr);
  EXPECT_EQ(cells(10, 0, 5), "     ");
  write_region(0, 0, 24, 79, frame.data());
  restore_region();
  EXPECT_EQ(screen_snapshot().text_at(10, 0, 5), "Ωmega");
  EXPECT_EQ(screen_snapshot().text_at(0, 2, 5), "Grüße");
}

TEST(Screen, MonochromeColours) {
  start_scripted_screen("", 25, true);
  EXPECT_EQ(screen_is_mono(), 1);
  EXPECT_EQ(ui_colors.menu_bar, 0x20);
  use_mono_colors();
  const UiColors& u = ui_colors;
  const std::vector<int> mono = {u.menu_separator,  u.menu_item,     u.menu_bar,    u.list_text,
                                 u.list_text_reply, u.list_bar,      u.list_third,  u.flag_fg_first,
                                 u.flag_fg_second,  u.flag_fg_third, u.header_label};
  EXPECT_EQ(mono, (std::vector<int>{0x70, 0x70, 0x0F, 0x70, 0x70, 0x0F, 0x0F, 0, 0, 0, 0x70}));
  start_scripted_screen("");
  EXPECT_EQ(screen_is_mono(), 0);
  EXPECT_EQ(ui_colors.list_text, 0x1B);  // a new screen starts from the colour column
}

}  // namespace
}  // namespace kelpo
