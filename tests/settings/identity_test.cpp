/*
 * Checks the program's naming texts against fixed tables: one table runs the name, id and
 * tear-line lookups over message kinds, the other runs the tagline banner over tagline lengths.
 * Kinds 7 and -1 expect the same texts as kind 0, so an unknown kind falls back to the first
 * entry.
 */
#include "settings/identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kelpo {
namespace {

TEST(Identity, KindTexts) {
  struct Row {
    int kind;
    const char *short_name, *long_name, *id, *tear;
  };
  const Row rows[] = {
      {0, "BW", "Bluewave", "Kelpo", "~~~ Kelpo/1.20b"},
      {1, "QWK", "QWK", "Kelpo/QWK", "~~~ Kelpo/QWK/1.20b"},
      {2, "Int", "Internet", "Kelpo", "~~~ Kelpo/1.20b"},
      {3, "SOUP", "SOUP", "Kelpo/SOUP", "~~~ Kelpo/SOUP/1.20b"},
      {7, "BW", "Bluewave", "Kelpo", "~~~ Kelpo/1.20b"},  // out of range: no crash
      {-1, "BW", "Bluewave", "Kelpo", "~~~ Kelpo/1.20b"},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(kind_short_name(r.kind), r.short_name) << r.kind;
    EXPECT_STREQ(kind_long_name(r.kind), r.long_name) << r.kind;
    EXPECT_STREQ(program_id(r.kind), r.id) << r.kind;
    EXPECT_STREQ(tear_line(r.kind), r.tear) << r.kind;
    EXPECT_LE(std::strlen(tear_line(r.kind)), 29u);
  }
  EXPECT_STREQ(program_version(), "1.20b");
  EXPECT_STREQ(ini_version(), "00014");
}

// The banner alone is 21 characters, so a 63-character tagline gives 21 + 63 - 5 = 79 and stays on
// the line, while 64 gives 80 and adds a newline. A null tagline counts as empty.
TEST(Identity, TaglineBannerBreaksBeforeColumnEighty) {
  const std::string banner = "---\n \xFE Kelpo 1.20b \xFE ";
  ASSERT_EQ(banner.size(), 21u);
  struct Row {
    const char* tagline;
    bool breaks;
  };
  // banner + tagline - 5 reaches 80 at a tagline of 64 characters
  const std::string fits(63, 'x'), reaches(64, 'x');
  const Row rows[] = {
      {nullptr, false}, {"", false}, {fits.c_str(), false}, {reaches.c_str(), true}};
  for (const Row& r : rows) {
    EXPECT_EQ(std::string(tagline_banner(r.tagline)), r.breaks ? banner + "\n" : banner)
        << (r.tagline ? std::strlen(r.tagline) : 0);
  }
}

}  // namespace
}  // namespace kelpo
