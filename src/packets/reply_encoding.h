#pragma once
// Replies in the charset their writer used, declared so that the other end reads them as
// written. The texts stay as the editor wrote them; only the labels are added, and a reply of
// plain ASCII is left exactly as it was.

#include <string>
#include <string_view>

namespace kelpo {

// An RFC 822 reply (header lines, an empty line, the text; LF line ends). When it holds
// bytes outside ASCII, header values with such bytes become RFC 2047 words (address headers
// keep their addresses plain), and a message without a Content-Type gains MIME-Version,
// Content-Type text/plain with its charset (UTF-8 when valid, else the code page the program
// writes, IBM437) and Content-Transfer-Encoding 8bit. ASCII-only messages come back unchanged.
std::string label_rfc_reply(std::string message);

// The CHRS kludge line (with CR LF) that names the charset of a Fidonet reply text: "UTF-8 4"
// for valid UTF-8 beyond ASCII, "CP437 2" for other 8-bit text; empty for ASCII, and for a
// text that names its charset already.
std::string fidonet_charset_kludge(std::string_view text);

}  // namespace kelpo
