#include "tui/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "tui/markup.h"
#include "tui/menu_bar.h"
#include "tui/prompts.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_key_hook({});
    set_menu_request(kMenuRequestNone);
  }
  void TearDown() override { install_key_hook({}); }
};

// The cells of a row from `col` on, as UTF-8.
std::string cells(int row, int col, int n) {
  return cp437_to_utf8(screen_row_raw(row).substr(col, n));
}

// A pull-down of three items under column 3 with a separator before the last, as the program
// builds them.
void make_pulldown(Menu& m, int col = 3) {
  menu_create(m, {{2, col, 0, " One "}, {3, col, 0, " Two "}, {5, col, 0, " Three "}});
  menu_set_orientation(m, 0, 1);
  const int seps[] = {2, 0};
  menu_make_popup(m, 127, seps);
}

void make_bar(Menu& m, int items = 3) {
  std::vector<MenuItem> list;
  static const char* const kTexts[] = {" Files ", " Edit ", " Help ", " Exit "};
  for (int i = 0; i < items; ++i) list.push_back({0, 2 + 10 * i, 8, kTexts[i]});
  menu_create(m, list);
  menu_set_orientation(m, 1, 0);
}

// Which of the first `n` cells of a row are drawn in `attr`, as a string of '1' and '0'.
std::string cells_in(int row, int col, int n, Attribute attr) {
  std::string s;
  for (int c = col; c < col + n; ++c) s += screen_attr(row, c) == attr ? '1' : '0';
  return s;
}

TEST_F(MenuTest, MarkupHighlightsRunsAndCaretLetters) {
  struct Case {
    const char* text;
    int width;
    std::string shown;  // the first cells of the row
    std::string hot;    // '1' where the cell is highlighted
  };
  const Case cases[] = {
      {" ~F1~ - Help, ", 12, " F1 - Help, ", "011000000000"},
      {"^L - Reply", 10, "L - Reply ", "1000000000"},
      {"ab", 5, "ab   ", "00000"},
      {"abcdef", 3, "abc...", "000000"},             // plain text stops at the width
      {"x~abcdef~", 3, "xabcdef...", "0111111000"},  // a run does not
      {"a~bc", 4, "abc ", "0110"},                   // an open run ends with the text
      {"ab^", 3, "ab ", "000"},
      {"^~x", 3, "~x ", "100"},
  };
  for (const Case& c : cases) {
    start_scripted_screen("");
    put_repeated(0, 0, ".", 80, 0x07);
    draw_markup(0, 0, c.text, c.width, 0x30, 0x0C);
    EXPECT_EQ(screen_row_text(0).substr(0, c.shown.size()), c.shown) << c.text;
    EXPECT_EQ(cells_in(0, 0, static_cast<int>(c.hot.size()), 0x3C), c.hot) << c.text;
  }
  const std::vector<std::pair<const char*, int>> lengths = {
      {" ~F1~ - Help, ", 12}, {"^L - Reply", 9}, {"ab^", 2}, {"^~x", 2}, {"", 0}};
  for (const auto& [text, len] : lengths) EXPECT_EQ(markup_length(text), len) << text;
  start_scripted_screen("");
  draw_markup(0, 76, "abcdefgh", 8, 0x07, 0x04);  // cut at the row's end, no wrap
  EXPECT_EQ(screen_row_text(0).substr(76), "abcd");
  EXPECT_EQ(screen_row_text(1).substr(0, 4), "    ");
}

TEST_F(MenuTest, CreateKeepsTextsWidthsAndSize) {
  Menu m;
  const char* texts[] = {" Type (soup)xxx ", " Open Host", " Quit "};
  const uint8_t rows[] = {2, 4, 10}, cols[] = {3, 3, 3}, widths[] = {14, 14, 12};
  menu_create(m, 3, rows, cols, widths, texts);
  EXPECT_STREQ(m.signature, "FM01");
  EXPECT_EQ(m.count, 3);
  EXPECT_EQ(m.width[0], 16);  // the text is longer than the width given
  EXPECT_EQ(m.width[1], 14);
  EXPECT_EQ(m.width[2], 12);
  EXPECT_EQ(m.widest, 16);
  EXPECT_EQ(m.item_attr, 0x70);
  EXPECT_EQ(m.bar_attr, 0x20);
  EXPECT_EQ(m.hot_attr, 0x04);
  EXPECT_EQ(menu_size(3, texts), kMenuHeaderSize + 17 + 11 + 7);
  EXPECT_STREQ(menu_item_text(m, 1), " Open Host");
  EXPECT_EQ(menu_item_text(m, 3), nullptr);
  m.current = 2;
  EXPECT_STREQ(menu_item_text(m, -1), " Quit ");

  menu_set_item_text(m, 0, " Type (~SOUP~)");
  EXPECT_STREQ(menu_item_text(m, 0), " Type (~SOUP~)");
  menu_set_item_text(m, 0, " Type (~SOUP~) and more");  // width 16: 14 characters
  EXPECT_STREQ(menu_item_text(m, 0), " Type (~SOUP~)");
  // The slot holds no more than the first text, whatever the width: the next text survives.
  menu_set_item_text(m, 2, " Quit now ");
  EXPECT_STREQ(menu_item_text(m, 2), " Quit ");
  menu_set_item_text(m, -1, " Bye");
  EXPECT_STREQ(menu_item_text(m, 2), " Bye");
  menu_set_item_text(m, 5, "x");  // out of range: nothing
  EXPECT_STREQ(menu_item_text(m, 1), " Open Host");

  std::vector<MenuItem> many(25, MenuItem{1, 1, 1, "x"});
  menu_create(m, many);
  EXPECT_EQ(m.count, kMenuMaxItems);
}

TEST_F(MenuTest, PopupGeometry) {
  Menu m;
  make_pulldown(m, 12);
  EXPECT_EQ(menu_bounds(m), (MenuRect{1, 11, 6, 12 + 7}));
  EXPECT_EQ(m.separator_count, 1);
  EXPECT_EQ(m.separator_attr, 127);

  // Items that would reach column 80 are pushed left: the right frame lands on column 78.
  menu_create(m, {{2, 70, 12, " Offline Configuration "}, {3, 70, 12, " File Request "}});
  const int seps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  menu_make_popup(m, 0, seps);
  EXPECT_EQ(menu_bounds(m), (MenuRect{1, 76 - 23, 4, 78}));
  EXPECT_EQ(m.column[0], 54);
  EXPECT_EQ(m.column[1], 54);
  EXPECT_EQ(m.separator_count, kMenuMaxSeparators);
  EXPECT_EQ(m.separator_attr, 0x70);  // an attribute of 0 keeps it

  Menu bar;
  make_bar(bar);
  EXPECT_EQ(menu_bounds(bar), (MenuRect{0, 2, 0, 22 + 8 - 1}));
}

TEST_F(MenuTest, DrawPopupWithSeparatorsAndDoubleShadow) {
  start_scripted_screen("");
  fill_screen(0x17, "\xB0");
  Menu m;
  make_pulldown(m);
  menu_set_colors(m, 0x71, 0x70, 0x20);
  menu_draw(m);
  const MenuRect r = menu_bounds(m);  // rows 1-6, columns 2-10
  EXPECT_EQ(cells(r.top, 2, 9), "┌───────┐");
  EXPECT_EQ(cells(2, 2, 9), "│ One   │");
  EXPECT_EQ(cells(r.top + 1 + 2, 2, 9), "├───────┤");
  EXPECT_EQ(cells(5, 2, 9), "│ Three │");
  EXPECT_EQ(screen_attr(r.top + 3, 5), 0x71);
  EXPECT_EQ(screen_attr(2, 3), 0x70);
  EXPECT_EQ(cells(r.bottom, 2, 9), "└───────┘");
  // Under the shadow the background went through the mapping twice: 0x17 -> 0x08 -> 0x00.
  EXPECT_EQ(cells(r.bottom + 1, 3, 1), "░");
  EXPECT_EQ(screen_attr(r.bottom + 1, r.left + 1), 0x00);
  EXPECT_EQ(screen_attr(r.top + 1, r.right + 1), 0x00);
  EXPECT_EQ(screen_attr(r.top, r.right + 1), 0x17);
}

TEST_F(MenuTest, RunMovesWrapsAndEnds) {
  struct Case {
    int horizontal, cross;
    const char* keys;
    int current;
    KeyCode last;
  };
  const Case cases[] = {
      {0, 0, "<Up><Enter>", 2, 13},  // up from the first wraps to the last
      {0, 0, "<Down><Down><Down><Enter>", 0, 13},
      {0, 0, "<End><Esc>", 2, 27},
      {0, 0, "<End><Home><F10>", 0, menu_key::kF10},
      {0, 0, "<Left><Right>x<PgDn><Down><Enter>", 1, 13},  // not accepted: ignored
      {0, 1, "<Down><Left>", 1, menu_key::kLeft},
      {0, 1, "<Right>", 0, menu_key::kRight},
      {1, 0, "<Right><Right><Right><Enter>", 0, 13},  // right from the last wraps
      {1, 0, "<Left><Esc>", 2, 27},
      {1, 0, "<Down><Up><Home><End><Enter>", 0, 13},
      {1, 1, "<Right><Down>", 1, menu_key::kDown},
  };
  for (const Case& c : cases) {
    start_scripted_screen(c.keys);
    Menu m;
    menu_create(m, {{2, 3, 8, "a"}, {3, 3, 8, "b"}, {4, 3, 8, "c"}});
    menu_set_orientation(m, c.horizontal, c.cross);
    menu_run(m);
    EXPECT_EQ(menu_current(m), c.current) << c.keys;
    EXPECT_EQ(menu_last_key(m), c.last) << c.keys;
    EXPECT_TRUE(script_exhausted()) << c.keys;
  }
}

TEST_F(MenuTest, RunHighlightsTheCurrentItem) {
  start_scripted_screen("<Down><snap two><Esc><Down><Enter>");
  Menu m;
  make_pulldown(m);
  menu_set_colors(m, 0x70, 0x70, 0x20);
  m.current = 0;
  menu_draw(m);
  menu_run(m);  // Down, Esc
  const ScreenSnapshot* two = find_snapshot("two");
  ASSERT_NE(two, nullptr);
  // A pop-up's bar covers the whole inner width (widest), not only the item's own width.
  for (int c = 3; c < 3 + m.widest; ++c) EXPECT_EQ(two->attr(3, c), 0x20) << c;
  EXPECT_EQ(two->attr(2, 3), 0x70);
  EXPECT_EQ(two->attr(3, 4), 0x20);
  EXPECT_EQ(menu_last_key(m), 27);
  EXPECT_EQ(screen_attr(3, 4), 0x70);  // Esc takes the highlight away
  menu_run(m);                         // the menu starts again on its current item
  EXPECT_EQ(menu_current(m), 2);
  EXPECT_EQ(screen_attr(5, 4), 0x20);  // Enter leaves it
}

TEST_F(MenuTest, HotLettersOnMonochrome) {
  start_scripted_screen("", 25, true);
  Menu m;
  menu_create(m, {{2, 3, 10, " ~O~pen "}, {3, 3, 10, " ^Close "}});
  menu_draw(m);
  EXPECT_EQ(screen_attr(2, 4), 0xF0);
  EXPECT_EQ(screen_attr(3, 4), 0xF0);
  EXPECT_EQ(screen_attr(2, 5), 0x70);
  start_scripted_screen("");
  menu_draw(m);
  EXPECT_EQ(screen_attr(2, 4), 0x74);
}

TEST_F(MenuTest, ProgramColours) {
  struct Case {
    bool mono, no_packet_set;
    Attribute bar;
  };
  for (const Case& c : {Case{false, false, 0x20}, Case{true, false, 0x0F}, Case{false, true, 0x1B},
                        Case{true, true, 0x1B}}) {
    start_scripted_screen("", 25, c.mono);
    if (c.mono) use_mono_colors();
    Menu m;
    make_pulldown(m);
    menu_use_ui_colors(m, c.no_packet_set);
    EXPECT_EQ(m.bar_attr, c.bar);
    EXPECT_EQ(m.item_attr, 0x70);
    EXPECT_EQ(m.separator_attr, 0x70);
    EXPECT_EQ(m.hot_attr, 0x04);
  }
}

TEST_F(MenuTest, KeyHookSeesEveryKeyAndMayChangeIt) {
  start_scripted_screen("x<Down>q<Down>");
  std::vector<KeyCode> seen;
  const Menu* from = nullptr;
  install_key_hook([&](KeyCode* key, const Menu& menu) {
    seen.push_back(*key);
    from = &menu;
    if (*key == 'q') *key = 27;
  });
  Menu m;
  make_pulldown(m);
  menu_run(m);
  EXPECT_EQ(seen, (std::vector<KeyCode>{'x', menu_key::kDown, 'q'}));
  EXPECT_EQ(from, &m);
  EXPECT_EQ(menu_last_key(m), 27);
  EXPECT_EQ(menu_current(m), 1);
  EXPECT_FALSE(script_exhausted());
}

TEST_F(MenuTest, EmptyMenuEndsAtOnce) {
  start_scripted_screen("");
  Menu m;
  menu_create(m, {});
  menu_run(m);
  EXPECT_EQ(menu_last_key(m), 27);
  menu_select(m, 0);
  EXPECT_EQ(menu_item_text(m, 0), nullptr);
}

// A bar with three pull-downs; each handler records its place.
struct BarFixture {
  Menu bar;
  Menu pulls[3];
  MenuBarSet set;
  std::vector<std::string> calls;

  explicit BarFixture(bool packet_set) {
    make_bar(bar);
    for (int i = 0; i < 3; ++i) {
      make_pulldown(pulls[i], 3 + 10 * i);
      set.pulldowns.push_back(&pulls[i]);
      set.handlers.emplace_back();
      for (int j = 0; j < 3; ++j)
        set.handlers.back().push_back(
            [this, i, j] { calls.push_back(std::to_string(i) + std::to_string(j)); });
    }
    set.bar = &bar;
    set.f10_ends = packet_set;
    set.help_context = packet_set ? "menu" : "main";
  }
};

TEST_F(MenuTest, BarLoopRunsHandlersAndPullDowns) {
  struct Case {
    bool packet_set;
    const char* keys;
    std::vector<std::string> calls;
    KeyCode result;
  };
  const Case cases[] = {
      // the first pull-down is open at once; after a handler it opens again on the same item
      {false, "<Down><Enter><Enter><Esc><Esc>", {"01", "01"}, 27},
      // Left from the first pull-down wraps to the last one; Right from the last to the first
      {false, "<Left><Enter><Right><Enter><Esc><Esc>", {"20", "00"}, 27},
      // each pull-down keeps its current item
      {false, "<Down><Down><Right><Left><Enter><Esc><Esc>", {"02"}, 27},
      // Esc goes back to the bar, which moves with Left and Right and opens with Enter
      {false, "<Esc><Right><Enter><Down><Enter><Esc><Esc>", {"11"}, 27},
      // F10: back to the bar in the main set, ignored on its bar; the end in the packet set
      {false, "<F10><F10><Right><Enter><Enter><Esc><Esc>", {"10"}, 27},
      {true, "<Down><F10>", {}, menu_key::kF10},
      {true, "<Esc><F10>", {}, menu_key::kF10},
  };
  for (const Case& c : cases) {
    start_scripted_screen(c.keys);
    BarFixture f(c.packet_set);
    EXPECT_EQ(run_menu_bar(f.set), c.result) << c.keys;
    EXPECT_EQ(f.calls, c.calls) << c.keys;
    EXPECT_TRUE(script_exhausted()) << c.keys;
  }
}

TEST_F(MenuTest, BarLoopRestoresTheScreenAndCallsBack) {
  start_scripted_screen("<snap open><Esc><snap bar><Esc>");
  fill_screen(0x17, "\xB0");
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(screen_row_text(r));
  BarFixture f(false);
  std::vector<int> opened;
  int statuses = 0;
  f.set.before_pulldown = [&](int item) { opened.push_back(item); };
  f.set.show_status = [&] {
    status_line(" ~F1~ - Help", 0x30);
    ++statuses;
  };
  EXPECT_EQ(run_menu_bar(f.set), 27);
  const ScreenSnapshot* open = find_snapshot("open");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->contains("│ One   │"));
  EXPECT_EQ(open->attr(0, 3), 0x20);  // the bar item stays lit while its pull-down is open
  const ScreenSnapshot* bar = find_snapshot("bar");
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->contains("One"));
  EXPECT_EQ(opened, std::vector<int>{0});
  EXPECT_EQ(statuses, 1);
  EXPECT_EQ(save_depth(), 0);
  EXPECT_EQ(screen_row_text(24).substr(0, 10), " F1 - Help");  // the status line stays
  for (int r = 1; r < 24; ++r) {
    EXPECT_EQ(bar->row(r), before[r]) << r;
    EXPECT_EQ(screen_row_text(r), before[r]) << r;
  }
}

TEST_F(MenuTest, HandlerRequestsEndTheLoop) {
  struct Case {
    bool packet_set;
    int request;
    const char* keys;
    KeyCode result;
    int calls;
  };
  const Case cases[] = {
      {false, kMenuEndAsEsc, "<Enter>", 27, 1},
      {true, kMenuEndAsEsc, "<Enter>", 27, 1},
      {true, kMenuEndAsF10, "<Enter>", menu_key::kF10, 1},
      {false, kMenuEndAsF10, "<Enter><Enter><Esc><Esc>", 27, 2},  // no such end in the main set
  };
  for (const Case& c : cases) {
    start_scripted_screen(c.keys);
    BarFixture f(c.packet_set);
    int calls = 0;
    f.set.handlers[0][0] = [&] {
      ++calls;
      set_menu_request(c.request);
    };
    EXPECT_EQ(run_menu_bar(f.set), c.result) << c.keys;
    EXPECT_EQ(calls, c.calls) << c.keys;
    EXPECT_TRUE(script_exhausted()) << c.keys;
  }
}

TEST_F(MenuTest, NestedLoopsShareTheRequestAndKnowTheActiveSet) {
  // The main set opens a host visit that runs the packet set; Quit there ends both loops.
  start_scripted_screen("<Down><Enter><Right><Enter>");
  BarFixture outer(false);
  BarFixture inner(true);
  std::vector<std::string> contexts;
  install_key_hook([&](KeyCode*, const Menu&) {
    contexts.push_back(active_menu_bar() ? active_menu_bar()->help_context : "none");
  });
  inner.set.handlers[1][0] = [&] { set_menu_request(kMenuEndAsEsc); };
  outer.set.handlers[0][1] = [&] { EXPECT_EQ(run_menu_bar(inner.set), 27); };
  int redraws = 0;
  outer.set.redraw = [&] { ++redraws; };
  EXPECT_EQ(run_menu_bar(outer.set), 27);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(contexts, (std::vector<std::string>{"main", "main", "menu", "menu"}));
  EXPECT_EQ(active_menu_bar(), nullptr);
  EXPECT_TRUE(script_exhausted());
}

TEST_F(MenuTest, FirstItemTakenAtOnce) {
  start_scripted_screen("<Esc><Esc>");
  BarFixture f(false);
  f.pulls[0].current = 1;
  f.set.take_first_at_once = true;
  int redraws = 0;
  f.set.redraw = [&] { ++redraws; };
  EXPECT_EQ(run_menu_bar(f.set), 27);
  EXPECT_EQ(f.calls, std::vector<std::string>{"01"});
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(f.set.take_first_at_once);  // once only
}

}  // namespace
}  // namespace kelpo
