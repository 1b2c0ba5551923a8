#include "writer/fidonet_address.h"

#include <cstdio>

namespace kelpo {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of a part up to `end`, read as a decimal number; other characters are skipped,
// as a number reader of the time would stop at them; the position moves past `end`.
uint16_t read_part(const char*& p, char end, int most) {
  uint32_t value = 0;
  bool in_number = true;
  for (int n = 0; *p && *p != end && n < most; ++p, ++n) {
    if (in_number && is_digit(*p))
      value = (value * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
    else
      in_number = false;
  }
  while (*p && *p != end) ++p;
  if (*p == end) ++p;
  return static_cast<uint16_t>(value);
}

}  // namespace

FidonetAddress parse_fidonet_address(const char* text) {
  FidonetAddress a;
  if (!text) return a;
  const char* p = text;
  while (*p && !is_digit(*p)) ++p;
  if (!*p) return a;
  // A text without ":" is net/node alone: the zone stays 0.
  bool has_zone = false, has_net = false, has_point = false;
  for (const char* q = p; *q; ++q) {
    if (*q == ':') has_zone = true;
    if (*q == '/') has_net = true;
    if (*q == '.') has_point = true;
  }
  if (has_zone) a.zone = read_part(p, ':', 10);
  if (has_net) a.net = read_part(p, '/', 10);
  a.node = read_part(p, '.', 10);
  if (has_point) {
    uint32_t value = 0;
    for (; is_digit(*p); ++p) value = (value * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFFu;
    a.point = static_cast<uint16_t>(value);
  }
  return a;
}

std::string format_fidonet_address(const FidonetAddress& a) {
  char text[40];
  if (a.point)
    std::snprintf(text, sizeof text, "%u:%u/%u.%u", a.zone, a.net, a.node, a.point);
  else
    std::snprintf(text, sizeof text, "%u:%u/%u", a.zone, a.net, a.node);
  return text;
}

}  // namespace kelpo
