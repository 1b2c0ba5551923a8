#include "tui/browse_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "tui/row_list_window.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

constexpr int kTop = 5, kLeft = 10, kBottom = 9, kRight = 29;  // five rows of 20 columns
constexpr Attribute kText = 0x1B, kBar = 0x70, kThird = 0x0C;

std::string name_of(int i) {
  std::string n = std::to_string(i);
  return "rec" + std::string(n.size() < 2 ? 2 - n.size() : 0, '0') + n;
}

// A concrete list as the program writes them: rows, a title, a few keys of its own.
class NameList : public RowListWindow {
 public:
  explicit NameList(int n) {
    for (int i = 0; i < n; ++i) names.push_back(name_of(i));
    init(kTop, kLeft, kBottom, kRight, kText, kBar, kThird);
    set_margins(3, 1, 1, 1);
    set_list_size(n, 0);
  }
  void draw_row(int row, Attribute attr, int is_current) override {
    std::string text = has_current() ? names[current()] : "";
    if (is_current) text += " <";
    draw_row_text(row, text.c_str(), attr);
  }
  void draw_title() override { put_text(outer_top(), outer_left() + 1, "Names", kText); }
  void draw_border(int top, int left, int bottom, int right) override {
    border = {top, left, bottom, right};
  }
  KeyHandling handle_key(KeyCode key) override {
    switch (key) {
      case 'd':  // delete the current record
        if (!has_current()) return KeyHandling::kHandled;
        names.erase(names.begin() + current());
        set_list_size(static_cast<int>(names.size()), current());
        refresh(1);
        return KeyHandling::kHandled;
      case 'm':
        draw_cell(2);
        return KeyHandling::kHandled;
      case 'q':
        set_result_key(key::kEsc);
        return KeyHandling::kEndsRun;
      case 'j':  // another name for Down
        set_result_key(key::kDown);
        return KeyHandling::kIgnored;
      default:
        return KeyHandling::kIgnored;
    }
  }

  std::vector<std::string> names;
  std::vector<int> border;
};

struct View {
  std::vector<std::string> rows;  // the inner rectangle, trailing blanks cut
  int bar = -1;                   // row of the bar, counted from the top row
  int bars = 0;                   // rows drawn in the bar colour
};

View view() {
  View v;
  for (int r = kTop; r <= kBottom; ++r) {
    std::string text = screen_row_text(r).substr(kLeft, kRight - kLeft + 1);
    text.erase(text.find_last_not_of(' ') + 1);
    v.rows.push_back(text);
    if (screen_attr(r, kLeft) == kBar) {
      v.bar = r - kTop;
      ++v.bars;
    }
  }
  return v;
}

// What the window shows: the first record on the top row, or "" for a blank row.
std::string top_name(const View& v) {
  return v.rows[0].substr(0, 5);
}

TEST(ListWindow, KeysMoveTheBarAndWrap) {
  struct Case {
    int count;
    const char* keys;
    int current;
    const char* top;  // record on the top row
    int bar;          // screen row of the bar below the top
  } cases[] = {
      {10, "", 0, "rec00", 0},
      {10, "<Down>", 1, "rec00", 1},
      {10, "<Ctrl-x><Down>", 2, "rec00", 2},                  // Ctrl+X is Down
      {10, "<Down><Down><Down><Down><Down>", 5, "rec01", 4},  // scrolls at the bottom
      {10, "<End>", 9, "rec05", 4},
      {10, "<End><Down>", 0, "rec00", 0},  // wraps to the first record
      {10, "<Up>", 9, "rec05", 4},         // wraps to the last, which ends on the bottom row
      {10, "<End><Up><Up>", 7, "rec05", 2},
      {10, "<End><Home>", 0, "rec00", 0},
      {10, "<PgDn>", 4, "rec04", 0},  // the old bottom record on the top row
      {10, "<Space>", 4, "rec04", 0},
      {10, "<Ctrl-c>", 4, "rec04", 0},
      {10, "<Down><Down><PgDn>", 6, "rec04", 2},
      {10, "<PgDn><PgDn>", 9, "rec08", 1},  // the records end: bar on the last
      {10, "<End><PgDn>", 9, "rec09", 0},
      {10, "<End><PgUp>", 5, "rec01", 4},  // the old top record on the bottom row
      {10, "<PgDn><Down><PgUp>", 1, "rec00", 1},
      {10, "<Down><Down><PgUp>", 0, "rec00", 0},  // near the start: first record, top row
      {10, "j<Down>q", 2, "rec00", 2},
      {10, "x<F5><Left><Right>", 0, "rec00", 0},  // other keys are ignored
      {3, "<PgDn>", 2, "rec00", 2},               // fewer records than rows: no scrolling
      {3, "<End><PgUp>", 0, "rec00", 0},
      {3, "<Up>", 2, "rec00", 2},
      {3, "<End><Down>", 0, "rec00", 0},
      {1, "<Down><Up><PgDn><PgUp><End><Home><Space>", 0, "rec00", 0},
      {5, "<End><Down><Up><Up>", 3, "rec00", 3},
  };
  for (const Case& c : cases) {
    start_scripted_screen(std::string(c.keys) + "<Esc>");
    NameList list(c.count);
    EXPECT_EQ(list.run(), key::kEsc) << c.keys;
    View v = view();
    EXPECT_EQ(list.current(), c.current) << c.count << " " << c.keys;
    EXPECT_EQ(top_name(v), c.top) << c.count << " " << c.keys;
    EXPECT_EQ(v.bar, c.bar) << c.count << " " << c.keys;
    EXPECT_EQ(v.bars, 1) << c.count << " " << c.keys;
    EXPECT_EQ(list.bar_row(), kTop + c.bar) << c.keys;
    // The bar shows the current record, and the rows run on from the top record.
    EXPECT_EQ(v.rows[c.bar], name_of(c.current) + " <") << c.count << " " << c.keys;
    int first = std::stoi(std::string(c.top).substr(3));
    for (int r = 0; r < 5; ++r) {
      std::string want = first + r < c.count ? name_of(first + r) : "";
      EXPECT_EQ(v.rows[r].substr(0, 5), want) << c.count << " " << c.keys << " row " << r;
    }
  }
}

TEST(ListWindow, EmptyListMovesNothing) {
  start_scripted_screen("<Down><Up><PgDn><PgUp><Home><End><Space>d<Enter>");
  NameList list(0);
  EXPECT_EQ(list.current(), -1);
  EXPECT_EQ(list.run(), key::kEnter);
  EXPECT_EQ(list.current(), -1);
  EXPECT_FALSE(list.has_current());
  View v = view();
  EXPECT_EQ(v.rows[0], " <");  // the bar row, with no record in it
  for (int r = 1; r < 5; ++r) EXPECT_EQ(v.rows[r], "");
  EXPECT_EQ(list.to_top(), 1);
  EXPECT_EQ(list.current(), -1);
  EXPECT_EQ(list.skip(3), 0);
  EXPECT_EQ(list.skip(-3), 0);
}

TEST(ListWindow, SkipMovesAsFarAsTheRecordsGo) {
  NameList list(10);
  struct Case {
    int from, n, moved, to;
  } cases[] = {{0, 3, 3, 3},  {8, 5, 1, 9}, {9, 1, 0, 9},  {2, -5, -2, 0},
               {0, -1, 0, 0}, {4, 0, 0, 4}, {5, -3, -3, 2}};
  for (const Case& c : cases) {
    list.set_list_size(10, c.from);
    EXPECT_EQ(list.skip(c.n), c.moved) << c.from << " " << c.n;
    EXPECT_EQ(list.current(), c.to) << c.from << " " << c.n;
  }
  list.set_list_size(10, 42);  // kept inside the list
  EXPECT_EQ(list.current(), 9);
  list.set_list_size(10, -4);
  EXPECT_EQ(list.current(), 0);
}

TEST(ListWindow, LongListsAreNotCappedAt16Bits) {
  start_scripted_screen("<End><snap end><Down><Esc>");
  NameList list(70000);
  list.run();
  const ScreenSnapshot* end = find_snapshot("end");
  ASSERT_TRUE(end);
  EXPECT_EQ(end->row(kBottom).substr(kLeft, 10), "rec69999 <");
  EXPECT_EQ(list.current(), 0);
}

TEST(ListWindow, HandledKeysAndTheResultKey) {
  start_scripted_screen("<Down>q");
  NameList list(10);
  EXPECT_EQ(list.run(), key::kEsc);  // set by handle_key before it ended the loop
  EXPECT_EQ(list.result_key(), key::kEsc);

  // A run again starts where the last one left off and redraws everything.
  append_script("<Down><Enter>");
  fill_screen(0x07, "x");
  EXPECT_EQ(list.run(), key::kEnter);
  EXPECT_EQ(list.current(), 2);
  View v = view();
  EXPECT_EQ(v.bar, 2);
  EXPECT_EQ(v.rows[0], "rec00");
}

TEST(ListWindow, DeletingRecordsLeavesNoStaleRows) {
  start_scripted_screen("<End>d<snap one>d<snap two>d<snap none><Esc>");
  NameList list(3);
  list.run();
  struct Expect {
    const char* snap;
    std::vector<std::string> rows;
  } expects[] = {{"one", {"rec00", "rec01 <", "", "", ""}},
                 {"two", {"rec00 <", "", "", "", ""}},
                 {"none", {" <", "", "", "", ""}}};
  for (const Expect& e : expects) {
    const ScreenSnapshot* s = find_snapshot(e.snap);
    ASSERT_TRUE(s) << e.snap;
    for (int r = 0; r < 5; ++r) {
      std::string text = s->row(kTop + r).substr(kLeft, 20);
      text.erase(text.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, e.rows[r]) << e.snap << " row " << r;
    }
  }
  EXPECT_TRUE(list.names.empty());
}

TEST(ListWindow, WindowMarginsTitleAndColours) {
  start_scripted_screen("<snap drawn>m<snap third><Esc>");
  fill_screen(0x07, "x");
  NameList list(2);
  EXPECT_EQ(list.outer_top(), kTop - 3);
  EXPECT_EQ(list.outer_left(), kLeft - 1);
  EXPECT_EQ(list.outer_bottom(), kBottom + 1);
  EXPECT_EQ(list.outer_right(), kRight + 1);
  EXPECT_EQ(list.window_width(), 20);
  list.run();
  EXPECT_EQ(list.border, (std::vector<int>{kTop - 3, kLeft - 1, kBottom + 1, kRight + 1}));
  const ScreenSnapshot* s = find_snapshot("drawn");
  ASSERT_TRUE(s);
  // The outer rectangle is blanked in the list colour; nothing outside it is touched.
  EXPECT_EQ(s->row(kTop - 3).substr(kLeft - 2, 24), "x Names                x");
  EXPECT_EQ(s->row(kBottom + 1).substr(kLeft - 2, 24), "x" + std::string(22, ' ') + "x");
  EXPECT_EQ(s->row(kBottom + 2).substr(kLeft - 1, 22), std::string(22, 'x'));
  EXPECT_EQ(s->attr(kBottom + 1, kRight + 1), kText);
  EXPECT_EQ(s->attr(kTop, kLeft), kBar);
  EXPECT_EQ(s->attr(kTop, kRight), kBar);
  EXPECT_EQ(s->attr(kTop + 1, kLeft), kText);
  ASSERT_TRUE(find_snapshot("third"));
  EXPECT_EQ(find_snapshot("third")->attr(kTop, kLeft), kThird);
  EXPECT_EQ(find_snapshot("third")->row(kTop).substr(kLeft, 6), "rec00 ");  // not the bar

  // Colours of 0 or less keep the default; the usual list takes the built-in list colours.
  NameList plain(1);
  plain.init(kTop, kLeft, kBottom, kRight, 0, -1, 0x4F);
  EXPECT_EQ(plain.normal_attr(), 0x07);
  EXPECT_EQ(plain.bar_attr(), 0x07);
  EXPECT_EQ(plain.third_attr(), 0x4F);
  plain.init_as_list(kTop, kLeft, kBottom, kRight);
  EXPECT_EQ(plain.normal_attr(), ui_colors.list_text);
  EXPECT_EQ(plain.bar_attr(), ui_colors.list_bar);
  EXPECT_EQ(plain.third_attr(), ui_colors.list_third);
  EXPECT_EQ(plain.outer_top(), kTop - 3);
  EXPECT_EQ(plain.outer_right(), kRight + 1);

  int tag = 7;
  plain.set_cargo(&tag);
  EXPECT_EQ(plain.cargo(), &tag);
}

TEST(BrowseWindow, ViewerStyleScrolling) {
  start_scripted_screen("");
  NameList list(10);
  list.draw_window();
  list.refresh(1);
  auto rows = [] {
    View v = view();
    std::string out;
    for (int r = 0; r < 5; ++r) out += (r ? "|" : "") + v.rows[r];
    return out;
  };
  EXPECT_EQ(list.scroll_up(), 0);  // nothing before the first record
  EXPECT_EQ(list.scroll_down(), 1);
  EXPECT_EQ(rows(), "rec01 <|rec02|rec03|rec04|rec05");
  EXPECT_EQ(view().bars, 1);
  list.line_down();
  list.line_down();  // bar on the third row: rec03
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.scroll_down(), 1);
  EXPECT_EQ(rows(), "rec07|rec08|rec09 <||");
  EXPECT_EQ(list.scroll_down(), 0);  // no next record: the bar moves up with its record
  EXPECT_EQ(rows(), "rec08|rec09 <|||");
  EXPECT_EQ(list.current(), 9);
  EXPECT_EQ(list.scroll_up(), 1);  // the bar goes to the top row, one record back
  EXPECT_EQ(rows(), "rec07 <|rec08|rec09||");
  EXPECT_EQ(list.current(), 7);
  EXPECT_EQ(view().bars, 1);
  list.go_first(0);
  list.line_down();
  EXPECT_EQ(list.scroll_up(), 1);  // the first record is already on top: only the bar moves
  EXPECT_EQ(rows(), "rec00 <|rec01|rec02|rec03|rec04");
}

// Fixed-width columns over a record number, to lay out and pan.
class GridWindow : public ListWindow {
 public:
  class GridCell : public BrowseColumn {
   public:
    GridCell(GridWindow* w, char tag) : BrowseColumn(8), w_(w), tag_(tag) {}
    void draw(int row, int x, Attribute attr) override {
      std::string text = std::string(1, tag_) + std::to_string(w_->current());
      put_field(row, x, text.c_str(), attr, width());
    }

   private:
    GridWindow* w_;
    char tag_;
  };
  explicit GridWindow(int columns) {
    for (int c = 0; c < columns; ++c) add_column(std::make_unique<GridCell>(this, 'a' + c));
  }
};

TEST(BrowseWindow, ColumnsAreLaidOutCentredAndPan) {
  start_scripted_screen("");
  GridWindow grid(3);
  grid.set_separator("|");
  grid.init(kTop, kLeft, kTop + 1, kRight, kText, kBar, kThird);
  grid.set_list_size(2, 0);
  EXPECT_EQ(grid.first_visible(), 0);
  EXPECT_EQ(grid.last_visible(), 1);  // 8 + 1 + 8 fit in 20, a third does not
  EXPECT_EQ(grid.first_x(), kLeft + 1);
  grid.draw_window();
  grid.refresh(1);
  EXPECT_EQ(screen_row_text(kTop).substr(kLeft, 20), " a0      |b0        ");
  EXPECT_EQ(screen_row_text(kTop + 1).substr(kLeft, 20), " a1      |b1        ");
  EXPECT_EQ(screen_attr(kTop, kLeft + 1), kBar);
  EXPECT_EQ(screen_attr(kTop, kLeft + 10), kText);

  EXPECT_EQ(grid.column_right(), 1);  // inside the visible range
  EXPECT_EQ(grid.bar_x(), kLeft + 10);
  EXPECT_EQ(screen_attr(kTop, kLeft + 1), kText);
  EXPECT_EQ(screen_attr(kTop, kLeft + 10), kBar);
  EXPECT_EQ(grid.column_right(), 1);  // pans
  EXPECT_EQ(grid.first_visible(), 1);
  EXPECT_EQ(grid.current_column(), 2);
  EXPECT_EQ(screen_row_text(kTop).substr(kLeft, 20), " b0      |c0        ");
  EXPECT_EQ(screen_attr(kTop, kLeft + 10), kBar);
  EXPECT_EQ(grid.column_right(), 0);  // no further column
  EXPECT_EQ(grid.column_first(), 1);
  EXPECT_EQ(grid.current_column(), 0);
  EXPECT_EQ(screen_row_text(kTop).substr(kLeft, 20), " a0      |b0        ");
  EXPECT_EQ(grid.column_left(), 0);
  EXPECT_EQ(grid.pan_right(), 1);
  EXPECT_EQ(grid.first_visible(), 1);
  EXPECT_EQ(grid.current_column(), 1);  // kept inside the visible range
  EXPECT_EQ(grid.pan_right(), 0);
  EXPECT_EQ(grid.pan_left(), 1);
  EXPECT_EQ(grid.column_last(), 1);
  EXPECT_EQ(grid.current_column(), 2);
  EXPECT_EQ(grid.column_first_visible(), 1);
  EXPECT_EQ(grid.current_column(), 1);
  EXPECT_EQ(grid.column_last_visible(), 1);
  EXPECT_EQ(grid.current_column(), 2);
}

TEST(BrowseWindow, RowColumnHandsTheRowToTheWindow) {
  NameList list(1);
  RowColumn column(&list);
  EXPECT_EQ(column.width(), 1);
  EXPECT_STREQ(column.class_name(), "linked");
  EXPECT_EQ(column.type_code(), 0);
  EXPECT_EQ(list.can_pan(), 1);
  EXPECT_EQ(list.row_step(), 1);
}

TEST(BrowseWindowDeathTest, TooNarrowForItsColumnEndsTheProgram) {
  GridWindow grid(1);
  EXPECT_EXIT(grid.init(kTop, kLeft, kBottom, kLeft + 5, 0, 0, 0), testing::ExitedWithCode(1),
              "Browse window too small ");
}

}  // namespace
}  // namespace kelpo
