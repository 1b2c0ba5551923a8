// Bounded copies: at most size - 1 characters, and the output always ends with NUL.
#include <cstring>

#include "platform/assertion.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// Length of a text, looking no further than `limit` characters.
std::size_t bounded_length(const char* text, std::size_t limit) {
  return strnlen(text, limit);
}

}  // namespace

char* u4ncpy(char* out, const char* text, std::size_t size) {
  KELPO_ASSERT(out != nullptr, "u4ncpy");
  KELPO_ASSERT(size > 0, "u4ncpy");
  std::size_t n = text ? bounded_length(text, size - 1) : 0;
  if (n) std::memmove(out, text, n);  // the text may lie inside the output
  out[n] = 0;
  return out;
}

char* u4ncat(char* out, const char* text, std::size_t size) {
  KELPO_ASSERT(out != nullptr, "u4ncpy");
  KELPO_ASSERT(size > 0, "u4ncpy");
  // An output already too long for its size is cut, so the result is still terminated.
  std::size_t used = bounded_length(out, size - 1);
  std::size_t n = text ? bounded_length(text, size - 1 - used) : 0;
  if (n) std::memmove(out + used, text, n);
  out[used + n] = 0;
  return out;
}

}  // namespace kelpo
