#include "writer/reply_subject.h"

#include "platform/cell_text.h"
#include "reader/shown_text.h"
#include "settings/identity.h"
#include "writer/reply_record.h"

namespace kelpo {

bool has_re_prefix(const char* subject) {
  if (!subject) return false;
  if ((subject[0] != 'R' && subject[0] != 'r') || (subject[1] != 'E' && subject[1] != 'e'))
    return false;
  const char* p = subject + 2;
  while (*p == ' ') ++p;
  return *p == ':';
}

std::string answered_subject(std::string_view record_subject, std::string_view block_subject,
                             int packet_kind) {
  const bool rfc = packet_kind == kPacketInternet || packet_kind == kPacketSoup;
  if (!decoding_on() || !rfc) return std::string(record_subject);
  const std::string_view stored =
      block_subject.size() > record_subject.size() ? block_subject : record_subject;
  std::string shown = shown_field(stored, packet_kind);
  utf8_as_cp437(shown, shown);
  return shown;
}

namespace {

bool valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = next_utf8_char(text, pos);
    if (ch.code == 0 && text[pos] != '\0') return false;
    pos += ch.length;
  }
  return true;
}

}  // namespace

std::string reply_subject(const char* source_subject, bool add_re) {
  const std::string subject = source_subject ? source_subject : "";
  std::string result = add_re && !has_re_prefix(subject.c_str()) ? "Re: " + subject : subject;
  if (result.size() >= sizeof(ReplyRecord::subject)) {
    std::size_t cut = sizeof(ReplyRecord::subject) - 1;
    // Bytes 0x80 to 0xBF go on a UTF-8 character; in code page 437 they are letters of their own.
    if (valid_utf8(result))
      while (cut > 0 && (static_cast<unsigned char>(result[cut]) & 0xC0) == 0x80) --cut;
    result.resize(cut);
  }
  return result;
}

}  // namespace kelpo
