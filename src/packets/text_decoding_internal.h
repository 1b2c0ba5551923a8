#pragma once
// Pieces shared by the text decoders: the code page 437 fall-back, UTF-8 checking, GMime's
// one-time start and its transfer decoders. Not for use outside them.

#include <string>
#include <string_view>

namespace kelpo::decoding {

bool is_ascii(std::string_view s);
// ASCII letters compared without regard to case (names of headers, types, encodings).
bool equal_nocase(std::string_view a, std::string_view b);
// One code page 437 byte as text: control bytes (line ends, tabs, the ^A of kludge lines) stay
// as they are, the upper half becomes its glyph.
void append_cp437(std::string& out, unsigned char c);
// Valid UTF-8 kept, every other byte taken as code page 437.
void append_utf8_or_cp437(std::string& out, std::string_view s);
std::string utf8_or_cp437(std::string_view s);
bool valid_utf8(std::string_view s);
// charset_to_utf8, appended to `out`.
void append_charset_to_utf8(std::string& out, std::string_view bytes, std::string_view charset);

// CR LF pairs become LF; a text without CR is returned as it is.
std::string lf_line_ends(std::string s);
// The same in place, from `from` on.
void lf_line_ends_from(std::string& s, std::size_t from);

// Transfer decoding by GMime: base64 skips what is not base64, quoted-printable keeps what is
// not a valid escape. `q_words` decodes RFC 2047's Q form (an underscore for a blank).
std::string base64_decode(std::string_view encoded);
std::string quoted_printable_decode(std::string_view encoded, bool q_words = false);

void init_gmime_once();

}  // namespace kelpo::decoding
