/*
 * Drives the ini layer through real files in a temporary directory, from parsing through lookup
 * and typed reading to changing and saving. A load turns text into a list of sections, each with a
 * header and its lines; lookups return pointers into that list, and the setters change the lines
 * in place. Saving then writes the list back in order, so comments, unknown keys and odd spacing
 * have to survive in the parsed form.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace kelpo {
namespace {

// The fixed name matters to callers: an ini_save without a path writes back to t.ini, which is
// where the tests then read the result.
IniFile load_text(const test::TempDir& dir, const std::string& text) {
  dir.write("t.ini", text);
  return ini_load(dir.file("t.ini"));
}

// The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". The key loses its
// trailing blanks but keeps leading ones, while raw keeps both so that a save can restore the
// spacing. A line starting with ';' has no key even if it contains '='.
TEST(IniFile, SplitsLinesIntoRawKeyAndValue) {
  struct Case {
    const char* line;
    bool has_key;
    const char* raw;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"editor=vi", true, "editor", "editor", "vi"},
      {"  editor  = vi -x ", true, "  editor  ", "  editor", " vi -x "},
      {"a=b=c", true, "a", "a", "b=c"},
      {"MAX INBOX MSG LENGTH=5", true, "MAX INBOX MSG LENGTH", "MAX INBOX MSG LENGTH", "5"},
      {"key=", true, "key", "key", ""},
      {";comment=with equals", false, ";comment=with equals", "", ""},
      {"no equals here", false, "no equals here", "", ""},
      {"", false, "", "", ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    IniFile ini = load_text(dir, std::string("[S]\n") + c.line + "\n");
    ASSERT_EQ(ini.sections.size(), 1u) << c.line;
    ASSERT_EQ(ini.sections.front().lines.size(), 1u) << c.line;
    const IniLine& line = ini.sections.front().lines.front();
    EXPECT_EQ(line.has_key, c.has_key) << c.line;
    EXPECT_EQ(line.raw, c.raw) << c.line;
    if (c.has_key) {
      EXPECT_EQ(line.key, c.key) << c.line;
      EXPECT_EQ(line.value, c.value) << c.line;
    }
  }
}

// The first line becomes a section header even without brackets, so "k=v" lands as a line under
// the comment. No text before the first bracket is lost.
TEST(IniFile, FirstLineOpensASectionAndBracketsOpenTheNext) {
  test::TempDir dir;
  IniFile ini = load_text(dir, "; leading comment\r\nk=v\r\n[A]\r\nx=1\r\n[B]\r\n");
  ASSERT_EQ(ini.sections.size(), 3u);
  auto it = ini.sections.begin();
  EXPECT_EQ(it->header, "; leading comment");
  EXPECT_EQ(it->lines.size(), 1u);
  EXPECT_EQ((++it)->header, "[A]");
  EXPECT_EQ(it->lines.front().value, "1");  // CR dropped
  EXPECT_EQ((++it)->header, "[B]");
  EXPECT_TRUE(it->lines.empty());
}

TEST(IniFile, MissingOrEmptyFileHasNoSections) {
  test::TempDir dir;
  EXPECT_TRUE(ini_load(dir.file("absent.ini")).sections.empty());
  EXPECT_TRUE(load_text(dir, "").sections.empty());
}

// Lookup ignores case but not blanks: " editor" is a different key from "editor", and the section
// name must be given with its brackets. With duplicates, the earlier section or key is returned.
TEST(IniFile, FindsSectionsAndKeysIgnoringCaseOnly) {
  test::TempDir dir;
  IniFile ini =
      load_text(dir, "[PATHS]\nEDITOR=first\neditor=second\n editor=blank\n[paths]\nx=1\n");
  IniSection* paths = ini_find_section(ini, "[paths]");
  ASSERT_NE(paths, nullptr);
  EXPECT_EQ(paths, &ini.sections.front());  // the first match wins
  EXPECT_EQ(ini_find_section(ini, "PATHS"), nullptr);
  EXPECT_EQ(ini_find_section(ini, "[PATHS] "), nullptr);

  IniLine* editor = ini_find_key(*paths, "editor");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->value, "first");
  IniLine* blank = ini_find_key(*paths, " Editor");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->value, "blank");
  EXPECT_EQ(ini_find_key(*paths, "edito"), nullptr);
}

// A value ending in a quote yields the text between its first and last quote, so a"b" gives b, and
// a lone closing quote is just dropped. Without a closing quote the value is taken as it stands,
// blanks included. The result is cut to size - 1 characters, and to 79 even when the buffer has
// room for more.
TEST(IniFile, StringValues) {
  const std::string long_text(100, 'x');
  struct Case {
    std::string value;
    std::size_t size;
    std::string expected;
  };
  const Case cases[] = {
      {"\"C:\\EDIT.COM\"", 80, "C:\\EDIT.COM"},
      {"C:\\EDIT.COM", 80, "C:\\EDIT.COM"},
      {"abc\"", 80, "abc"},
      {"\"abc", 80, "\"abc"},
      {"a\"b\"", 80, "b"},
      {"\"\"", 80, ""},
      {"\"say \"hi\"\"", 80, "say \"hi\""},
      {" padded ", 80, " padded "},
      {"abcdefghijk", 9, "abcdefgh"},
      {long_text, 200, std::string(79, 'x')},
      // A value filling an 80-byte field reads back whole from its quoted form.
      {"\"" + std::string(79, 'y') + "\"", 80, std::string(79, 'y')},
  };
  for (const Case& c : cases) {
    IniSection section;
    ini_add_key(section, "k", c.value);
    char out[200] = "untouched";
    ASSERT_TRUE(ini_get_string(section, "k", out, c.size)) << c.value;
    EXPECT_EQ(std::string(out), c.expected) << c.value;
  }
  IniSection empty;
  // An absent key returns false and leaves the caller's buffer alone, so a default put there
  // beforehand survives.
  char out[8] = "keep";
  EXPECT_FALSE(ini_get_string(empty, "k", out, sizeof out));
  EXPECT_STREQ(out, "keep");
}

// Reading skips leading blanks, takes an optional sign and stops at the first non-digit, so
// "12abc" gives 12 and "- 3" gives 0. Values out of range clamp to the limits of the target type
// instead of wrapping: 100000 becomes 32767 as an int but stays whole as a long.
TEST(IniFile, NumberValues) {
  struct Case {
    const char* value;
    int16_t as_int;
    int32_t as_long;
  };
  const Case cases[] = {
      {"42", 42, 42},
      {"  \t-7", -7, -7},
      {"+5", 5, 5},
      {"12abc", 12, 12},
      {"abc", 0, 0},
      {"", 0, 0},
      {"- 3", 0, 0},
      {"100000", 32767, 100000},
      {"-100000", -32768, -100000},
      {"99999999999999999999", 32767, 2147483647},
  };
  for (const Case& c : cases) {
    IniSection section;
    ini_add_key(section, "n", c.value);
    // Starting at -1 shows that an expected 0 was really written by the getter.
    int16_t i = -1;
    int32_t l = -1;
    ASSERT_TRUE(ini_get_int(section, "n", i));
    ASSERT_TRUE(ini_get_long(section, "n", l));
    EXPECT_EQ(i, c.as_int) << c.value;
    EXPECT_EQ(l, c.as_long) << c.value;
  }
  IniSection empty;
  int16_t i = 9;
  EXPECT_FALSE(ini_get_int(empty, "n", i));
  EXPECT_EQ(i, 9);
}

// Only an exact "no", in either case, is false; an added blank or quotes make it true. Unlike the
// string and number getters, this one writes the passed default when the key is absent, though it
// still returns false.
TEST(IniFile, BooleanIsFalseOnlyForNo) {
  struct Case {
    const char* value;
    int16_t expected;
  };
  const Case cases[] = {{"no", 0},  {"NO", 0},  {"No", 0},     {"", 1},    {"N", 1},
                        {" no", 1}, {"no ", 1}, {"\"no\"", 1}, {"YES", 1}, {"anything", 1}};
  for (const Case& c : cases) {
    IniSection section;
    ini_add_key(section, "b", c.value);
    int16_t out = 7;
    ASSERT_TRUE(ini_get_bool(section, "b", out, false));
    EXPECT_EQ(out, c.expected) << '"' << c.value << '"';
  }
  IniSection empty;
  int16_t out = 7;
  EXPECT_FALSE(ini_get_bool(empty, "b", out, true));
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(ini_get_bool(empty, "b", out, false));
  EXPECT_EQ(out, 0);
}

// Covers the lines a parser could easily damage: blanks around a key, a blank line, a comment with
// '=', and one of over 900 characters that must not be cut.
TEST(IniFile, SaveKeepsEverythingAndWritesCrLf) {
  test::TempDir dir;
  const std::string original =
      "[SYSTEM]\n"
      "ver_num=00014\n"
      "; a comment = not a key\n"
      "\n"
      "  Odd Key  =  spaced value \n"
      "a line without equals\n"
      "[Unknown]\n"
      "x=1\n"
      "\n"
      "[PATHS]\n"
      "editor=vi\n"
      "; " +
      std::string(900, 'c') + "\n";
  IniFile ini = load_text(dir, original);
  ASSERT_TRUE(ini_save(ini, dir.file("copy.ini").c_str()));
  std::string expected;
  // The only change expected is that "\n" becomes "\r\n".
  for (char c : original) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(dir.read("copy.ini"), expected);

  // Saving the copy again, at its own path, changes nothing more.
  IniFile copy = ini_load(dir.file("copy.ini"));
  // Without a path the file goes back to where it was loaded from. Lines that already end in CR LF
  // must not gain a second CR.
  ASSERT_TRUE(ini_save(copy));
  EXPECT_EQ(dir.read("copy.ini"), expected);
}

// String values are written in quotes, booleans as YES or NO, and numbers bare. An added key goes
// after the section's last line, here the blank one, so "new" ends up directly before [B].
TEST(IniFile, SettersWriteTheValueFormsAndAddKeyAppends) {
  test::TempDir dir;
  IniFile ini = load_text(dir, "[A]\nname=old\nflag=x\nn=1\nbig=1\n\n[B]\n");
  IniSection& a = *ini_find_section(ini, "[A]");
  ini_set_string(*ini_find_key(a, "name"), "C:\\EDIT.COM");
  ini_set_bool(*ini_find_key(a, "flag"), false);
  ini_set_int(*ini_find_key(a, "n"), -12);
  ini_set_long(*ini_find_key(a, "big"), 100000);
  IniLine& added = ini_add_key(a, "new", "");
  ini_set_bool(added, true);
  ASSERT_TRUE(ini_save(ini));
  EXPECT_EQ(dir.read("t.ini"),
            "[A]\r\nname=\"C:\\EDIT.COM\"\r\nflag=NO\r\nn=-12\r\nbig=100000\r\n\r\n"
            "new=YES\r\n[B]\r\n");

  // What was written reads back as it was set.
  IniFile again = ini_load(dir.file("t.ini"));
  const IniSection& a2 = *ini_find_section(again, "[a]");
  char name[80];
  ASSERT_TRUE(ini_get_string(a2, "name", name, sizeof name));
  EXPECT_STREQ(name, "C:\\EDIT.COM");
  int16_t flag = 1;
  ini_get_bool(a2, "flag", flag, true);
  EXPECT_EQ(flag, 0);
}

// The target's parent directory does not exist, so the file cannot be opened for writing.
TEST(IniFile, SaveFailureIsReported) {
  test::TempDir dir;
  IniFile ini = load_text(dir, "[A]\n");
  EXPECT_FALSE(ini_save(ini, dir.file("no/such/dir/t.ini").c_str()));
}

// A freed object is still usable: it has no sections, and a lookup in it returns null.
TEST(IniFile, FreeEmptiesTheObject) {
  test::TempDir dir;
  IniFile ini = load_text(dir, "[A]\nk=v\n");
  ini_free(ini);
  EXPECT_TRUE(ini.sections.empty());
  EXPECT_EQ(ini_find_section(ini, "[A]"), nullptr);
}

}  // namespace
}  // namespace kelpo
