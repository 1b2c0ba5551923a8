/*
 * Checks how UTF-8 text becomes screen cells. The first test runs one table through both
 * utf8_as_cells and utf8_columns, so the cells and their count have to agree. The second cuts text
 * at a column limit, and the last takes code page 437 bytes to cells and back. Bytes that are not
 * valid UTF-8 are expected as one code page 437 character each.
 */
#include "platform/cell_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/codepage.h"

namespace kelpo {
namespace {

TEST(CellText, Utf8BecomesOneColumnCells) {
  const struct {
    const char* what;
    std::string utf8;
    std::string cells;
    std::size_t columns;
  } cases[] = {
      {"accented Latin", "Grüße, déjà", "Grüße, déjà", 11},
      {"Cyrillic and Greek", "Привет αβγ", "Привет αβγ", 10},
      {"a combining mark joins its letter", "e\xCC\x81t\xC3\xA9", "ét\u00E9", 3},
      {"Cyrillic with a combining breve", "\xD0\xB8\xCC\x86", "\u0439", 1},
      {"a mark without a precomposed form is left out", "x\xCC\x81y", "xy", 2},
      {"a mark at the start is left out", "\xCC\x81x", "x", 1},
      {"zero-width characters take no cell", "a\u200Bb\uFEFF", "ab", 2},
      {"wide characters are one stand-in each", "\u4E2D\u6587!", "\uFFFD\uFFFD!", 3},
      {"emoji are wide", "ok \U0001F600", "ok \uFFFD", 4},
      {"C1 controls show as the stand-in", "a\xC2\x85", "a\uFFFD", 2},
      {"control bytes show as code page 437 symbols", "\x01\x7F", "\u263A\u2302", 2},
      {"an invalid byte shows through code page 437",
       "a\xFF"
       "b\x82",
       "a\u00A0b\u00E9", 4},
      {"a sequence cut at the end", "ab\xD0", "ab\u2568", 3},
      {"an overlong form is two bytes", "\xC0\xAF", "\u2514\u00BB", 2},
      {"a surrogate is three bytes", "\xED\xA0\x80", "\u03C6\u00E1\u00C7", 3},
      {"a continuation byte alone", "\x80x", "\u00C7x", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_as_cells(c.utf8), c.cells) << c.what;
    EXPECT_EQ(utf8_columns(c.utf8), c.columns) << c.what;
  }
}

TEST(CellText, PrefixesByColumns) {
  // The answer is a length in bytes: three Cyrillic letters of two bytes each make 6.
  EXPECT_EQ(utf8_prefix_for_columns("Привет", 3), 6u);
  EXPECT_EQ(utf8_prefix_for_columns("e\xCC\x81x", 1), 3u);  // the mark stays with its letter
  EXPECT_EQ(utf8_prefix_for_columns("abc", 10), 3u);
  EXPECT_EQ(utf8_prefix_for_columns("abc", 0), 0u);
}

TEST(CellText, Cp437BytesAndCellsRoundTrip) {
  for (int b = 0; b < 256; ++b) {
    const char32_t cell = cell_of_cp437(static_cast<uint8_t>(b));
    EXPECT_EQ(cp437_of_cell(cell), b) << b;
  }
  // Byte 0 keeps a cell of its own. As a space it would come back as 32 and break the round trip
  // above.
  EXPECT_EQ(cell_of_cp437(0), U'\0');
  EXPECT_EQ(cell_of_cp437(0xC4), U'\u2500');
  EXPECT_EQ(cp437_of_cell(U'\u0416'), -1);  // Ж: Unicode text only
  EXPECT_EQ(char_columns(U'\u4E2D'), 2);
  EXPECT_EQ(char_columns(U'\u0301'), 0);
  EXPECT_EQ(char_columns(U'Ж'), 1);
  EXPECT_EQ(compose_mark(U'A', U'\u030A'), U'\u00C5');
  EXPECT_EQ(compose_mark(U'q', U'\u030A'), U'\0');
}

}  // namespace
}  // namespace kelpo
