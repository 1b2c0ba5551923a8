#include "packets/text_decoding.h"

#include <gmime/gmime.h>
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

namespace kelpo {

namespace {

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// One code page 437 byte appended as text: control bytes (line ends, tabs, the ^A of kludge
// lines) stay as they are; the upper half becomes its glyph.
void append_cp437(std::string& out, unsigned char c) {
  if (c < 0x80)
    out += static_cast<char>(c);
  else
    out += utf8_encode(cp437_glyph(c));
}

// The length of the valid UTF-8 sequence at `pos`, or 0 when it is not one.
std::size_t valid_utf8_at(std::string_view s, std::size_t pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(pos);
  if (c < 0x80) return 1;
  std::size_t len;
  char32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07;
  } else {
    return 0;
  }
  if (pos + len > s.size()) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(pos + i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(pos + i) & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

// Valid UTF-8 kept, every other byte taken as code page 437.
void append_utf8_or_cp437(std::string& out, std::string_view s) {
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = valid_utf8_at(s, i);
    if (len) {
      i += len;
      continue;
    }
    out.append(s.substr(start, i - start));
    append_cp437(out, static_cast<unsigned char>(s[i]));
    start = ++i;
  }
  out.append(s.substr(start));
}

std::string utf8_or_cp437(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_utf8_or_cp437(out, s);
  return out;
}

std::string upper_name(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '"') continue;
    n += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return n;
}

// Charset names of mail and of Fidonet kludges that iconv spells otherwise.
std::string iconv_name(std::string_view charset) {
  std::string n = upper_name(charset);
  if (n == "LATIN-1") return "ISO-8859-1";
  if (n.rfind("LATIN-", 0) == 0) {
    static const std::map<std::string, std::string, std::less<>> latin = {
        {"LATIN-2", "ISO-8859-2"}, {"LATIN-3", "ISO-8859-3"},  {"LATIN-4", "ISO-8859-4"},
        {"LATIN-5", "ISO-8859-9"}, {"LATIN-6", "ISO-8859-10"}, {"LATIN-9", "ISO-8859-15"}};
    auto it = latin.find(n);
    if (it != latin.end()) return it->second;
  }
  if (n == "+7_FIDO" || n == "+7") return "CP866";
  if (n == "IBMPC" || n == "PC-8" || n == "X-IBM437") return "CP437";
  if (n == "UTF8") return "UTF-8";
  return n;
}

bool is_utf8_name(const std::string& n) {
  return n == "UTF-8" || n == "US-ASCII" || n == "ASCII" || n == "ANSI_X3.4-1968";
}

// Open conversions to UTF-8, kept per charset name for the life of the thread; an unknown
// name is remembered as such.
iconv_t converter_for(const std::string& name) {
  struct Cache {
    std::map<std::string, iconv_t> open;
    ~Cache() {
      for (auto& [n, cd] : open)
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  };
  thread_local Cache cache;
  auto it = cache.open.find(name);
  if (it != cache.open.end()) return it->second;
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cache.open.size() < 64) cache.open.emplace(name, cd);
  return cd;
}

}  // namespace

std::string charset_to_utf8(std::string_view bytes, std::string_view charset) {
  const std::string name = iconv_name(charset);
  if (is_ascii(bytes)) return std::string(bytes);
  if (is_utf8_name(name)) return utf8_or_cp437(bytes);
  iconv_t cd = converter_for(name);
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) append_cp437(out, c);
    return out;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.reserve(bytes.size() * 2);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = buffer;
    std::size_t o_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte the charset does not define, or a sequence cut off at the end: that byte as
    // code page 437, then on from the next one.
    append_cp437(out, static_cast<unsigned char>(*in));
    ++in, --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* o = buffer;
  std::size_t o_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  return out;
}

namespace {

void init_gmime_once() {
  static const bool done = [] {
    g_mime_init();
    return true;
  }();
  (void)done;
}

struct Unref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

struct ParserOptionsFree {
  void operator()(GMimeParserOptions* o) const { g_mime_parser_options_free(o); }
};

// Lenient parsing of encoded words; raw 8-bit text is UTF-8 when valid, else code page 437.
GMimeParserOptions* parser_options() {
  init_gmime_once();
  static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options([] {
    GMimeParserOptions* o = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    const char* fallback[] = {"UTF-8", "IBM437", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
    return o;
  }());
  return options.get();
}

}  // namespace

std::string decode_header_value(std::string_view raw) {
  // Unfolding: the line breaks of a folded value go, their blanks stay.
  std::string value;
  value.reserve(raw.size());
  for (char c : raw)
    if (c != '\r' && c != '\n' && c != '\0') value += c;
  if (value.find("=?") == std::string::npos) return utf8_or_cp437(value);
  char* decoded = g_mime_utils_header_decode_text(parser_options(), value.c_str());
  if (!decoded) return utf8_or_cp437(value);
  std::string out = utf8_or_cp437(decoded);
  g_free(decoded);
  return out;
}

std::string decode_rfc_message(std::string_view message) {
  // First version: the header block decoded, the body kept as valid UTF-8 or code page 437.
  std::string out;
  std::size_t pos = 0;
  while (pos < message.size()) {
    std::size_t end = message.find('\n', pos);
    if (end == std::string_view::npos) end = message.size();
    std::string_view line = message.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end + 1;
    if (line.empty()) break;
    out += decode_header_value(line);
    out += '\n';
  }
  out += '\n';
  if (pos < message.size()) append_utf8_or_cp437(out, message.substr(pos));
  return out;
}

std::string decode_fidonet_text(std::string_view text) {
  return utf8_or_cp437(text);
}

std::string fold_case_utf8(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace kelpo
