#include "packets/text_decoding.h"

#include <iconv.h>
#include "packets/gmime_lazy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

#include "packets/text_decoding_internal.h"

namespace kelpo {

namespace decoding {

bool is_ascii(std::string_view s) {
  // Eight bytes at a time: most mail is ASCII, and this runs over every message shown.
  const char* p = s.data();
  std::size_t i = 0;
  while (i + 64 <= s.size()) {
    uint64_t acc = 0;
    for (int k = 0; k < 8; ++k, i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      acc |= w;
    }
    if (acc & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
  return true;
}

bool equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void append_cp437(std::string& out, unsigned char c) {
  if (c < 0x80)
    out += static_cast<char>(c);
  else
    out += utf8_encode(cp437_glyph(c));
}

namespace {

// The length of the valid UTF-8 sequence at `pos` (not ASCII), or 0 when it is not one.
std::size_t valid_utf8_at(std::string_view s, std::size_t pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(pos);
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

}  // namespace

namespace {

// The first byte at or after `i` that is not ASCII (or the end).
std::size_t skip_ascii(std::string_view s, std::size_t i) {
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

}  // namespace

void append_utf8_or_cp437(std::string& out, std::string_view s) {
  std::size_t start = 0, i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i = skip_ascii(s, i);
      continue;
    }
    if (const std::size_t len = valid_utf8_at(s, i)) {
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
  if (valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  append_utf8_or_cp437(out, s);
  return out;
}

bool valid_utf8(std::string_view s) {
  if (is_ascii(s)) return true;
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i = skip_ascii(s, i);
      continue;
    }
    const std::size_t len = valid_utf8_at(s, i);
    if (!len) return false;
    i += len;
  }
  return true;
}

std::string lf_line_ends(std::string s) {
  lf_line_ends_from(s, 0);
  return s;
}

void lf_line_ends_from(std::string& s, std::size_t from) {
  std::size_t at = s.find('\r', from);
  if (at == std::string::npos) return;
  std::size_t to = at;
  for (; at < s.size(); ++at) {
    if (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n') continue;
    s[to++] = s[at];
  }
  s.resize(to);
}

std::string base64_decode(std::string_view encoded) {
  std::string out(encoded.size() / 4 * 3 + 3, '\0');
  int state = 0;
  guint32 save = 0;
  const std::size_t n = g_mime_encoding_base64_decode_step(
      reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  return out;
}

std::string quoted_printable_decode(std::string_view encoded, bool q_words) {
  std::string in(encoded);
  if (q_words)
    for (char& c : in)
      if (c == '_') c = ' ';
  std::string out(in.size() + 3, '\0');
  int state = 0;
  guint32 save = 0;
  const std::size_t n = g_mime_encoding_quoted_decode_step(
      reinterpret_cast<const unsigned char*>(in.data()), in.size(),
      reinterpret_cast<unsigned char*>(out.data()), &state, &save);
  out.resize(n);
  // An escape cut off by the end of the text is kept as it stood.
  if (state > 0 && n + static_cast<std::size_t>(state) <= in.size())
    out.append(in.substr(in.size() - static_cast<std::size_t>(state)));
  return out;
}

void init_gmime_once() {
  static const bool done = [] {
    g_mime_init();
    return true;
  }();
  (void)done;
}

}  // namespace decoding

using namespace decoding;

namespace {

std::string upper_name(std::string_view name) {
  std::string n;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '"' || c == '\'') continue;
    n += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return n;
}

// Charset names of mail and of Fidonet kludges, as iconv knows them. Mail labelled Latin-1 or
// ASCII is often Windows-1252 (quotes, dashes and the euro sign in 0x80-0x9F, which Latin-1
// leaves to invisible controls), so those labels read as Windows-1252.
std::string iconv_name(std::string_view charset) {
  std::string n = upper_name(charset);
  if (n == "LATIN-1" || n == "ISO-8859-1" || n == "ISO8859-1" || n == "LATIN1" || n == "ISO_8859-1")
    return "WINDOWS-1252";
  static const std::map<std::string, std::string, std::less<>> aliases = {
      {"LATIN-2", "ISO-8859-2"},  {"LATIN-3", "ISO-8859-3"},
      {"LATIN-4", "ISO-8859-4"},  {"LATIN-5", "ISO-8859-9"},
      {"LATIN-6", "ISO-8859-10"}, {"LATIN-9", "ISO-8859-15"},
      {"+7_FIDO", "CP866"},       {"+7", "CP866"},
      {"IBMPC", "CP437"},         {"PC-8", "CP437"},
      {"X-IBM437", "CP437"},      {"UTF8", "UTF-8"},
      {"MAC", "MACINTOSH"},       {"ALT", "CP866"},
      {"X-CP866", "CP866"},
  };
  auto it = aliases.find(n);
  return it == aliases.end() ? n : it->second;
}

bool is_utf8_name(const std::string& n) {
  return n == "UTF-8" || n == "US-ASCII" || n == "ASCII" || n == "ANSI_X3.4-1968" ||
         n == "UNKNOWN-8BIT" || n.empty();
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// Open conversions to UTF-8, kept per charset name for the life of the thread; an unknown
// name is remembered as such.
iconv_t converter_for(const std::string& name) {
  struct Cache {
    std::map<std::string, iconv_t, std::less<>> open;
    ~Cache() {
      for (auto& [n, cd] : open)
        if (cd != kNoConverter) iconv_close(cd);
    }
  };
  thread_local Cache cache;
  auto it = cache.open.find(name);
  if (it != cache.open.end()) return it->second;
  iconv_t cd = kNoConverter;
  // Only plain charset names reach iconv: its "//" suffixes would change what it does, and it
  // drops other bytes from a name, so "\xFF\xFFUTF-8" would open UTF-8 to UTF-8, which copies
  // without checking.
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_.:+()", c);
  });
  if (name.size() < 40 && plain && !name.empty()) cd = iconv_open("UTF-8", name.c_str());
  if (cache.open.size() >= 64) {
    // Names from mail are outside input: keep the cache small.
    for (auto& [n, c] : cache.open)
      if (c != kNoConverter) iconv_close(c);
    cache.open.clear();
  }
  cache.open.emplace(name, cd);
  return cd;
}

bool known_charset(std::string_view charset) {
  const std::string name = iconv_name(charset);
  return is_utf8_name(name) || converter_for(name) != kNoConverter;
}

}  // namespace

std::string charset_to_utf8(std::string_view bytes, std::string_view charset) {
  if (is_ascii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  decoding::append_charset_to_utf8(out, bytes, charset);
  return out;
}

void decoding::append_charset_to_utf8(std::string& out, std::string_view bytes,
                                      std::string_view charset) {
  if (is_ascii(bytes)) {
    out.append(bytes);
    return;
  }
  const std::string name = iconv_name(charset);
  if (is_utf8_name(name)) return append_utf8_or_cp437(out, bytes);
  iconv_t cd = converter_for(name);
  if (cd == kNoConverter) {
    for (unsigned char c : bytes) append_cp437(out, c);
    return;
  }
  const std::size_t start = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* o = buffer;
    std::size_t o_left = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte the charset does not define, or a sequence cut off by the end: that byte as code
    // page 437, then on from the next one.
    append_cp437(out, static_cast<unsigned char>(*in));
    ++in, --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* o = buffer;
  std::size_t o_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buffer, static_cast<std::size_t>(o - buffer));
  // iconv's UTF-8 is trusted no further than it must be: what is not UTF-8 goes through code
  // page 437.
  if (!valid_utf8(std::string_view(out).substr(start))) {
    const std::string converted = out.substr(start);
    out.resize(start);
    append_utf8_or_cp437(out, converted);
  }
}

namespace {

// One RFC 2047 encoded word: =?charset?B|Q?text?= (a language after "*" in the charset).
struct EncodedWord {
  std::size_t end = 0;  // just after the closing "?="
  std::string_view charset, text;
  char encoding = 0;
};

enum class WordScan { kWord, kNoWord, kNoMoreWords };

WordScan word_at(std::string_view s, std::size_t at, EncodedWord& w) {
  if (s.compare(at, 2, "=?") != 0) return WordScan::kNoWord;
  const std::size_t q1 = s.find('?', at + 2);
  if (q1 == std::string_view::npos) return WordScan::kNoMoreWords;
  if (q1 == at + 2 || q1 + 2 >= s.size() || s[q1 + 2] != '?') return WordScan::kNoWord;
  const std::string_view charset = s.substr(at + 2, q1 - at - 2);
  if (charset.find_first_of(" \t=") != std::string_view::npos) return WordScan::kNoWord;
  const char e = static_cast<char>(s[q1 + 1] & ~0x20);
  if (e != 'B' && e != 'Q') return WordScan::kNoWord;
  // No end here means no end for any later word either: the scan stops (and stays linear).
  const std::size_t close = s.find("?=", q1 + 3);
  if (close == std::string_view::npos) return WordScan::kNoMoreWords;
  w.charset = charset.substr(0, charset.find('*'));
  w.encoding = e;
  w.text = s.substr(q1 + 3, close - q1 - 3);
  w.end = close + 2;
  return WordScan::kWord;
}

// The words' bytes are decoded first and converted together, so that a character split
// across two adjacent words of one charset comes out whole.
struct WordRun {
  std::string charset;
  std::string bytes;
};

void flush_run(std::string& out, WordRun& run) {
  if (run.bytes.empty()) return;
  std::string text = charset_to_utf8(run.bytes, run.charset);
  // A decoded word cannot break the header line or bring other control bytes onto the screen.
  for (char& c : text)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = ' ';
  out += text;
  run.bytes.clear();
}

}  // namespace

std::string decode_header_value(std::string_view raw) {
  if (raw.find("=?") == std::string_view::npos &&
      raw.find_first_of("\r\n") == std::string_view::npos)
    return utf8_or_cp437(raw);
  // Unfolding: the line breaks of a folded value go, the blanks after them stay.
  std::string value;
  value.reserve(raw.size());
  for (char c : raw)
    if (c != '\r' && c != '\n') value += c;
  const std::string_view s = value;
  std::string out;
  out.reserve(s.size());
  WordRun run;
  std::size_t text_from = 0;  // plain text not yet copied
  bool after_word = false;
  std::size_t at = s.find("=?");
  while (at != std::string_view::npos) {
    EncodedWord w;
    const WordScan scan = word_at(s, at, w);
    if (scan == WordScan::kNoMoreWords) break;
    if (scan == WordScan::kNoWord) {
      at = s.find("=?", at + 1);
      continue;
    }
    const std::string bytes =
        w.encoding == 'B' ? base64_decode(w.text) : quoted_printable_decode(w.text, true);
    if (bytes.empty() && !w.text.empty()) {
      // Nothing decodes: the word stays as it was written.
      at = s.find("=?", w.end);
      continue;
    }
    const std::string_view between = s.substr(text_from, at - text_from);
    // Blanks between two encoded words are not part of the text.
    const bool only_blanks = between.find_first_not_of(" \t") == std::string_view::npos;
    if (!(after_word && only_blanks)) {
      flush_run(out, run);
      append_utf8_or_cp437(out, between);
    }
    if (upper_name(w.charset) != upper_name(run.charset)) flush_run(out, run);
    run.charset = std::string(w.charset);
    run.bytes += bytes;
    text_from = w.end;
    after_word = true;
    at = s.find("=?", w.end);
  }
  flush_run(out, run);
  append_utf8_or_cp437(out, s.substr(text_from));
  return out;
}

namespace {

constexpr unsigned char kQwkLineEnd = 0xE3;

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && equal_nocase(s.substr(0, prefix.size()), prefix);
}

bool is_line_end(unsigned char c, bool qwk) {
  return c == '\r' || c == '\n' || (qwk && c == kQwkLineEnd);
}

// The first word of a kludge value.
std::string_view kludge_word(std::string_view rest, bool qwk) {
  std::size_t b = 0;
  while (b < rest.size() && (rest[b] == ' ' || rest[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t' &&
         !is_line_end(static_cast<unsigned char>(rest[e]), qwk))
    ++e;
  return rest.substr(b, e - b);
}

// The charset the kludges of a Fidonet text name: CHRS (or CHARSET) first, CODEPAGE for what
// "IBMPC" leaves open; empty when neither names one. Kludges start with ^A, or with "@" where
// a QWK door has replaced it.
std::string fidonet_charset(std::string_view text, bool qwk) {
  std::string chrs, codepage;
  for (std::size_t at = 0; at < text.size();) {
    if ((text[at] == '\x01' || text[at] == '@') && (chrs.empty() || codepage.empty())) {
      const std::string_view rest = text.substr(at + 1);
      if (chrs.empty() && starts_with_nocase(rest, "CHRS:"))
        chrs = kludge_word(rest.substr(5), qwk);
      else if (chrs.empty() && starts_with_nocase(rest, "CHARSET:"))
        chrs = kludge_word(rest.substr(8), qwk);
      else if (codepage.empty() && starts_with_nocase(rest, "CODEPAGE:"))
        codepage = kludge_word(rest.substr(9), qwk);
    }
    while (at < text.size() && !is_line_end(static_cast<unsigned char>(text[at]), qwk)) ++at;
    while (at < text.size() && is_line_end(static_cast<unsigned char>(text[at]), qwk)) ++at;
  }
  if (!codepage.empty() && codepage.find_first_not_of("0123456789") == std::string::npos)
    codepage = "CP" + codepage;
  if (upper_name(chrs) == "IBMPC" && !codepage.empty()) return codepage;
  return chrs.empty() ? codepage : chrs;
}

}  // namespace

std::string fidonet_text_charset(std::string_view text) {
  const bool qwk = text.find_first_of("\r\n") == std::string_view::npos;
  return fidonet_charset(text, qwk);
}

std::string decode_fidonet_text(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  // A QWK text ends its lines with 0xE3 and has no other line ends; those become LF, so that
  // no charset reads them as a letter.
  const bool qwk = text.find_first_of("\r\n") == std::string_view::npos &&
                   text.find(static_cast<char>(kQwkLineEnd)) != std::string_view::npos;
  std::string source;
  if (qwk) {
    source.assign(text);
    for (char& c : source)
      if (static_cast<unsigned char>(c) == kQwkLineEnd) c = '\n';
    text = source;
  }
  std::string charset = fidonet_charset(text, false);
  if (charset.empty() || !known_charset(charset)) charset = "CP437";
  const std::string name = iconv_name(charset);
  if (name == "CP437" || name == "IBM437" || name == "437") {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (unsigned char c : text) append_cp437(out, c);
    return out;
  }
  return charset_to_utf8(text, charset);
}

std::string fold_case_utf8(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t len = utf8_decode(out, i, cp);
    if (len < 2 || cp == U'\uFFFD') {
      ++i;
      continue;
    }
    // Latin (to U+024F, and the extended additional block), Greek, Cyrillic. A letter whose
    // lower case takes another number of bytes keeps its case, so that offsets into the
    // folded text are offsets into the original.
    const bool folded = cp < 0x250 || (cp >= 0x370 && cp < 0x530) || (cp >= 0x1E00 && cp < 0x2000);
    if (folded) {
      char32_t lower = g_unichar_tolower(cp);
      if (lower == U'\u03C2') lower = U'\u03C3';  // final sigma searches as sigma
      if (lower != cp && lower != 0) {
        const std::string bytes = utf8_encode(lower);
        if (bytes.size() == len) out.replace(i, len, bytes);
      }
    }
    i += len;
  }
  return out;
}

}  // namespace kelpo
