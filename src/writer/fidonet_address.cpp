#include "writer/fidonet_address.h"

#include <cctype>
#include <cstdio>

#include "text/text_utils.h"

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

std::string fidonet_to_internet(const char* fidonet_address, const char* name) {
  std::string local;
  for (const char* p = name ? name : ""; *p;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    if (!local.empty()) local += '.';
    for (; *p && *p != ' ' && *p != '\t'; ++p)
      local += static_cast<char>(to_lower_char(static_cast<unsigned char>(*p)));
  }
  const FidonetAddress a = parse_fidonet_address(fidonet_address);
  char host[80];
  if (a.point)
    std::snprintf(host, sizeof host, "p%u.f%u.n%u.z%u", a.point, a.node, a.net, a.zone);
  else
    std::snprintf(host, sizeof host, "f%u.n%u.z%u", a.node, a.net, a.zone);
  std::string out = local + "@" + host + kFidonetGatewayDomain;
  if (out.size() > kMadeInternetAddressMax) out.resize(kMadeInternetAddressMax);
  return out;
}

}  // namespace kelpo
