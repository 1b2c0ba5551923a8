#pragma once
// Reading record bytes in tests, written apart from the program's own field code so that a
// layout test does not share the code it checks.

#include <cstdint>
#include <cstring>
#include <string>

namespace kelpo::test {

inline uint16_t le16(const uint8_t* b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
inline uint32_t le32(const uint8_t* b) {
  return le16(b) | static_cast<uint32_t>(le16(b + 2)) << 16;
}
// The text of a fixed field: up to its first NUL or its width.
inline std::string text_at(const uint8_t* b, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(b),
                     strnlen(reinterpret_cast<const char*>(b), size));
}

}  // namespace kelpo::test
