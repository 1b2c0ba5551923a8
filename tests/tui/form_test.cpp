#include "tui/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// Three one-line fields on rows 2, 3 and 4; entries listed in `empty` stay out of the array.
struct Form {
  std::vector<FieldPtr> owned;
  std::vector<EntryField*> fields;

  explicit Form(std::vector<int> empty = {}, int count = 3) {
    for (int i = 0; i < count; ++i) {
      std::string initial = "v" + std::to_string(i);
      owned.emplace_back(field_create(2 + i, 10, initial.c_str(), 0x1F, 8, "@X"));
      bool skip = false;
      for (int e : empty) skip |= e == i;
      fields.push_back(skip ? nullptr : owned.back().get());
    }
  }
  std::string value(int i) const { return field_value(owned[i].get()); }
  KeyCode run(const std::string& keys, int first = 0, const FormHandler& special = {},
              const FormHandler& before = {}, const FormHandler& after = {}) {
    start_scripted_screen(keys);
    return form_read(fields.data(), first, static_cast<int>(fields.size()), special, before, after);
  }
};

// The row of the field that is being edited when the snapshot was taken.
int active_row(const char* snap) {
  const ScreenSnapshot* s = find_snapshot(snap);
  return s ? s->cursor.row : -1;
}

TEST(Form, EndingKeysAndMovingBetweenFields) {
  struct Case {
    const char* keys;
    KeyCode end;
    const char* values;  // the three values, "|" between
  } cases[] = {
      {"<Enter><Enter><Enter>", 13, "v0|v1|v2"},
      {"<Down><Down><Down>", 24, "v0|v1|v2"},   // Down past the last field
      {"<Down><Down><Enter>", 13, "v0|v1|v2"},  // the last key decides
      {"<Tab><Tab><Tab>", 13, "v0|v1|v2"},      // Tab is Enter
      {"a<Tab>b<Down>c<Tab>", 13, "a|b|c"},
      {"a<Esc>", 27, "a|v1|v2"},                          // Esc at once; typed text stays
      {"<Up><Up>x<Enter><Enter><Enter>", 13, "x|v1|v2"},  // no move from the first
      {"<Down><Down><Up>y<Down><Down>", 24, "v0|y|v2"},
      {"<Down>1<Up>0<Down><Down>2<Enter>", 13, "0|1|2"},
  };
  for (const Case& c : cases) {
    Form form;
    EXPECT_EQ(form.run(c.keys), c.end) << c.keys;
    EXPECT_EQ(form.value(0) + "|" + form.value(1) + "|" + form.value(2), c.values) << c.keys;
    EXPECT_TRUE(script_exhausted()) << c.keys;
  }
}

TEST(Form, StartsAtTheFirstIndexAndDrawsEveryField) {
  Form form;
  EXPECT_EQ(form.run("<snap start>z<Enter>", 2), 13);
  EXPECT_EQ(active_row("start"), 4);
  EXPECT_EQ(form.value(2), "z");
  const ScreenSnapshot* s = find_snapshot("start");
  ASSERT_TRUE(s);
  for (int r = 2; r <= 4; ++r)
    EXPECT_EQ(s->row(r).substr(10, 3), "v" + std::to_string(r - 2) + " ");
  EXPECT_EQ(s->attr(2, 10), 0x1F);
  EXPECT_EQ(s->attr(4, 10), 0x70);
}

TEST(Form, EmptyEntriesArePassedOverBothWays) {
  {
    Form form({1});
    EXPECT_EQ(form.run("<snap a><Down><snap b><Up><snap c><Enter><Enter>"), 13);
    EXPECT_EQ(active_row("a"), 2);
    EXPECT_EQ(active_row("b"), 4);
    EXPECT_EQ(active_row("c"), 2);
  }
  {
    Form form({0});  // an empty first entry: start below it, Up cannot reach it
    EXPECT_EQ(form.run("<snap a><Up><snap b><Down><Down>"), 24);
    EXPECT_EQ(active_row("a"), 3);
    EXPECT_EQ(active_row("b"), 3);
  }
  {
    Form form({2});  // an empty last entry: leaving the field before it ends the form
    EXPECT_EQ(form.run("<Down><Enter>"), 13);
  }
  {
    Form form({0, 1, 2});
    EXPECT_EQ(form.run(""), 24);  // nothing to edit: no key is read
  }
  EXPECT_EQ(form_read(nullptr, 0, 0), 24);
}

TEST(Form, AfterHandlerCanKeepTheCursorInTheField) {
  Form form;
  std::vector<std::string> calls;
  FormHandler after = [&](KeyCode key, int index, EntryField** fields) {
    calls.push_back(std::to_string(key) + "@" + std::to_string(index));
    // The first field refuses to be left while it is blank.
    return index == 0 && field_value(fields[0]).empty() ? 0 : 1;
  };
  KeyCode end =
      form.run("<Del><Del><Enter><snap kept>q<Tab><Up><Down><Down><Down>", 0, {}, {}, after);
  EXPECT_EQ(end, 24);
  EXPECT_EQ(active_row("kept"), 2);
  EXPECT_EQ(form.value(0), "q");
  // Up calls no handler; Tab reaches the handler as Enter.
  EXPECT_EQ(calls, (std::vector<std::string>{"13@0", "13@0", "24@0", "24@1", "24@2"}));
}

TEST(Form, BeforeAndSpecialHandlersRunWithTheCursorHidden) {
  Form form;
  std::vector<std::string> calls;
  bool cursor_hidden_in_handlers = true;
  auto note = [&](const char* what) {
    return [&, what](KeyCode key, int index, EntryField**) {
      calls.push_back(std::string(what) + std::to_string(key) + "@" + std::to_string(index));
      cursor_hidden_in_handlers &= !screen_snapshot().cursor.visible;
      return 1;
    };
  };
  KeyCode end = form.run("<F1><Down><F9><F2><snap back><Enter><Enter>", 0, note("s"), note("b"));
  EXPECT_EQ(end, 13);
  EXPECT_EQ(calls, (std::vector<std::string>{"b0@0", "s28@0", "b24@1", "s-8@1", "b13@2"}));
  EXPECT_TRUE(cursor_hidden_in_handlers);
  ASSERT_TRUE(find_snapshot("back"));
  EXPECT_TRUE(find_snapshot("back")->cursor.visible);
  EXPECT_EQ(form.value(1), "v1");  // F2 is no key of the form
}

TEST(Form, IgnoresDelAsEscAndOtherKeys) {
  Form form;
  start_scripted_screen("<End><Del><Bksp><PgDn><Alt-x><F5><Enter><Enter><Enter>");
  set_use_del_as_esc(true);
  KeyCode end = form_read(form.fields.data(), 0, 3);
  set_use_del_as_esc(false);
  EXPECT_EQ(end, 13);
  EXPECT_EQ(form.value(0), "v");
}

}  // namespace
}  // namespace kelpo
