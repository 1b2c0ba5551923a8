/*
 * Works out the subject and the name a reply starts from. The answered message's values come from
 * the header record or the header block, decoded for Internet and SOUP while decoding is on, and
 * otherwise passed on as stored. The reply's subject then gets its "Re: " if wanted and is cut to
 * the width of the record's field. The cutting first tests whether the text is UTF-8, since these
 * strings may be in either encoding.
 */
#include "writer/reply_subject.h"

#include <utility>

#include "platform/cell_text.h"
#include "reader/shown_text.h"
#include "settings/identity.h"
#include "writer/reply_record.h"

namespace kelpo {

bool has_re_prefix(const char* subject) {
  if (!subject) return false;
  // The second character is read only when the first is an R, so an empty subject is not read past
  // its end.
  if ((subject[0] != 'R' && subject[0] != 'r') || (subject[1] != 'E' && subject[1] != 'e'))
    return false;
  const char* p = subject + 2;
  while (*p == ' ') ++p;
  // Only blanks may stand before the colon: "RE  : x" counts as a prefix, "Re[2]: x" does not.
  return *p == ':';
}

namespace {

bool valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = next_utf8_char(text, pos);
    // Code 0 for a byte that is not itself zero marks a sequence that could not be decoded.
    if (ch.code == 0 && text[pos] != '\0') return false;
    pos += ch.length;
  }
  return true;
}

bool rfc_kind(int kind) {
  return kind == kPacketInternet || kind == kPacketSoup;
}

// Decoded text as the header form edits it: code page 437 when it holds every character.
std::string for_the_form(std::string shown) {
  utf8_as_cp437(shown, shown);
  return shown;
}

}  // namespace

std::string fit_reply_field(std::string text, std::size_t size) {
  if (size == 0) return {};
  if (text.size() < size) return text;
  // The cut leaves room for the terminating zero. With size 72 it starts at 71; if a two-byte
  // UTF-8 character fills bytes 70 and 71, it steps back to 70 and drops the character whole.
  std::size_t cut = size - 1;
  // Bytes 0x80 to 0xBF go on a UTF-8 character; in code page 437 they are letters of their own.
  if (valid_utf8(text))
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

std::string answered_subject(std::string_view record_subject, std::string_view block_subject,
                             int packet_kind) {
  if (!decoding_on() || !rfc_kind(packet_kind)) return std::string(record_subject);
  // The raw lengths are compared, before decoding; at equal length the record's value is used.
  const std::string_view stored =
      block_subject.size() > record_subject.size() ? block_subject : record_subject;
  return for_the_form(shown_field(stored, packet_kind));
}

std::string answered_name(std::string_view record_from, std::string_view block_from,
                          int packet_kind) {
  if (!decoding_on() || !rfc_kind(packet_kind)) return std::string(record_from);
  std::string shown = block_from.empty() ? std::string() : shown_rfc_name(block_from);
  if (shown.empty()) shown = shown_field(record_from, packet_kind);
  return for_the_form(std::move(shown));
}

std::string reply_subject(const char* source_subject, bool add_re) {
  const std::string subject = source_subject ? source_subject : "";
  // The prefix goes on before the cut, so its 4 bytes count: a subject of 71 bytes loses its last
  // 4.
  return fit_reply_field(add_re && !has_re_prefix(subject.c_str()) ? "Re: " + subject : subject,
                         sizeof(ReplyRecord::subject));
}

}  // namespace kelpo
