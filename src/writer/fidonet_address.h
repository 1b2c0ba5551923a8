#pragma once
// Fidonet addresses as the writing side reads and writes them ("zone:net/node.point"), and
// the Internet address of a Fidonet user behind the Internet gateway.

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

// The domain of the Fidonet-to-Internet gateway: the usual FidoNet Internet domain.
inline constexpr char kFidonetGatewayDomain[] = ".fidonet.org";
inline constexpr std::size_t kMadeInternetAddressMax = 99;

// "first.last@p<point>.f<node>.n<net>.z<zone>.fidonet.org": the name trimmed, in lower case,
// its words joined by "."; the point part only when it is not 0. At most 99 characters.
std::string fidonet_to_internet(const char* fidonet_address, const char* name);

}  // namespace kelpo
