#pragma once
// What a screen cell holds: one Unicode character that takes exactly one terminal column. Code
// page 437 bytes (the program's own texts) become their glyphs; Unicode text (mail in the
// characters it was written in) is decoded from UTF-8 so that the 80-column grid never shifts:
// wide characters become a one-column stand-in, combining marks join the character before them
// where a precomposed form exists and are dropped otherwise, and bytes that are not UTF-8 show
// through code page 437.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cell.h"

namespace kelpo {

// Shown for a character that takes two columns (CJK, most emoji) and for C1 controls.
inline constexpr char32_t kWideStandIn = U'\uFFFD';

// The cell character of a code page 437 byte: its glyph (NUL stays NUL, shown as a blank).
char32_t cell_of_cp437(uint8_t byte);
// The code page 437 byte a cell character stands for, or -1 when code page 437 lacks it.
int cp437_of_cell(char32_t ch);

// Columns a character takes on a terminal: 0 for combining and zero-width ones, 2 for wide
// ones, 1 for the rest.
int char_columns(char32_t c);
// The precomposed form of `base` followed by the combining `mark`, or 0 when there is none.
char32_t compose_mark(char32_t base, char32_t mark);

// One character of UTF-8 text as the screen shows it.
struct Utf8Char {
  std::size_t length = 0;  // bytes taken (at least 1)
  char32_t cell = 0;       // the one-column cell character (a stand-in for a wide one)
  char32_t code = 0;       // the character itself; 0 when the byte was not UTF-8
  int columns = 1;         // 0 for a combining or zero-width character
};
// Reads the character at `pos` (< text.size()). A byte that does not start a valid sequence
// is taken alone, as code page 437; control characters show as the code page 437 symbols.
Utf8Char next_utf8_char(std::string_view text, std::size_t pos);

// Columns UTF-8 text takes on the screen.
std::size_t utf8_columns(std::string_view text);
// Bytes of UTF-8 text that fill at most `columns` columns (zero-width characters after the
// last one taken are kept with it).
std::size_t utf8_prefix_for_columns(std::string_view text, std::size_t columns);

// Text as the cells would show it, one UTF-8 character per cell.
std::string utf8_as_cells(std::string_view text);
// The characters of `count` cells as UTF-8 (NUL as a blank).
std::string cells_to_utf8(const Cell* cells, int count);

}  // namespace kelpo
