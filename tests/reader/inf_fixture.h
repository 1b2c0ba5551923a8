#pragma once
// Area-information files for the tests, written byte by byte at the offsets boards use (not
// through the program's own record code, so that a misreading is not shared by both sides).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpo::test {

struct InfArea {
  std::string number, tag, title;
  uint16_t flags = 0;
};

struct InfLayout {
  uint16_t header_length = 1230;
  uint16_t area_length = 80;
  std::string packet_id;
};

inline void put_le16_at(std::string& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

inline void put_bytes_at(std::string& bytes, size_t at, const std::string& text) {
  bytes.replace(at, text.size(), text);
}

// The header carries recognisable user settings: password "secret" of type 2, the board
// "The Long Board Name Of Nowhere  ", user flags 0x0101, keywords "kw0".."kw9", filters
// "flt0".."flt9" and three macros of 79 letters each ('a', 'b', 'c'). Every area has network
// type 1.
inline std::string inf_file(const std::vector<InfArea>& areas, const InfLayout& layout = {}) {
  std::string bytes(std::max<size_t>(layout.header_length, 1230), '\0');
  put_le16_at(bytes, 976, layout.header_length);
  put_le16_at(bytes, 978, layout.area_length);
  put_bytes_at(bytes, 162, "secret");
  bytes[183] = 2;
  put_bytes_at(bytes, 235, "The Long Board Name Of Nowhere  ");
  put_le16_at(bytes, 307, 0x0101);
  for (int i = 0; i < 10; ++i) {
    put_bytes_at(bytes, 309 + i * 21, "kw" + std::to_string(i));
    put_bytes_at(bytes, 519 + i * 21, "flt" + std::to_string(i));
  }
  for (int i = 0; i < 3; ++i)
    put_bytes_at(bytes, 729 + i * 80, std::string(79, static_cast<char>('a' + i)));
  put_bytes_at(bytes, 987, layout.packet_id);
  for (const InfArea& a : areas) {
    std::string rec(80, '\0');
    put_bytes_at(rec, 0, a.number);
    put_bytes_at(rec, 6, a.tag);
    put_bytes_at(rec, 27, a.title);
    put_le16_at(rec, 77, a.flags);
    rec[79] = 1;
    bytes += rec;
  }
  return bytes;
}

}  // namespace kelpo::test
