/*
 * Picks a display name or a bare address out of an address value by searching for its marks,
 * without parsing the full address syntax. The name is chosen by where "<" stands, then stripped
 * and cut to size. Malformed input gives a best guess, not an error.
 */
#include "packets/rfc_names.h"

#include <algorithm>

namespace kelpo {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string trimmed_right(std::string s) {
  while (!s.empty() && is_blank(s.back())) s.pop_back();
  return s;
}

std::string trimmed(const std::string& s) {
  std::size_t at = 0;
  while (at < s.size() && is_blank(s[at])) ++at;
  return trimmed_right(s.substr(at));
}

// The text between the first `open` and the next `close` after it; false without a pair.
bool between(const std::string& s, char open, char close, std::string& out) {
  const std::size_t a = s.find(open);
  if (a == std::string::npos) return false;
  const std::size_t b = s.find(close, a + 1);
  if (b == std::string::npos) return false;
  out = s.substr(a + 1, b - a - 1);
  return true;
}

}  // namespace

std::string rfc_display_name(const std::string& value, std::size_t size) {
  std::size_t at = 0;
  while (at < value.size() && is_blank(value[at])) ++at;
  const std::string v = value.substr(at);
  std::string name;
  const std::size_t angle = v.find('<');
  if (angle == std::string::npos) {
    // Quotes win over parentheses, and both win over the address: a@b (Ann) gives Ann, a@b alone
    // gives a. Without an "@" the whole value is taken.
    if (!between(v, '"', '"', name) && !between(v, '(', ')', name)) name = v.substr(0, v.find('@'));
  } else if (angle == 0) {
    // The search starts behind the "<", so close - 1 is the length: in <ann@b> the "@" is at 4 and
    // the name has 3 characters.
    const std::size_t close = v.find_first_of("@>", 1);
    name = v.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    name = v.substr(0, std::min<std::size_t>(angle, 39));
  }
  name = trimmed_right(name);
  // This has to follow the trimming: in "Ann" <a@b> a blank stands between the closing quote and
  // the "<".
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  // Empty quotes or parentheses leave no name, so the value itself stands in for it.
  if (trimmed(name).empty()) name = trimmed_right(v);
  if (size > 0 && name.size() > size - 1) name.resize(size - 1);
  return name;
}

std::string rfc_bare_address(const std::string& value) {
  std::string address;
  if (const std::size_t angle = value.find('<'); angle != std::string::npos) {
    // An address whose ">" was lost still is the address.
    const std::size_t close = value.find('>', angle + 1);
    address =
        value.substr(angle + 1, close == std::string::npos ? std::string::npos : close - angle - 1);
  } else {
    const std::size_t paren = value.find('(');
    address = paren == std::string::npos ? value : value.substr(0, paren);
  }
  return trimmed(address);
}

}  // namespace kelpo
