// Finding messages: the keyword patterns, the conditions and the body test over real packet
// texts of each kind.

#include "reader/search_conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/text_utils.h"

namespace kelpo {
namespace {

TEST(KeywordPattern, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"pat*", "Pat Example", true},
      {"pat*", "PATRICIA", true},
      {"pat*", "Sam Patterson", false},  // contains it, does not start with it
      {"*pat*", "Sam Patterson", true},
      {"*pat*", "Pat Example", true},
      {"*pat*", "Sam Sample", false},
      {"pat example", "Pat Example", true},  // the whole text, letter case ignored
      {"pat", "Pat Example", false},
      {"*example", "Pat Example", true},
      {"*example", "Pat Examples", false},
      {"p?t*", "Pit stop", true},
      {"p?t", "pt", false},
      {"???", "abc", true},
      {"???", "abcd", false},
      {"*", "", true},
      {"*", "anything", true},
      {"**", "", true},
      {"", "", true},
      {"", "x", false},
      {"a", "", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXcYYb", false},
      {"a*b*c", "abc", true},
      {"a*bc*bc", "abcbc", true},
      {"*ab*ab*", "xabyab", true},
      {"*ab*ab*", "xaby", false},
      {"*?b", "b", false},
      {"*a?c*", "xxabbacy", false},
      {"*a?c*", "xxabbabcy", true},
      {"h\x82llo", "HELLO", true},  // accents drop as the upper-case map says
      {"*LLO", "h\x82llo", true},
      {"*\x82*", "HELLO", true},
      {"*[*", "a[b", true},  // other characters are themselves
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordPattern(c.pattern).matches(c.text), c.match)
        << "\"" << c.pattern << "\" against \"" << c.text << "\"";
    // The compiled pattern agrees with the program's plain wildcard matcher.
    EXPECT_EQ(wildcard_match(c.pattern, c.text, false) == 1, c.match) << c.pattern;
  }
}

TEST(KeywordPattern, AnyLengthAndContentIsSafe) {
  // Long patterns, patterns of stars and of every byte value: no crash, sensible answers.
  std::string all_bytes;
  for (int c = 1; c < 256; ++c) all_bytes += static_cast<char>(c);
  EXPECT_TRUE(KeywordPattern(all_bytes).matches(all_bytes.c_str()));
  const std::string stars(5000, '*');
  EXPECT_TRUE(KeywordPattern(stars).matches("x"));
  std::string many = "*";
  for (int i = 0; i < 2000; ++i) many += "a*";
  const std::string text(512, 'a');
  EXPECT_FALSE(KeywordPattern(many).matches(text.c_str()));
  EXPECT_TRUE(KeywordPattern("*" + std::string(511, 'a')).matches(text.c_str()));
}

TEST(SearchConditions, KeywordsOfACondition) {
  EXPECT_EQ(split_keywords("pat*~*sam*"), (std::vector<std::string>{"pat*", "*sam*"}));
  EXPECT_EQ(split_keywords(" pat* ^ sam ~~"), (std::vector<std::string>{"pat*", "sam"}));
  EXPECT_TRUE(split_keywords("").empty());
  EXPECT_TRUE(split_keywords("   ").empty());
  EXPECT_TRUE(split_keywords(nullptr).empty());
}

}  // namespace
}  // namespace kelpo
