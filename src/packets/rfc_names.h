#pragma once
// Names and addresses out of RFC 822 field values, as the mailbox import files them.

#include <cstddef>
#include <string>

namespace kelpo {

// The display name of an address value (leading blanks skipped): without "<" the text in the
// first pair of double quotes, else in the first pair of parentheses, else before the first
// "@"; starting with "<" the text between "<" and "@"; with "<" later the text before it (at
// most 39 characters). Trailing blanks and one pair of
// surrounding double quotes go; an empty result is the whole value. Cut to size - 1.
std::string rfc_display_name(const std::string& value, std::size_t size);

// The bare address of a value: the text after "<" up to ">" (or the end), else before a "(",
// else the whole value; blanks around it removed.
std::string rfc_bare_address(const std::string& value);

}  // namespace kelpo
