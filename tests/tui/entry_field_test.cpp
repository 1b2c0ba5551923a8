#include "tui/entry_field.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_screen.h"
#include "tui/form.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

constexpr int kRow = 5, kCol = 10;

struct Edited {
  std::string value;
  std::string shown;  // the field's columns on screen after the form
  KeyCode end;
};

// Types `keys` into one field and returns its value once the form has ended.
Edited edit(const char* picture, const char* initial, int width, const std::string& keys) {
  start_scripted_screen(keys);
  FieldPtr f(field_create(kRow, kCol, initial, 0x1F, width, picture));
  EntryField* fields[] = {f.get()};
  KeyCode end = form_read(fields, 0, 1);
  return {field_value(f.get()), screen_row_text(kRow).substr(kCol, f->display_width), end};
}

std::string shown_at(const ScreenSnapshot* s, int width) {
  return s ? s->row(kRow).substr(kCol, width) : "<no snapshot>";
}

TEST(EntryField, PictureCodesFilterAndUpperCase) {
  struct Case {
    const char* picture;
    const char* typed;
    const char* value;
  } cases[] = {
      {"@!", "abc", "ABC"},
      {"@ !", "abc", "ABC"},  // a blank after "@" is passed over
      {"@X", "a1-!", "a1-!"},
      {"", "a1-!", "a1-!"},
      {"@9", "1a2b3", "123"},
      {"@999,999,999", "1,2x3", "123"},
      {"@L", "tfynxqTFYN1", "tfynTFYN"},
      {"@Y", "ytnYfN", "ynYN"},
      {"@A", "a1B-c", "aBc"},
      {"@N", "1-a+.5x", "1-+.5"},
      {"@S5@9", "12a345678", "12345678"},  // shows five columns, holds the width
      {"!X9", "ab1", "Ab1"},               // a template: one code per position
      {"!X9", "a%x7", "A%7"},
      {"YLNA", "nf9z", "nf9z"},
      {"YLNA", "yqTa+1B", "yT+B"},
  };
  for (const Case& c : cases) {
    Edited e = edit(c.picture, "", 10, std::string(c.typed) + "<Enter>");
    EXPECT_EQ(e.value, c.value) << "picture \"" << c.picture << "\" typed " << c.typed;
  }
}

TEST(EntryField, TemplateLiteralsAreSkippedAndKeptInTheValue) {
  struct Case {
    const char* picture;
    const char* initial;
    const char* keys;
    const char* value;
    const char* shown;
  } cases[] = {
      {"99-99", "", "1234<Enter>", "12-34", "12-34"},
      {"99-99", "", "12<Enter>", "12", "12-  "},  // literals show past the value's end
      {"99-99", "", "<Enter>", "", "  -  "},
      {"@R99-99", "", "1234<Enter>", "1234", "12-34"},
      {"(999)", "", "42<Enter>", "(42", "(42 )"},   // a leading literal is passed over
      {"|9|X99", "", "12<Enter>", "9X12", "9X12"},  // "|" makes any character a literal
      {"x99", "", "12<Enter>", "x12", "x12"},       // template codes are upper case only
      {"XX=XX", "ab/cd", "<End>e<Enter>", "ab/cd", "ab/cd"},
      {"XX=XX", "ab/cd", "wxyz<Enter>", "wx/yz", "wx/yz"},
      {"99-99", "12-34", "<Right><Right>9<Enter>", "12-94", "12-94"},
      {"99-99", "12-34", "<Right><Left><Left>9<Enter>", "92-34", "92-34"},
  };
  for (const Case& c : cases) {
    Edited e = edit(c.picture, c.initial, 5, c.keys);
    EXPECT_EQ(e.value, c.value) << c.picture << " " << c.keys;
    EXPECT_EQ(e.shown.substr(0, std::string(c.shown).size()), c.shown)
        << c.picture << " " << c.keys;
  }
}

TEST(EntryField, HiddenPositionsShowTheHideCharacter) {
  struct Case {
    const char* picture;
    const char* shown;
  } cases[] = {{"@P", "****  "}, {"@H#@P", "####  "}, {"@HPP9PP", "P2PP"}, {"PP", "**"}};
  for (const Case& c : cases) {
    std::string keys = "s2cr<snap typed><Enter>";
    Edited e = edit(c.picture, "", 6, keys);
    EXPECT_EQ(shown_at(find_snapshot("typed"), static_cast<int>(std::string(c.shown).size())),
              c.shown)
        << c.picture;
    EXPECT_FALSE(screen_text().find("s2cr") != std::string::npos) << c.picture;
  }
  EXPECT_EQ(edit("@P", "", 6, "s2cr<Enter>").value, "s2cr");
}

TEST(EntryField, CreationCutsTheInitialTextAndTakesDefaults) {
  start_scripted_screen("");
  FieldPtr f(field_create(0, 0, "abcdef", -1, 4, nullptr));
  ASSERT_TRUE(f);
  EXPECT_EQ(field_value(f.get()), "abcd");
  EXPECT_EQ(f->normal_attr, 0x07);
  EXPECT_EQ(f->active_attr, 0x70);
  EXPECT_EQ(f->cursor, 0);
  EXPECT_EQ(f->display_width, 4);

  FieldPtr g(field_create(0, 0, "word  ", 0x1F, 0, "@S99"));  // trailing blanks stay
  EXPECT_EQ(g->width, 6);
  EXPECT_EQ(g->display_width, 6);  // never wider than the positions
  EXPECT_EQ(field_value(g.get()), "word  ");

  EXPECT_EQ(set_default_attr(0x1E), 0x07);
  EXPECT_EQ(set_enhanced_attr(-1), 0x70);  // only read
  FieldPtr h(field_create(0, 0, "", -1, 3, "@X"));
  EXPECT_EQ(h->normal_attr, 0x1E);
  EXPECT_EQ(set_default_attr(0x07), 0x1E);
  EXPECT_EQ(set_enhanced_attr(0x70), 0x70);

  FieldPtr empty(field_create(0, 0, nullptr, -1, 0, nullptr));  // nothing to hold
  ASSERT_TRUE(empty);
  field_type(empty.get(), 'a', false);
  field_type(empty.get(), 'a', true);
  field_delete(empty.get());
  field_backspace(empty.get());
  EXPECT_EQ(field_value(empty.get()), "");
}

TEST(EntryField, ActiveFieldUsesTheEnhancedAttribute) {
  start_scripted_screen("<snap editing><Enter>");
  FieldPtr f(field_create(kRow, kCol, "abc", 0x1F, 6, "@X"));
  EntryField* fields[] = {f.get()};
  form_read(fields, 0, 1);
  const ScreenSnapshot* s = find_snapshot("editing");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->attr(kRow, kCol), 0x70);
  EXPECT_EQ(s->attr(kRow, kCol + 5), 0x70);
  EXPECT_EQ(s->attr(kRow, kCol + 6), 0x07);  // nothing drawn past the field
  EXPECT_EQ(screen_attr(kRow, kCol), 0x1F);  // inactive again once the form is over
  EXPECT_EQ(screen_row_text(kRow).substr(kCol, 6), "abc   ");
}

TEST(EntryField, WideValueScrollsInsideItsWindow) {
  std::string value;
  for (int i = 0; i < 70; ++i) value += static_cast<char>('A' + i % 26);
  std::string keys = "<snap start>";
  for (int i = 0; i < 45; ++i) keys += "<Right>";
  keys += "<snap edge>";
  keys += "<Right><snap scrolled1>";
  keys += "<Right><snap scrolled2>";
  for (int i = 0; i < 34; ++i) keys += "<Left>";  // cursor 13: 11 columns from the edge
  keys += "<snap margin>";
  keys += "<Left><snap back1>";  // within the margin: each step left scrolls back
  keys += "<Left><snap back2>";
  keys += "<Left><snap back3>";  // never before the first position
  keys += "<End><snap end><Home><snap home><Enter>";

  start_scripted_screen(keys);
  FieldPtr f(field_create(kRow, kCol, value.c_str(), 0x1F, 70, "@S46"));
  EntryField* fields[] = {f.get()};
  EXPECT_EQ(f->scroll_margin, 11);
  form_read(fields, 0, 1);
  EXPECT_EQ(field_value(f.get()), value);

  struct Expect {
    const char* snap;
    int first_shown;  // position of the value in the first column
    int cursor_col;   // cursor relative to the field's column
  } expects[] = {{"start", 0, 0},   {"edge", 0, 45},  {"scrolled1", 1, 45}, {"scrolled2", 2, 45},
                 {"margin", 2, 11}, {"back1", 1, 11}, {"back2", 0, 11},     {"back3", 0, 10},
                 {"end", 24, 46},  // the last position on the right edge, cursor after it
                 {"home", 0, 0}};
  for (const Expect& e : expects) {
    const ScreenSnapshot* s = find_snapshot(e.snap);
    ASSERT_TRUE(s) << e.snap;
    std::string row = s->row(kRow);
    std::string want = (value + " ").substr(e.first_shown, 46);
    EXPECT_EQ(row.substr(kCol, 46), want) << e.snap;
    EXPECT_EQ(row.substr(kCol + 46, 1), " ") << e.snap;  // 46 columns, no more
    EXPECT_EQ(s->cursor.row, kRow) << e.snap;
    EXPECT_EQ(s->cursor.col, kCol + e.cursor_col) << e.snap;
  }
}

TEST(EntryField, OverwriteAndInsertTyping) {
  struct Case {
    const char* initial;
    int width;
    const char* keys;
    const char* value;
  } cases[] = {
      {"abcdef", 8, "<Right><Right>X<Enter>", "abXdef"},
      {"abcdef", 8, "<Right><Right><Ins>X<Enter>", "abXcdef"},
      {"abcdef", 6, "<Right><Right><Ins>X<Enter>", "abXcde"},    // full: the last drops off
      {"abcdef", 8, "<Right><Ins>XY<Ins>Z<Enter>", "aXYZcdef"},  // Ins toggles back
      {"ab", 6, "<End><Right><Right>c<Enter>", "ab  c"},         // the gap fills with blanks
      {"ab", 6, "<End><Right><Ins>c<Enter>", "ab c"},
      {"abc", 3, "<End>d<Enter>", "abc"},  // nowhere to put it
      {"abcdef", 6, "<Right><Ins><Enter>", "abcdef"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit("@X", c.initial, c.width, c.keys).value, c.value) << c.initial << " " << c.keys;
  }
  EXPECT_EQ(edit("99-99", "12-34", 5, "<Home><Ins>5<Enter>").value,
            "51-34");  // insert stops at "-"
  EXPECT_EQ(edit("99-99", "12-3", 5, "<Right><Right><Ins>5<Enter>").value, "12-53");
  EXPECT_EQ(edit("@!", "ab", 6, "<End><Ins>cd<Enter>").value, "abCD");
}

TEST(EntryField, CursorShapeFollowsTheTypingMode) {
  start_scripted_screen("<snap over><Ins><snap insert><Ins><snap over2><Ins><Enter>");
  FieldPtr f(field_create(kRow, kCol, "abc", 0x1F, 6, "@X"));
  EntryField* fields[] = {f.get()};
  form_read(fields, 0, 1);
  ASSERT_TRUE(find_snapshot("over") && find_snapshot("insert") && find_snapshot("over2"));
  EXPECT_EQ(find_snapshot("over")->cursor.shape, 0);
  EXPECT_TRUE(find_snapshot("over")->cursor.visible);
  EXPECT_EQ(find_snapshot("insert")->cursor.shape, 1);
  EXPECT_EQ(find_snapshot("over2")->cursor.shape, 0);
  ScreenSnapshot after = screen_snapshot();
  EXPECT_FALSE(after.cursor.visible);
  EXPECT_EQ(after.cursor.shape, 0);

  // A new form starts in overwrite mode.
  start_scripted_screen("<Ins><Enter><Right>X<Enter>");
  form_read(fields, 0, 1);
  form_read(fields, 0, 1);
  EXPECT_EQ(field_value(f.get()), "aXc");
}

TEST(EntryField, DeleteAndBackspaceAroundLiterals) {
  struct Case {
    const char* picture;
    const char* initial;
    const char* keys;
    const char* value;
  } cases[] = {
      {"@X", "abcd", "<Right><Del><Enter>", "acd"},
      {"@X", "abcd", "<End><Bksp><Bksp><Enter>", "ab"},
      {"@X", "abcd", "<End><Del><Enter>", "abcd"},  // nothing after the end
      {"@X", "abcd", "<Home><Bksp><Enter>", "abcd"},
      {"@X", "ab  ", "<Del><Del><Enter>", "  "},    // trailing blanks stay
      {"99-99", "12-34", "<Del><Enter>", "2 -34"},  // the run stops at the literal
      {"99-99", "12-34", "<End><Bksp><Enter>", "12-3"},
      {"99-99", "12-34", "<End><Bksp><Bksp><Enter>", "12"},  // past the literal at the end
      {"99-99", "12-34", "<End><Bksp><Bksp><Bksp><Enter>", "1"},
      {"99-99", "12-34", "<Right><Right><Bksp><Enter>", "1 -34"},  // over the literal
      {"99-99", "12-34", "<Right><Right><Del><Enter>", "12-4"},
      {"(99)", "(12)", "<Home><Bksp><Enter>", "(12)"},  // nothing editable to the left
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edit(c.picture, c.initial, 5, c.keys).value, c.value)
        << c.picture << " " << c.initial << " " << c.keys;
  }
}

TEST(EntryField, FirstCharacterReplacesAnUntouchedValue) {
  struct Case {
    const char* keys;
    const char* value;
  } cases[] = {
      {"x<Enter>", "x"},          {"<End>x<Enter>", "wordx"},
      {"<Home>x<Enter>", "xord"}, {"<Right><Left>x<Enter>", "xord"},
      {"<Del>x<Enter>", "xrd"},   {"<Bksp>x<Enter>", "x"},  // Backspace leaves the field untouched
      {"<Enter>", "word"},        {"xy<Esc>", "xy"},        // Esc keeps what was typed
  };
  for (const Case& c : cases) EXPECT_EQ(edit("@X", "word", 10, c.keys).value, c.value) << c.keys;
  EXPECT_EQ(edit("99-99", "12-34", 5, "5678<Enter>").value, "56-78");
}

}  // namespace
}  // namespace kelpo
