#pragma once
// Code page 437, the character set of every cell and text: its Unicode glyphs for output and
// the way back for typed characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpo {

// The glyph of a byte as the screen shows it; 0x01-0x1F and 0x7F are the symbols of the
// display (smileys, arrows, the house), and NUL shows as a blank.
char32_t cp437_glyph(uint8_t byte);

// The byte for a typed character: -1 for control characters and for characters that code page
// 437 cannot show.
int cp437_from_unicode(char32_t c);

std::string utf8_encode(char32_t c);
// Decodes one character at `pos`. Returns its length (0 when the bytes end inside it) and sets
// `out`; an invalid byte gives length 1 and U+FFFD.
size_t utf8_decode(std::string_view text, size_t pos, char32_t& out);

std::string cp437_to_utf8(std::string_view cp437);
// ASCII passes unchanged, the symbols of 0x01-0x1F and 0x7F map back to their bytes, and
// characters without a code page 437 form become `missing`.
std::string utf8_to_cp437(std::string_view utf8, char missing = '?');

}  // namespace kelpo
