#pragma once
// Fidonet addresses as the writing side reads and writes them ("zone:net/node.point").

#include <cstdint>
#include <string>

namespace kelpo {

struct FidonetAddress {
  uint16_t zone = 0;
  uint16_t net = 0;
  uint16_t node = 0;
  uint16_t point = 0;
};

// Skips to the first digit; zone up to ":", net up to "/", node up to ".", point the digits
// after it. A missing part is 0; a number too large for 16 bits keeps its low 16 bits, as
// the 16-bit fields of the files always did.
FidonetAddress parse_fidonet_address(const char* text);
// "zone:net/node", and ".point" when the point is not 0.
std::string format_fidonet_address(const FidonetAddress& address);

// The Internet address made from a Fidonet address and a name is
// fidonet_internet_address (settings/settings.h).

}  // namespace kelpo
