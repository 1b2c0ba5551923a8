#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelpo {
namespace {

TEST(Codepage, GlyphsOfTheWholeTable) {
  const struct {
    uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0A, U'\u25D9'}, {0x1F, U'\u25BC'},
      {0x41, U'A'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (auto c : cases) EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
  // every byte but NUL has its own glyph, so text survives the way out and back
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) seen.insert(cp437_glyph(static_cast<uint8_t>(b)));
  EXPECT_EQ(seen.size(), 255u);
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all)), all);
}

TEST(Codepage, TypedCharacters) {
  EXPECT_EQ(cp437_from_unicode(U'a'), 'a');
  EXPECT_EQ(cp437_from_unicode(U'\u00E9'), 0x82);  // é
  EXPECT_EQ(cp437_from_unicode(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_from_unicode(U'\u03B2'), 0xE1);  // beta for the sharp s
  EXPECT_EQ(cp437_from_unicode(U'\u4E2D'), -1);    // no code page 437 form
  EXPECT_EQ(cp437_from_unicode(U'\u263A'), -1);    // the symbols of control bytes are not typed
  EXPECT_EQ(cp437_from_unicode(U'\x01'), -1);
}

TEST(Codepage, Utf8EdgeCases) {
  char32_t c;
  EXPECT_EQ(utf8_decode("\xe2\x94", 0, c), 0u);  // cut short
  EXPECT_EQ(utf8_decode("\xc0\xaf", 0, c), 2u);  // overlong
  EXPECT_EQ(c, U'\uFFFD');
  EXPECT_EQ(utf8_decode("\x80", 0, c), 1u);
  EXPECT_EQ(c, U'\uFFFD');
  EXPECT_EQ(utf8_to_cp437("a\xe4\xb8\xad"
                          "b\xe2"),
            "a?b?");
  EXPECT_EQ(utf8_encode(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace kelpo
