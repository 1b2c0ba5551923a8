// The message decoders over outside text. The first byte chooses the decoder (even: a stored
// Internet message, odd: a Fidonet text); every result must be valid UTF-8, and case folding
// must keep its length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "packets/text_decoding.h"

namespace {

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c & 0xF0) == 0xE0 ? 3
                                 : (c >= 0xF0 && c <= 0xF4)   ? 4
                                                              : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string decoded = (data[0] & 1) ? decode_fidonet_text(text) : decode_rfc_message(text);
  if (!valid_utf8(decoded)) __builtin_trap();
  if (fold_case_utf8(decoded).size() != decoded.size()) __builtin_trap();
  const std::string_view first_line = text.substr(0, text.find('\n'));
  if (!valid_utf8(decode_header_value(first_line))) __builtin_trap();
  return 0;
}
