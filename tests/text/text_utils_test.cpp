/*
 * Tables of inputs and expected results fix the behaviour of the text, date, number and command
 * helpers, down to single bytes of code page 437 where accents matter. A test typically loops over
 * its table and names the failing row in the message. The upper-case map, the pad character and
 * the date picture are shared by the whole process, so tests that change them must put the old
 * value back: directly for the first two, through PictureGuard for the picture. Output buffers are
 * often filled with "stale" or '#' beforehand, to show that a call really wrote its result or
 * stayed within its size.
 */
#include "text/text_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kelpo {
namespace {

// Every entry of a map: those listed change, all others map to themselves.
void expect_map(const unsigned char* map, const std::vector<std::pair<int, int>>& changes,
                const char* name) {
  unsigned char expected[256];
  for (int c = 0; c < 256; ++c) expected[c] = static_cast<unsigned char>(c);
  for (auto [from, to] : changes) expected[from] = static_cast<unsigned char>(to);
  for (int c = 0; c < 256; ++c) EXPECT_EQ(map[c], expected[c]) << name << " entry " << c;
}

std::vector<std::pair<int, int>> letters(char from, char to) {
  std::vector<std::pair<int, int>> v;
  // Relies on the letters being consecutive: i = 0 pairs 'a' with 'A', i = 25 pairs 'z' with 'Z'.
  for (int i = 0; i < 26; ++i) v.push_back({from + i, to + i});
  return v;
}

void add(std::vector<std::pair<int, int>>& v, std::initializer_list<int> from, int to) {
  for (int f : from) v.push_back({f, to});
}

TEST(TextMaps, EveryEntryOfTheThreeMaps) {
  auto upper = letters('a', 'A');
  add(upper, {129}, 154);
  add(upper, {132}, 142);
  add(upper, {134}, 143);
  add(upper, {135}, 128);
  add(upper, {145}, 146);
  add(upper, {148}, 153);
  add(upper, {164}, 165);
  // From here several accented letters share one plain capital, so upper-casing cannot be undone:
  // 130 (é) becomes 'E', and lower-casing that gives 'e'.
  add(upper, {130, 136, 137, 138}, 'E');
  add(upper, {131, 133, 160}, 'A');
  add(upper, {139, 140, 141, 161}, 'I');
  add(upper, {147, 149, 162}, 'O');
  add(upper, {150, 151, 163}, 'U');
  add(upper, {152}, 'Y');
  expect_map(upper_map, upper, "upper_map");

  // Reverses just the seven one-to-one pairs of the upper map. 144 (É) is not listed and so must
  // stay itself, which the lower-case row ending in \x90 checks again.
  auto lower = letters('A', 'a');
  add(lower, {128}, 135);
  add(lower, {142}, 132);
  add(lower, {143}, 134);
  add(lower, {146}, 145);
  add(lower, {153}, 148);
  add(lower, {154}, 129);
  add(lower, {165}, 164);
  expect_map(lower_map, lower, "lower_map");

  // Folding drops case and accent together, so 129 (ü), 154 (Ü) and 'u' all meet at 'U'. The
  // folded search and comparison tests below depend on such matches.
  auto fold = letters('a', 'A');
  add(fold, {128, 135}, 'C');
  add(fold, {129, 150, 151, 154, 163}, 'U');
  add(fold, {130, 136, 137, 138, 144}, 'E');
  add(fold, {131, 132, 133, 134, 142, 143, 145, 146, 160}, 'A');
  add(fold, {139, 140, 141, 161}, 'I');
  add(fold, {147, 148, 149, 153, 162}, 'O');
  add(fold, {152}, 'Y');
  add(fold, {164, 165}, 'N');
  // Signs fold as well: the currency signs become '$', the inverted question and exclamation marks
  // their upright forms, and the angle quotes a plain quote.
  add(fold, {155, 156, 157, 158, 159}, '$');
  add(fold, {168}, '?');
  add(fold, {173}, '!');
  add(fold, {174, 175}, '"');
  add(fold, {225}, 'S');
  expect_map(fold_map, fold, "fold_map");
}

TEST(TextMaps, SetterReplacesOneEntry) {
  unsigned char before = upper_map['q'];
  set_upper_map_entry('q', '#');
  char buffer[8];
  EXPECT_STREQ(text_upper("quiz", buffer), "#UIZ");
  // Without this, tests that run later in the same process would still turn 'q' into '#'.
  set_upper_map_entry('q', before);
  EXPECT_STREQ(text_upper("quiz", buffer), "QUIZ");
}

TEST(TextSeparators, SetsHoldTheirCharacters) {
  const std::string word = " .,-\t\n\r\x8a\x8d!?/;:()#+*\"'";
  const std::string token = " .,-\t\n\r\x8a\x8d!?/;:()^#&%+*\"'\x1a";
  // Compared as sets, so the order of the separators is free; the mask list below is compared as
  // text, and its order counts.
  EXPECT_EQ(std::set<char>(word.begin(), word.end()),
            std::set<char>(word_separators, word_separators + std::strlen(word_separators)));
  EXPECT_EQ(std::set<char>(token.begin(), token.end()),
            std::set<char>(default_token_separators,
                           default_token_separators + std::strlen(default_token_separators)));
  EXPECT_STREQ(mask_list_separators, " ;,");
}

TEST(TextTransforms, CaseTrimPadJustify) {
  char out[64];
  // A hex escape takes in every hex digit that follows it, so the next character must not be one:
  // "\x82LAN" works, "\x82A" would not. The trims strip spaces but keep tabs, and right_justify
  // moves trailing spaces to the front, keeping the length: " a b " becomes "  a b". In
  // proper_case a word also starts after an apostrophe, hyphen or bracket.
  struct Case {
    char* (*op)(const char*, char*);
    const char* name;
    const char* in;
    const char* expected;
  } cases[] = {
      {text_upper, "upper", "abc \x82t\x82 \x87\x84", "ABC ETE \x80\x8e"},
      {text_lower, "lower", "ABC \x80\x8e\x90", "abc \x87\x84\x90"},
      {proper_case, "proper", "JOHN o'BRIEN-SMITH", "John O'Brien-Smith"},
      {proper_case, "proper", "  two  words(three)", "  Two  Words(Three)"},
      {proper_case, "proper", "\x82LAN \x8e\x8eX", "Elan \x8e\x84x"},
      {trim_right, "trim right", "  a b  ", "  a b"},
      {trim_right, "trim right", "a\t ", "a\t"},
      {trim_left, "trim left", "  a b  ", "a b  "},
      {trim_left, "trim left", "\ta", "\ta"},
      {trim_both, "trim both", "  a b  ", "a b"},
      {trim_both, "trim both", "    ", ""},
      {right_justify, "justify", "ab  ", "  ab"},
      {right_justify, "justify", " a b ", "  a b"},
      {right_justify, "justify", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.op(c.in, out), c.expected) << c.name << " of \"" << c.in << "\"";
    // A null output means the text is changed where it stands, so this pass needs a writable copy;
    // the table's texts are literals.
    char inplace[64];
    std::strcpy(inplace, c.in);
    EXPECT_STREQ(c.op(inplace, nullptr), c.expected) << c.name << " in place";
  }
}

TEST(TextTransforms, PadFillBlank) {
  char out[16];
  EXPECT_STREQ(pad_text("abc", 5, out), "abc  ");
  EXPECT_STREQ(pad_text("abcdef", 3, out), "abc");
  EXPECT_STREQ(pad_text("abc", 0, out), "");
  // The setter returns the character it replaces. The second call therefore checks that '.' was in
  // force and also restores the space for later tests.
  EXPECT_EQ(set_pad_char('.'), ' ');
  EXPECT_STREQ(pad_text("ab", 4, out), "ab..");
  EXPECT_EQ(set_pad_char(' '), '.');

  // An array rather than a pointer to a literal, because fill_text writes into it.
  char text[] = "a b";
  EXPECT_STREQ(fill_text(text, '-'), "---");

  // Spaces and tabs count as blank, and so does an empty text, but a newline does not.
  struct {
    const char* text;
    int blank;
  } blanks[] = {{"", 1}, {" \t ", 1}, {" a ", 0}, {"\n", 0}};
  for (auto& b : blanks) EXPECT_EQ(is_blank(b.text), b.blank) << "\"" << b.text << "\"";
}

TEST(TextSearch, FindFirstLastAndFolded) {
  // Positions count from 0, and -1 means not found, which is also the answer for an empty needle.
  // Matches may overlap: "aa" is last found in "aaaa" at 2.
  struct Case {
    const char* needle;
    const char* text;
    int first, last, folded;
  } cases[] = {
      {"b", "abcb", 1, 3, 1},
      {"B", "abcb", -1, -1, 1},
      {"", "abc", -1, -1, -1},
      {"a", "", -1, -1, -1},
      {"abcd", "abc", -1, -1, -1},
      {"aa", "aaaa", 0, 2, 0},
      // RÉSUMÉ with CP437 capital E acute (144)
      {"resume", "my R\x90SUM\x90", -1, -1, 3},
      {"na\xa4o", "NA\xa5O", -1, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.needle, c.text), c.first) << c.needle << " in " << c.text;
    EXPECT_EQ(find_last(c.needle, c.text), c.last) << c.needle << " in " << c.text;
    EXPECT_EQ(find_text_folded(c.needle, c.text), c.folded) << c.needle << " in " << c.text;
  }
}

TEST(TextSearch, WildcardMatch) {
  // `loose` is the result when case is ignored, `exact` when it counts. The pattern must cover the
  // whole name, so "*a*b" fails on "xxaxxbc". '*' may stand for nothing, '?' needs one character,
  // and a dot is an ordinary character: "*.*" does not match "name".
  struct Case {
    const char* pattern;
    const char* name;
    int loose, exact;
  } cases[] = {
      {"*.T?T", "readme.txt", 1, 0},
      {"*.t?t", "readme.txt", 1, 1},
      {"*", "", 1, 1},
      {"a*", "a", 1, 1},
      {"?", "", 0, 0},
      {"a?c", "abc", 1, 1},
      {"a?c", "ac", 0, 0},
      {"*a*b", "xxaxxb", 1, 1},
      {"*a*b", "xxaxxbc", 0, 0},
      {"**x", "abx", 1, 1},
      {"abc", "ab", 0, 0},
      {"*.*", "name", 0, 0},
      {"\x82*", "Eclair", 1, 0},  // é upper-cases to E
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name, false), c.loose) << c.pattern << " " << c.name;
    EXPECT_EQ(wildcard_match(c.pattern, c.name, true), c.exact) << c.pattern << " " << c.name;
  }
}

TEST(TextSearch, Comparisons) {
  EXPECT_EQ(compare_folded("r\x82sum\x82", "RESUME"), 0);
  EXPECT_LT(compare_folded("apple", "Banana"), 0);
  EXPECT_GT(compare_folded("abc", "AB"), 0);
  EXPECT_EQ(compare_nocase("Hello", "hELLO"), 0);
  EXPECT_NE(compare_nocase("\x82", "\x90"), 0);  // accents are not letters here
  EXPECT_LT(compare_nocase("ab", "abc"), 0);
  // 0x82 is 130 and 'z' is 122. Read as signed characters the order would turn round, with -126
  // below 122.
  EXPECT_GT(compare_nocase("\x82", "z"), 0);  // bytes compare unsigned
}

TEST(TextTokens, CountAndGet) {
  // Runs of separators give no empty tokens, so ";;a;;b;" holds two. Null separators stand for the
  // default set, while an empty set leaves the text whole as one token.
  struct Case {
    const char* text;
    const char* separators;
    std::vector<std::string> tokens;
  } cases[] = {
      {";;a;;b;", ";", {"a", "b"}},
      {"", ";", {}},
      {";;;", ";", {}},
      {"one, two.three", nullptr, {"one", "two", "three"}},
      {"a^b&c%d\x1a", nullptr, {"a", "b", "c", "d"}},
      {"*.qwk;*.zip, x", mask_list_separators, {"*.qwk", "*.zip", "x"}},
      {"solo", "", {"solo"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(token_count(c.text, c.separators), static_cast<int>(c.tokens.size())) << c.text;
    char out[64];
    // Tokens are numbered from 1, hence the i + 1.
    for (std::size_t i = 0; i < c.tokens.size(); ++i)
      EXPECT_EQ(token_get(c.text, c.separators, static_cast<int>(i) + 1, out), c.tokens[i])
          << c.text << " token " << i + 1;
    // Both ends just outside the range, count + 1 and 0, must write an empty text rather than
    // leave the buffer as it was.
    std::strcpy(out, "stale");
    EXPECT_STREQ(token_get(c.text, c.separators, static_cast<int>(c.tokens.size()) + 1, out), "");
    std::strcpy(out, "stale");
    EXPECT_STREQ(token_get(c.text, c.separators, 0, out), "");
  }
}

TEST(BoundedCopy, CopyAndAppendStayInside) {
  // `size` includes the closing NUL: with 3, "hello" gives "he", and with 1 there is room for the
  // NUL alone. Appending "cdef" to "ab" with size 5 leaves four characters, "abcd".
  struct Case {
    const char* start;
    const char* text;
    std::size_t size;
    const char* copied;
    const char* appended;
  } cases[] = {
      {"", "hello", 3, "he", "he"},
      {"ab", "cdef", 5, "cdef", "abcd"},
      {"ab", "x", 1, "", ""},
      {"abcdef", "xy", 4, "xy", "abc"},  // an output already too long is cut
      {"", "", 8, "", ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // The '#' at out[size] is the first byte the call may not touch; the check after the copy
    // looks for it.
    std::memset(out, '#', sizeof out);
    EXPECT_STREQ(u4ncpy(out, c.text, c.size), c.copied) << c.text << " size " << c.size;
    EXPECT_EQ(out[c.size], '#') << "wrote past size";
    std::memset(out, '#', sizeof out);
    std::strcpy(out, c.start);
    out[std::strlen(c.start) + 1] = '#';
    EXPECT_STREQ(u4ncat(out, c.text, c.size), c.appended) << c.start << "+" << c.text;
  }
}

TEST(BoundedCopyDeathTest, NullOutputOrZeroSize) {
  char out[4];
  // The pattern is searched for in what the dying child process prints to standard error. "[0-9]+"
  // accepts any line number, so moving the assertion does not break the test. For u4ncat too the
  // text expected below names u4ncpy.
  EXPECT_DEATH(u4ncpy(out, "x", 0), "Assertion failed: size > 0, file u4ncpy, line [0-9]+");
  EXPECT_DEATH(u4ncpy(nullptr, "x", 4), "Assertion failed: out != nullptr, file u4ncpy");
  EXPECT_DEATH(u4ncat(out, "x", 0), "Assertion failed: size > 0, file u4ncpy");
}

// Puts the date picture back however a test ends.
class PictureGuard {
 public:
  PictureGuard() { get_date_picture(saved_); }
  ~PictureGuard() { set_date_picture(saved_); }

 private:
  // Room for the longest picture kept, 255 characters, and its NUL.
  char saved_[256];
};

TEST(DatePicture, FormatsEachToken) {
  PictureGuard guard;
  // Capital DD and MM pad to two digits, small dd and mm do not: day 5 gives "05" or "5". Text
  // that is no token stays as it is, trailing spaces included. Short month names end in a dot,
  // except May, which is already complete.
  struct Case {
    const char* picture;
    int year, month, day;
    const char* expected;
  } cases[] = {
      {"MM/DD/YY", 2005, 3, 7, "03/07/05"},
      {"YY/MM/DD", 2005, 3, 7, "05/03/07"},
      {"DD MMM YY  ", 1996, 1, 5, "05 Jan. 96  "},
      {"dd MMM YYYY", 1996, 1, 5, "5 Jan. 1996"},
      {"dd MMM YYYY", 1996, 5, 15, "15 May 1996"},
      {"MMMM dd, YYYY", 1999, 9, 30, "September 30, 1999"},
      {"mm-dd", 2000, 3, 7, "3-7"},
      {"DD.MM", 2000, 3, 7, "07.03"},  // no year token: no year
      {"YYYY-MM-DD", 800, 1, 2, "0800-01-02"},
      {"MMMM MM", 2000, 3, 1, "March MM"},  // only the first token found counts
      {"day DDDD", 2000, 1, 22, "day 22nd"},
      {"MMM", 2000, 13, 1, ""},  // a month out of range has no name
      {"no tokens", 2000, 1, 1, "no tokens"},
  };
  char out[300];
  for (const Case& c : cases) {
    set_date_picture(c.picture);
    EXPECT_STREQ(format_date(c.year, c.month, c.day, out), c.expected) << c.picture;
  }
  // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 go back to "st", "nd"
  // and "rd".
  set_date_picture("DDDD");
  struct {
    int day;
    const char* text;
  } ordinals[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                  {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                  {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  for (auto& o : ordinals) EXPECT_STREQ(format_date(2000, 1, o.day, out), o.text);
}

TEST(DatePicture, DefaultSetGetAndLimit) {
  PictureGuard guard;
  char out[300];
  // Holds in any test order only because the tests that set a picture hold a PictureGuard.
  EXPECT_STREQ(get_date_picture(out), "MM/DD/YY");
  // 300 characters are cut to 255, the longest picture the guard's buffer can save.
  set_date_picture(std::string(300, 'x').c_str());
  EXPECT_EQ(std::strlen(get_date_picture(out)), 255u);
  set_date_picture("YYYY");
  EXPECT_EQ(std::strlen(today_text(out)), 4u);
  // The year comes from the clock, so only a lower bound can be checked.
  EXPECT_GE(text_to_number(out), 2024);
}

TEST(FixedDates, DateAndTimeTexts) {
  char out[16];
  EXPECT_STREQ(fixed_date_text(1996, 1, 5, out), "01/05/96");
  EXPECT_STREQ(fixed_date_text(2005, 12, 31, out), "12/31/05");
  // A date of zeros gives eight spaces, the width of a real date, so columns stay aligned.
  EXPECT_STREQ(fixed_date_text(2005, 0, 0, out), "        ");
  EXPECT_STREQ(fixed_file_date_text(1996, 1, 5, out), "01-05-96");
  EXPECT_STREQ(fixed_file_date_text(0, 0, 0, out), "        ");
  // Six characters wide: hour 13 becomes 1 with a space in front. Exactly 0:00:00 counts as no
  // time and gives spaces, yet one second later shows as "12:00a".
  struct {
    int h, m, s;
    const char* text;
  } times[] = {{0, 5, 0, "12:05a"},    {13, 30, 0, " 1:30p"}, {12, 0, 0, "12:00p"},
               {23, 59, 59, "11:59p"}, {9, 7, 0, " 9:07a"},   {0, 0, 0, "      "},
               {0, 0, 1, "12:00a"}};
  for (auto& t : times) EXPECT_STREQ(fixed_time_text(t.h, t.m, t.s, out), t.text);
}

TEST(FixedDates, ParseDate) {
  // Two-digit years below 80 belong to the 2000s, the others to the 1900s: 79 is 2079, 80 is 1980.
  // In "01/0" the missing year reads as 0 and so gives 2000, whereas a blank text gives zeros
  // throughout.
  struct Case {
    const char* text;
    int year, month, day;
  } cases[] = {
      {"01/05/79", 2079, 1, 5},  {"01/05/80", 1980, 1, 5}, {"12/31/99", 1999, 12, 31},
      {"06-15-00", 2000, 6, 15}, {"        ", 0, 0, 0},    {"", 0, 0, 0},
      {"01/0", 2000, 1, 0},  // a short text gives what it holds
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that each output is written, even for an empty text.
    int y = -1, m = -1, d = -1;
    parse_fixed_date(c.text, &y, &m, &d);
    EXPECT_EQ(y, c.year) << c.text;
    EXPECT_EQ(m, c.month) << c.text;
    EXPECT_EQ(d, c.day) << c.text;
  }
}

TEST(FixedDates, ParseTime) {
  // A "p" adds 12 except to hour 12, and an "a" turns 12 into 0. Parts out of range become 0, as
  // in "25:61:61", and 23 with an "a" is expected to come out as 11.
  struct Case {
    const char* text;
    int hour, minute, second;
  } cases[] = {
      {"12:05a", 0, 5, 0},      {" 1:30p", 13, 30, 0}, {"12:30p", 12, 30, 0}, {"11:00A", 11, 0, 0},
      {"13:45:30", 13, 45, 30}, {"25:61:61", 0, 0, 0}, {"10:20", 10, 20, 0},  {"", 0, 0, 0},
      {"23:00a", 11, 0, 0},
  };
  for (const Case& c : cases) {
    int h = -1, m = -1, s = -1;
    parse_time(c.text, &h, &m, &s);
    EXPECT_EQ(h, c.hour) << c.text;
    EXPECT_EQ(m, c.minute) << c.text;
    EXPECT_EQ(s, c.second) << c.text;
  }
  // Every time of day the fixed text can show reads back as itself.
  char out[16];
  // Hour 0 starts at minute 1, because 0:00:00 is shown as spaces.
  for (int hour = 0; hour < 24; ++hour)
    for (int minute = (hour == 0 ? 1 : 0); minute < 60; ++minute) {
      int h, m, s;
      parse_time(fixed_time_text(hour, minute, 0, out), &h, &m, &s);
      // Compared as minutes of the day, 13:30 being 810. ASSERT stops at the first mismatch
      // instead of reporting up to 1439 of them.
      ASSERT_EQ(h * 60 + m, hour * 60 + minute) << out;
    }
}

TEST(DayNumbers, KnownDaysAndRoundTrip) {
  // These two are the Julian day numbers of the dates; dates before 1584 give 0 instead.
  EXPECT_EQ(date_to_days(2000, 1, 1), 2451545);
  EXPECT_EQ(date_to_days(1970, 1, 1), 2440588);
  EXPECT_EQ(date_to_days(1583, 12, 31), 0);
  EXPECT_EQ(date_to_days(1600, 3, 1) - date_to_days(1600, 2, 28), 2);  // 1600 is a leap year
  EXPECT_EQ(date_to_days(1900, 3, 1) - date_to_days(1900, 2, 28), 1);  // 1900 is not

  const long first = date_to_days(1584, 1, 1);
  int y, m, d;
  // Numbers outside the range give a date of zeros. Packing the three parts into one number checks
  // them together.
  days_to_date(first - 1, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 0);
  days_to_date(LONG_MAX, &y, &m, &d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 0);

  // Walking day by day, each number gives the next calendar day and converts back.
  int py = 1583, pm = 12, pd = 31;
  const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The span takes in 1700, 1800, 1900 and 2100, which have no 29 February, and 2000, which has
  // one.
  for (long n = first; n < date_to_days(2101, 1, 1); ++n) {
    days_to_date(n, &y, &m, &d);
    bool leap = (py % 4 == 0 && py % 100 != 0) || py % 400 == 0;
    int last = month_days[pm - 1] + (pm == 2 && leap ? 1 : 0);
    int ey = py, em = pm, ed = pd + 1;
    // The month must roll over before the year is looked at: from 31 December 1583, day 32 becomes
    // day 1 of month 13, and then January 1584.
    if (ed > last) ed = 1, em = pm + 1;
    if (em > 12) em = 1, ey = py + 1;
    ASSERT_EQ(std::vector<int>({y, m, d}), std::vector<int>({ey, em, ed})) << "day " << n;
    ASSERT_EQ(date_to_days(y, m, d), n);
    py = y, pm = m, pd = d;
  }
}

TEST(Numbers, ToTextAndBack) {
  char out[32];
  EXPECT_STREQ(int16_to_text(-32768, out), "-32768");
  EXPECT_STREQ(uint16_to_text(65535, out), "65535");
  // The smallest value has no positive counterpart in 32 bits, so a conversion that simply negates
  // first would fail here.
  EXPECT_STREQ(int32_to_text(INT32_MIN, out), "-2147483648");
  EXPECT_STREQ(uint32_to_text(4294967295u, out), "4294967295");
  EXPECT_STREQ(int32_to_text(0, out), "0");

  // Leading blanks and one sign are accepted, and reading stops at the first character that is not
  // a digit: "- 5" gives 0 because of the space. Values too large or too small stop at the limits
  // of the type.
  struct {
    const char* text;
    int32_t value;
  } parsed[] = {{"  \t-42x", -42},
                {"+7", 7},
                {"abc", 0},
                {"", 0},
                {"- 5", 0},
                {"2147483647", INT32_MAX},
                {"99999999999", INT32_MAX},
                {"-99999999999", INT32_MIN},
                {"-2147483648", INT32_MIN},
                {"0012", 12}};
  for (auto& p : parsed) EXPECT_EQ(text_to_number(p.text), p.value) << "\"" << p.text << "\"";

  EXPECT_STREQ(number_right(42, 5, out), "   42");
  EXPECT_STREQ(number_right(-7, 3, out), " -7");
  // The width is a minimum: a longer number is written whole.
  EXPECT_STREQ(number_right(123456, 3, out), "123456");
}

TEST(RandomNumbers, StepFromSeedAndClock) {
  const uint32_t seed = 0x12345678;
  std::set<int> possible;
  // The first result depends on a value the test cannot know, so all 100 possible ones are worked
  // out. The unsigned arithmetic wraps at 32 bits, and the shift and mask keep bits 16 to 30,
  // hence the range 0 to 32767 checked below.
  for (uint32_t h = 0; h < 100; ++h)
    possible.insert(static_cast<int>((((seed + (h << 16)) * 214013u + 2531011u) >> 16) & 0x7FFF));
  set_random_seed(seed);
  EXPECT_TRUE(possible.count(random_number()));
  for (int i = 0; i < 1000; ++i) {
    int r = random_number();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST(ExpandCommand, ProgramAndArguments) {
  // Without a mark to replace, a non-zero `add` appends a space and the file name, so "edit.exe"
  // alone gives " msg.txt". `size` bounds both outputs, NUL included: with 5, "editor.exe" is cut
  // to "edit" and "/a msg.txt" to "/a m".
  struct Case {
    const char* command;
    int add;
    std::size_t size;
    const char* program;
    const char* arguments;
  } cases[] = {
      {"edit.exe /a @f /b", 1, 80, "edit.exe", "/a msg.txt /b"},
      {"edit.exe", 1, 80, "edit.exe", " msg.txt"},
      {"edit.exe", 0, 80, "edit.exe", ""},
      {"ed -x", 1, 80, "ed", "-x msg.txt"},
      {"ed -x", 0, 80, "ed", "-x"},
      {"ed -x @F", 1, 80, "ed", "-x msg.txt"},
      {"ed @F x @f", 1, 80, "ed", "@F x msg.txt"},  // "@f" wins over "@F"
      {"ed @f @f", 1, 80, "ed", "msg.txt @f"},      // only the first is replaced
      {"editor.exe /a @f", 1, 5, "edit", "/a m"},
      {"", 1, 80, "", " msg.txt"},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so a case that expects an empty text fails if nothing was written.
    char program[80] = "stale", arguments[80] = "stale";
    expand_command(c.command, "msg.txt", program, arguments, c.size, c.add);
    EXPECT_STREQ(program, c.program) << c.command;
    EXPECT_STREQ(arguments, c.arguments) << c.command;
  }
}

}  // namespace
}  // namespace kelpo
