#pragma once
// The RFC 822 header block of a message in a list window: read through, or one line chosen
// for its value (the address capture takes a header's value this way).

#include <cstddef>
#include <string>

namespace kelpo {

// Shows the `length` bytes of the header block under "<< RFC Header>>" in the control-line
// colour, every line shown whatever the control-line setting. Esc leaves; Enter leaves too,
// and with `value` hands back the value of the line under the bar (its text after the first
// ":", leading blanks dropped) and returns true. While decoding is on, each header shows on one
// line (its folds joined) with its encoded words decoded; the value handed back is then the
// decoded one (in code page 437 when every character has a glyph there), or the stored one when
// it holds no encoded word (an address, a message id).
bool show_rfc_header(const char* block, std::size_t length, std::string* value = nullptr);

// The value of a header line as above: what follows its first ":" (the whole line without
// one), leading blanks dropped.
std::string header_line_value(const std::string& line);

}  // namespace kelpo
