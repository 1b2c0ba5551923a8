/*
 * Drives the modal prompts, the status line and the busy indicator against a scripted screen. A
 * test loads a key script, calls a prompt that takes its keys from that script, and then checks
 * the returned key, the cells drawn and the state left behind. What is visible only while a prompt
 * waits is captured by a snap mark in the script and looked up afterwards with find_snapshot. The
 * screen, cursor, draw target and save stack are shared global state, so start_scripted_screen
 * comes before any drawing, and tests that redirect drawing or fill the stack undo it themselves.
 */
#include "tui/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// The cells of a row from `col` on, as UTF-8.
std::string cells(int row, int col, int n) {
  // The cut is made on the raw code page 437 row, where one byte is one cell, and only then
  // converted. In UTF-8 a frame character such as "┌" takes three bytes, so col and n would no
  // longer count cells.
  return cp437_to_utf8(screen_row_raw(row).substr(col, n));
}
std::string cells(const ScreenSnapshot& snap, int row, int col, int n) {
  return cp437_to_utf8(snap.cp437.at(row).substr(col, n));
}

// A screen full of a pattern, so that whatever a prompt leaves behind shows.
std::vector<std::string> patterned_screen(const std::string& keys, int rows = 25) {
  // The script must be loaded and the pattern drawn before the rows are read, because the returned
  // texts are the reference that expect_screen compares with later.
  start_scripted_screen(keys, rows);
  fill_screen(0x17, "ab");
  std::vector<std::string> text;
  for (int r = 0; r < rows; ++r) text.push_back(screen_row_text(r));
  return text;
}

// Pairs with patterned_screen: the texts come from the caller, but the attribute is fixed at the
// 0x17 used there.
void expect_screen(const std::vector<std::string>& rows) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    EXPECT_EQ(screen_row_text(r), rows[r]) << "row " << r;
    // ASSERT leaves this helper at the first wrong cell, which avoids up to 2000 failure messages;
    // the calling test still goes on.
    for (int c = 0; c < 80; ++c) ASSERT_EQ(screen_attr(r, c), 0x17) << r << "," << c;
  }
}

TEST(Prompts, MessageLines) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(message_lines("one"), Lines{"one"});
  // Empty pieces between semicolons are dropped, so they cannot be used as blank lines. A piece
  // holding one blank is kept, as the next case shows.
  EXPECT_EQ(message_lines(";;a;;b;"), (Lines{"a", "b"}));
  EXPECT_EQ(message_lines(" ;Press any key please "), (Lines{" ", "Press any key please "}));
  EXPECT_EQ(message_lines(""), Lines{});
  EXPECT_EQ(message_lines(nullptr), Lines{});
}

TEST(Prompts, MessageBoxGeometry) {
  struct Case {
    const char* message;
    int rows;
    int top, bottom, left, right;  // the frame
  };
  // The first text row is (last row - lines) / 2, with the frame one row outside the text. Five
  // lines on 25 rows give (24 - 5) / 2 = 9, hence top 8 and bottom 14; one line on 50 rows gives
  // (49 - 1) / 2 = 24, hence 23 and 25.
  const Case cases[] = {
      {"Hello", 25, 10, 12, 35, 45},  // m + 6 = 11 wide, centred on column 40
      {"a;bb;ccc;dddd;eeeee", 25, 8, 14, 35, 45},
      {"Inbox is empty", 50, 23, 25, 30, 50},
      {";Two;;lines;", 25, 10, 13, 35, 45},
  };
  for (const Case& c : cases) {
    start_scripted_screen("", c.rows);
    message_box(c.message, 0x4F);
    const std::vector<std::string> lines = message_lines(c.message);
    EXPECT_EQ(cells(c.top, c.left, 1), "┌") << c.message;
    EXPECT_EQ(cells(c.bottom, c.right, 1), "┘") << c.message;
    EXPECT_EQ(cells(c.top - 1, c.left, c.right - c.left + 1),
              std::string(c.right - c.left + 1, ' '))
        << c.message;
    EXPECT_EQ(screen_attr(c.top, c.left), 0x4F);
    EXPECT_EQ(screen_attr(c.bottom + 1, c.left + 1), 0x08) << "shadow " << c.message;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
      // Lines are centred one by one, not as a block: "a" starts at column 39 and "ccc" at 38.
      const int col = (80 - static_cast<int>(lines[i].size())) / 2;
      EXPECT_EQ(cells(c.top + 1 + i, col, lines[i].size()), lines[i]);
      EXPECT_EQ(screen_attr(c.top + 1 + i, col), 0x4F);
    }
  }
}

TEST(Prompts, MessageBoxLongLineStaysOnItsRow) {
  start_scripted_screen("");
  std::string line;
  for (int i = 0; i < 100; ++i) line += static_cast<char>('A' + i % 26);
  message_box((line + ";short").c_str(), 0x4F);
  const int e = (24 - 2) / 2;
  EXPECT_EQ(screen_row_text(e), line.substr(10, 80));  // (80 - 100) / 2 = -10: cut at both ends
  EXPECT_EQ(cells(e + 1, 37, 5), "short");
  // The long line is all capitals and the other one all lower case, so any capital on this row
  // would be text that wrapped.
  EXPECT_EQ(screen_row_raw(e + 1).find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
}

TEST(Prompts, AllowedKeys) {
  struct Case {
    const char* name;
    const char* keys;
    // A lambda without captures converts to this pointer only if its return type is exactly int,
    // hence the int{...} around the key codes below.
    int (*ask)();
    int result;
  };
  // Keys outside the allowed set are read and ignored, and letters match in either case but come
  // back in upper case. A null, empty or blank set accepts any key. Ctrl-x yields key::kDown
  // because both have the translated code 24.
  const Case cases[] = {
      {"yes/no Enter", "<Esc>x<Del><Enter>", [] { return ask_yes_no("Sure", 0x4F); }, 1},
      {"yes/no y", "y", [] { return ask_yes_no("Sure", 0x4F); }, 1},
      {"yes/no Y", "Y", [] { return ask_yes_no("Sure", 0x4F); }, 1},
      {"yes/no n", "<F1>n", [] { return ask_yes_no("Sure", 0x4F); }, 0},
      {"yes/no N", "N", [] { return ask_yes_no("Sure", 0x4F); }, 0},
      {"choice y", "xy", [] { return int{ask_choice("Delete", "YNAQ", 0x4F)}; }, 'Y'},
      {"choice Esc", "<Enter><Esc>", [] { return int{ask_choice("Delete", "YNAQ", 0x4F)}; }, 27},
      {"choice q", "q", [] { return int{ask_choice("Delete", "YNAQ", 0x4F)}; }, 'Q'},
      {"any key", "<F3>", [] { return int{ask_choice("Hi", nullptr, 0x4F)}; }, key::kF3},
      {"any letter", "z", [] { return int{ask_choice("Hi", "", 0x4F)}; }, 'Z'},
      {"any Down", "<Ctrl-x>", [] { return int{ask_choice("Hi", "", 0x4F)}; }, key::kDown},
      {"ask_key Enter", "a<Enter>", [] { return int{ask_key(prompt_row(), "Go", "\r\x1b", 0x70)}; },
       13},
      {"ask_key blank", "<Alt-a>", [] { return int{ask_key(prompt_row(), "Go", "  ", 0x70)}; },
       key::kAltA},
  };
  for (const Case& c : cases) {
    start_scripted_screen(c.keys);
    EXPECT_EQ(c.ask(), c.result) << c.name;
    // Shows that the ignored keys were really consumed and that the prompt stopped at the
    // answering key.
    EXPECT_TRUE(script_exhausted()) << c.name;
  }
}

TEST(Prompts, DelActsAsEscWhereEscAnswers) {
  start_scripted_screen("<Del>");
  set_use_del_as_esc(true);
  EXPECT_EQ(ask_choice("Delete", "YN", 0x4F), 27);
  start_scripted_screen("<Del>y");
  set_use_del_as_esc(true);
  // Del is turned into Esc first and then ignored like Esc, so the y that follows gives the
  // answer.
  EXPECT_EQ(ask_yes_no("Sure", 0x4F), 1);  // Esc does not answer yes/no
}

TEST(Prompts, YesNoShowsTheQuestionAndCutsIt) {
  start_scripted_screen("<snap q><Enter>");
  EXPECT_EQ(ask_yes_no("Do you like to view Help first", 0x4F), 1);
  const ScreenSnapshot* q = find_snapshot("q");
  ASSERT_NE(q, nullptr);
  // Two lines: the question with " (y/n)" and the Enter hint.
  EXPECT_TRUE(q->contains("Do you like to view Help first (y/n)"));
  EXPECT_TRUE(q->contains("Press [Enter] for yes"));
  // The question and the hint make two lines, so the first is on row (24 - 2) / 2 = 11.
  EXPECT_TRUE(q->row(11).find("Do you like") != std::string::npos);
  EXPECT_EQ(q->attr(11, 40), 0x4F);

  start_scripted_screen("<snap q>n");
  const std::string long_question(130, 'Q');
  EXPECT_EQ(ask_yes_no(long_question.c_str(), 0x4F), 0);
  EXPECT_FALSE(find_snapshot("q")->contains("(y/n)"));  // cut to 119 characters
}

TEST(Prompts, PromptPutsBackScreenCursorAndTarget) {
  const std::vector<std::string> before = patterned_screen("<snap shown>y");
  set_cursor(3, 4);
  show_cursor(1);
  // With an off-screen target set, the prompt has to switch drawing to the screen for its own
  // duration and then put the caller's target back.
  std::vector<Cell> buffer(25 * 80, Cell{'o', 0x1E});
  set_draw_target(buffer.data());
  EXPECT_EQ(ask_choice("Really;quit now", "YN", 0x4F), 'Y');
  EXPECT_EQ(draw_target(), buffer.data());
  for (const Cell& cell : buffer) ASSERT_EQ(cell.ch, 'o');  // the prompt went to the screen
  // The target is a bare pointer into the local vector, so it must be cleared before the vector is
  // destroyed.
  set_draw_target(nullptr);
  const ScreenSnapshot* shown = find_snapshot("shown");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->contains("Really"));
  EXPECT_FALSE(shown->cursor.visible);
  expect_screen(before);
  int row = 0, col = 0;
  get_cursor(&row, &col);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(col, 4);
  // show_cursor returns the previous state, so this call doubles as the query for it.
  EXPECT_EQ(show_cursor(1), 1);  // it was on again
  EXPECT_EQ(save_depth(), 0);

  // A hidden cursor stays hidden.
  start_scripted_screen("a");
  show_cursor(0);
  ask_choice("Any", nullptr, 0x4F);
  EXPECT_EQ(show_cursor(0), 0);
}

TEST(Prompts, PromptWorksWithAFullSaveStack) {
  patterned_screen("<snap shown>n");
  int depth = 0;
  while (save_region(0, 0, 0, 0) != 0) ++depth;
  // The stack is full here, so the prompt cannot save what it covers and must not restore either.
  // If it popped one of the 24 entries made above, only 23 restores would succeed and depth would
  // end at 1.
  EXPECT_EQ(ask_yes_no("Still here", 0x4F), 0);
  EXPECT_TRUE(find_snapshot("shown")->contains("Still here"));
  while (restore_region()) --depth;
  EXPECT_EQ(depth, 0);
}

TEST(Prompts, AskLineEditsTheBuffer) {
  struct Case {
    const char* keys;
    const char* initial;
    const char* picture;
    KeyCode result;
    const char* value;
  };
  // The first typed character replaces the initial text unless a movement key came before it: x
  // turns "old" into "X", while End and then x gives "oldX". Tab and Down end the edit as well as
  // Enter and Esc, and the result tells which key it was.
  const Case cases[] = {
      {"abc<Enter>", "", nullptr, 13, "ABC"},  // the default picture upper-cases
      {"abc<Tab>", "", "@X", 13, "abc"},
      {"<End>x<Down>", "old", nullptr, 24, "oldX"},
      {"x<Esc>", "old", nullptr, 27, "X"},  // the field keeps what was typed
      {"<Enter>", "keep", nullptr, 13, "keep"},
      {"abcdefghijkl<Enter>", "", nullptr, 13, "ABCDEFGHIJ"},  // as wide as asked
  };
  for (const Case& c : cases) {
    start_scripted_screen(c.keys);
    // Ten characters, the width passed below, plus the terminator.
    char buffer[11] = {};
    std::strcpy(buffer, c.initial);
    EXPECT_EQ(ask_line(prompt_row(), "Name: ", buffer, 10, c.picture), c.result) << c.keys;
    EXPECT_STREQ(buffer, c.value) << c.keys;
  }
}

TEST(Prompts, AskLineBoxHelpAndRestore) {
  const std::vector<std::string> before = patterned_screen("<snap box><F1>x<F9><Enter>");
  std::vector<KeyCode> help_keys;
  char buffer[11] = "";
  set_cursor(2, 7);
  show_cursor(0);
  const int row = prompt_row();
  EXPECT_EQ(
      ask_line(row, "Name: ", buffer, 10, nullptr, [&](KeyCode k) { help_keys.push_back(k); }), 13);
  // Function keys go to the callback while the edit continues; they neither end it nor reach the
  // field, which holds just the x typed between them.
  EXPECT_EQ(help_keys, (std::vector<KeyCode>{key::kF1, key::kF9}));
  EXPECT_STREQ(buffer, "X");
  const ScreenSnapshot* box = find_snapshot("box");
  ASSERT_NE(box, nullptr);
  // w = 6 + 10, c = (79 - 16) / 2 = 31: frame from column 30 to 50, label at 32, field at 38.
  EXPECT_EQ(cells(*box, row - 1, 30, 1), "┌");
  EXPECT_EQ(cells(*box, row + 1, 50, 1), "┘");
  EXPECT_EQ(box->attr(row - 1, 30), 0x3E);
  EXPECT_EQ(cells(*box, row, 32, 6), "Name: ");
  EXPECT_EQ(box->attr(row, 32), 0x38);
  EXPECT_EQ(box->cursor.row, row);
  EXPECT_EQ(box->cursor.col, 38);
  EXPECT_TRUE(box->cursor.visible);
  expect_screen(before);
  // The cursor was hidden before the call and visible during the edit, so its visibility has to be
  // restored along with its position.
  EXPECT_EQ(show_cursor(0), 0);
  int r = 0, c = 0;
  get_cursor(&r, &c);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(c, 7);

  start_scripted_screen("");
  // The script is empty, so an attempt to read a key would throw ScriptEnded; 27 therefore has to
  // come back without any input.
  EXPECT_EQ(ask_line(row, "x", nullptr, 10), 27);  // no buffer: nothing to edit
  EXPECT_EQ(ask_line(row, "x", buffer, 0), 27);
}

TEST(Prompts, StatusLineMarkup) {
  start_scripted_screen("");
  // The row is filled first so that the padding shows: the text takes 21 cells and the other 59
  // must be blanked.
  put_repeated(24, 0, "x", 80, 0x07);
  status_line(" ~F1~ - Help, ^L - Reply", 0x30);
  EXPECT_EQ(screen_row_text(24), " F1 - Help, L - Reply" + std::string(59, ' '));
  EXPECT_EQ(screen_attr(24, 0), 0x30);
  // Highlighted cells keep the background of 0x30 and take foreground 4. The marks occupy no
  // cells, which puts the L at column 12.
  EXPECT_EQ(screen_attr(24, 1), 0x34);
  EXPECT_EQ(screen_attr(24, 2), 0x34);
  EXPECT_EQ(screen_attr(24, 12), 0x34);
  EXPECT_EQ(screen_attr(24, 13), 0x30);
  EXPECT_EQ(screen_attr(24, 79), 0x30);
  start_scripted_screen("", 25, true);
  status_line(" ~F1~", 0x70);
  EXPECT_EQ(screen_attr(24, 1), 0x70);  // black on grey on a monochrome display
}

TEST(Prompts, BusyIndicatorTurnsBetweenTheBrackets) {
  struct Case {
    const char* message;
    int rows;
  };
  const Case cases[] = {
      {"Scanning messages, please wait [ ]", 25},
      {"Sorting messages, Please wait [ ]", 25},  // odd length
      {"Sorting messages, Please wait [ ]", 50},
      {"Packing;replies [ ]", 30},
  };
  for (const Case& c : cases) {
    start_scripted_screen("", c.rows);
    message_box(c.message, 0x4F);
    // The indicator finds its cell by laying out the message again, so it needs the same text and
    // screen height as the box. For "Packing;replies [ ]" on 30 rows the second line is on row 14
    // and starts at column 34, and the blank between the brackets is at column 43.
    BusyIndicator busy = busy_create(c.message, 0x4F);
    std::string seen;
    for (int i = 0; i < 5; ++i) {
      busy_step(busy);
      // Reading one cell to either side catches a column that is off by one, which the odd and
      // even lengths could cause. Five steps show the cycle of four starting over.
      seen += cells(busy.row, busy.col - 1, 3);
    }
    EXPECT_EQ(seen, "[/][-][\\][|][/]") << c.message << " " << c.rows;
    EXPECT_EQ(screen_attr(busy.row, busy.col), 0x4F);
  }
  // Without brackets the position falls back to the prompt row and the start of the centred text,
  // here column 34.
  const BusyIndicator plain = busy_create("Please wait", 0x70);
  EXPECT_EQ(plain.row, prompt_row());
  EXPECT_EQ(plain.col, (79 - 11) / 2);
}

}  // namespace
}  // namespace kelpo
