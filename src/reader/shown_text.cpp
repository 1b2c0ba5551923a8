#include "reader/shown_text.h"

#include <algorithm>
#include <cstddef>

#include "packets/rfc_names.h"
#include "packets/text_decoding.h"
#include "platform/cell_text.h"
#include "platform/codepage.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/identity.h"

namespace kelpo {

namespace {

constexpr char kQwkLineEnd = '\xE3';
constexpr char kSoftLineEnd = '\x8D';

bool is_rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

bool is_line_end(char c) {
  return c == '\r' || c == '\n' || c == kSoftLineEnd;
}

// In a QWK text 0xE3 ends lines too.
bool is_kludge_line_end(char c, bool qwk) {
  return is_line_end(c) || (qwk && c == kQwkLineEnd);
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The first word after a kludge's name, upper case.
std::string kludge_word(std::string_view rest, bool qwk) {
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  std::size_t end = i;
  while (end < rest.size() && rest[end] != ' ' && !is_kludge_line_end(rest[end], qwk)) ++end;
  return upper(rest.substr(i, end - i));
}

// The charset the kludges of a Bluewave text name: CHRS (or CHARSET) first, CODEPAGE where
// there is none or it says only "IBMPC"; empty when they name none.
std::string kludge_charset(std::string_view text, bool qwk = false) {
  std::string chrs, codepage;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x01' || text[at] == '@') {
      const std::string_view rest = text.substr(at + 1);
      auto named = [&](std::string_view name) {
        return rest.size() > name.size() && upper(rest.substr(0, name.size())) == name;
      };
      if (chrs.empty() && named("CHRS:")) chrs = kludge_word(rest.substr(5), qwk);
      if (chrs.empty() && named("CHARSET:")) chrs = kludge_word(rest.substr(8), qwk);
      if (codepage.empty() && named("CODEPAGE:")) codepage = kludge_word(rest.substr(9), qwk);
    }
    while (at < text.size() && !is_kludge_line_end(text[at], qwk)) ++at;
    while (at < text.size() && is_kludge_line_end(text[at], qwk)) ++at;
  }
  if (!codepage.empty() && codepage.find_first_not_of("0123456789") == std::string::npos)
    codepage = "CP" + codepage;
  if ((chrs.empty() || chrs == "IBMPC") && !codepage.empty()) return codepage;
  return chrs;
}

// Bluewave's soft line end (0x8D) breaks lines in code page 437 texts, and in Latin-1 ones,
// where the byte is a control; in the other charsets (CP866, CP850, UTF-8 ...) it is a letter
// or part of one and stays in the text.
bool is_cp437_name(const std::string& charset) {
  for (const char* name : {"CP437", "IBMPC", "IBM437", "437", "PC-8"})
    if (charset == name) return true;
  return false;
}

bool soft_line_ends(const std::string& charset) {
  if (charset.empty() || is_cp437_name(charset)) return true;
  for (const char* name : {"LATIN-1", "LATIN1", "ISO-8859-1", "ISO8859-1", "ISO_8859-1"})
    if (charset == name) return true;
  return false;
}

std::string fidonet_decoded(std::string_view stored, int kind) {
  if (kind == kPacketQwk) {
    // 0xE3 ends QWK lines whatever the charset: LF before the charset reads it as a letter
    std::string text(stored);
    for (char& c : text)
      if (c == kQwkLineEnd) c = '\n';
    return decode_fidonet_text(text);
  }
  const std::string charset = kludge_charset(stored);
  if (stored.find(kSoftLineEnd) == std::string_view::npos || !soft_line_ends(charset))
    return decode_fidonet_text(stored);
  // The soft line ends stay single bytes, which the UTF-8 line splitter still takes as line
  // ends; the pieces between them are converted.
  std::string out;
  out.reserve(stored.size() + stored.size() / 2);
  const std::string_view name = charset.empty() ? std::string_view("CP437") : charset;
  for (std::size_t from = 0; from <= stored.size();) {
    std::size_t soft = stored.find(kSoftLineEnd, from);
    if (soft == std::string_view::npos) soft = stored.size();
    out += charset_to_utf8(stored.substr(from, soft - from), name);
    if (soft < stored.size()) out += kSoftLineEnd;
    from = soft + 1;
  }
  return out;
}

}  // namespace

bool decoding_on() {
  return config().Decode_Messages != 0;
}

ShownText shown_message_text(std::string_view stored, int packet_kind, bool raw) {
  if (raw || !decoding_on()) return {std::string(stored), false};
  if (is_rfc_kind(packet_kind)) return {decode_rfc_message(stored), true};
  return {fidonet_decoded(stored, packet_kind), true};
}

ShownText shown_article(std::string_view stored, std::size_t header_length, int packet_kind,
                        std::size_t& shown_header_length) {
  header_length = std::min(header_length, stored.size());
  shown_header_length = header_length;
  if (!decoding_on()) return {std::string(stored), false};
  ShownText shown;
  shown.utf8 = true;
  if (is_rfc_kind(packet_kind)) {
    shown.text = decode_rfc_message(stored);
    const std::size_t blank = shown.text.find("\n\n");
    shown_header_length = blank == std::string::npos ? shown.text.size() : blank + 2;
    return shown;
  }
  shown.text = cp437_to_utf8(stored.substr(0, header_length));
  shown_header_length = shown.text.size();
  shown.text += fidonet_decoded(stored.substr(header_length), packet_kind);
  return shown;
}

std::string fidonet_field_charset(std::string_view fidonet_text, int packet_kind) {
  return kludge_charset(fidonet_text, packet_kind == kPacketQwk);
}

std::string shown_fidonet_field(std::string_view stored, std::string_view charset) {
  return charset.empty() ? cp437_to_utf8(stored) : charset_to_utf8(stored, charset);
}

std::string shown_field(std::string_view stored, int packet_kind, std::string_view fidonet_text) {
  if (decoding_on()) {
    if (is_rfc_kind(packet_kind)) return decode_header_value(stored);
    if (!fidonet_text.empty())
      return shown_fidonet_field(stored, fidonet_field_charset(fidonet_text, packet_kind));
  }
  return cp437_to_utf8(stored);
}

bool body_for_search(std::string_view stored, int packet_kind, bool mime, std::string& out) {
  if (!decoding_on()) return false;
  std::string shown;
  if (is_rfc_kind(packet_kind)) {
    if (!mime) return false;
    shown = decode_rfc_message(stored);
    const std::size_t body = shown.find("\n\n");
    shown.erase(0, body == std::string::npos ? shown.size() : body + 2);
  } else {
    const std::string charset = kludge_charset(stored);
    if (charset.empty() || is_cp437_name(charset)) return false;  // shown as stored
    shown = fidonet_decoded(stored, packet_kind);
  }
  out = utf8_to_cp437(shown);
  for (char& c : out)
    if (c == '\r' || c == kSoftLineEnd) c = '\n';
  return true;
}

std::string shown_rfc_name(std::string_view raw_value) {
  std::string name = rfc_display_name(decode_header_value(raw_value), 0);
  // the name's length limit may have cut a character
  std::size_t keep = name.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep - 1]) & 0xC0) == 0x80) --keep;
  if (keep > 0 && static_cast<unsigned char>(name[keep - 1]) >= 0xC0) {
    const Utf8Char last = next_utf8_char(name, keep - 1);
    if (last.code == 0) name.resize(keep - 1);
  }
  return name;
}

std::string rfc_field_from_text(Handle text, uint32_t offset, uint32_t block_length,
                                const char* field) {
  constexpr uint32_t kMostRead = 16384;
  std::string block(std::min(block_length, kMostRead), '\0');
  if (text <= 0 || block.empty() || offset > static_cast<uint32_t>(INT32_MAX) ||
      file_seek(text, static_cast<int32_t>(offset), 0) < 0)
    return {};
  const int got = file_read(text, block.data(), static_cast<int>(block.size()));
  block.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  RfcHeaderReader reader;
  reader.set(block.data(), block.size(), block.size());
  return reader.value(field);
}

bool utf8_as_cp437(std::string_view text, std::string& out) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = next_utf8_char(text, pos);
    const int b = ch.code < 0x80 ? static_cast<int>(ch.code) : cp437_of_cell(ch.code);
    if (ch.code == 0 && text[pos] != '\0') {
      bytes += text[pos];  // a byte that is not UTF-8 (a soft line end) stays as it is
    } else if (b < 0) {
      return false;
    } else {
      bytes += static_cast<char>(b);
    }
    pos += ch.length;
  }
  out = std::move(bytes);
  return true;
}

ShownText text_for_reply(ShownText shown, int packet_kind) {
  if (!shown.utf8 || is_rfc_kind(packet_kind)) return shown;
  std::string bytes;
  // what code page 437 cannot hold reaches the writer as UTF-8
  if (!utf8_as_cp437(shown.text, bytes)) return shown;
  return {std::move(bytes), false};
}

}  // namespace kelpo
