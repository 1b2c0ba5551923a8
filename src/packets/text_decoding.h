#pragma once
// Message texts as today's mail writes them, made readable on a Unicode screen: MIME bodies,
// RFC 2047 header words, the charset kludges of Fidonet texts. Every result is UTF-8; whatever
// cannot be decoded is taken byte by byte as code page 437, so nothing is hidden and no input
// makes a decoder fail.

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace kelpo {

// Code page 437 bytes as UTF-8 (declared with the screen's code page table in
// platform/codepage.h: every byte its glyph).
std::string cp437_to_utf8(std::string_view bytes);

// Bytes in `charset` (any name iconv knows: "ISO-8859-1", "windows-1252", "KOI8-R", "CP866",
// "UTF-8" ...) as UTF-8. An unknown charset, or a byte sequence the charset does not define,
// is taken as code page 437 for what fails. Line ends and control bytes stay as they are.
std::string charset_to_utf8(std::string_view bytes, std::string_view charset);

// A header value with its RFC 2047 encoded words decoded, also when folded or mixed with plain
// text. Text outside words is kept when it is valid UTF-8, else taken as code page 437.
std::string decode_header_value(std::string_view raw);

// A whole stored Internet or SOUP message (its header block, a blank line, the body) made
// readable: the header block with every value decoded, a blank line, then the shown body.
// Quoted-printable and base64 text parts are decoded and their charset converted;
// multipart/alternative shows its text/plain part; every other part is one line naming its
// type, name and size. Lines end in LF. Damaged input (a part without its end, base64 with
// garbage) gives what can be decoded.
std::string decode_rfc_message(std::string_view message);

// A Bluewave or QWK message text in the charset its CHRS, CHARSET or CODEPAGE kludge names
// (CP437, CP850, CP866, LATIN-1, UTF-8 and the rest iconv knows), as UTF-8. No kludge, or one
// naming nothing known: code page 437. Line ends and kludge lines are kept; a QWK text (lines
// ended by 0xE3 and by nothing else) gets LF line ends, since 0xE3 is a letter in every charset.
std::string decode_fidonet_text(std::string_view text);

// The charset the kludges of a Fidonet text name, as written ("CP866", "LATIN-1", "UTF-8"; a
// CODEPAGE number as "CP866"); empty when they name none. Whether iconv knows it is not checked.
std::string fidonet_text_charset(std::string_view text);

// Lower case for the Latin, Cyrillic and Greek letters of UTF-8 text, for searching without
// regard to case. Every other byte, and invalid UTF-8, is kept as it is.
std::string fold_case_utf8(std::string_view text);

}  // namespace kelpo
