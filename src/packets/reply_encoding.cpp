/*
 * Declares the charset of outgoing replies that hold bytes outside ASCII. An RFC message is split
 * into header block and body; header lines that need it go through GMime to become encoded words,
 * the others are copied, and MIME headers are added when the body needs them and no Content-Type
 * is present. For a Fidonet text only the label line is returned, and adding it is left to the
 * caller. ASCII input leaves both functions at once, before GMime is set up.
 */
#include "packets/reply_encoding.h"

#include "packets/gmime_lazy.h"

#include <algorithm>
#include <string>

#include "packets/text_decoding_internal.h"

namespace kelpo {

using namespace decoding;

namespace {

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (equal_nocase(name, n)) return true;
  return false;
}

// Takes ownership of a string allocated by GLib: copies it, then frees it. Null becomes an empty
// string, which encoded_header takes as the sign to fall back to its next form.
std::string taken(char* text) {
  std::string s = text ? text : "";
  g_free(text);
  return s;
}

// One logical header line with bytes outside ASCII, as encoded and folded lines (LF ended).
std::string encoded_header(std::string_view name, std::string_view value) {
  // Line breaks go, but the blanks that began continuation lines stay, so words on either side of
  // a fold do not run together. The value is folded anew at the end.
  std::string unfolded;
  for (char c : value)
    if (c != '\n' && c != '\r') unfolded += c;
  const std::size_t start = unfolded.find_first_not_of(" \t");
  unfolded = start == std::string::npos ? std::string() : unfolded.substr(start);
  const std::string text = utf8_or_cp437(unfolded);
  GMimeFormatOptions* format = g_mime_format_options_get_default();
  std::string encoded;
  bool structured = false;
  if (one_of(name, {"From", "To", "Cc", "Bcc", "Reply-To", "Sender"})) {
    // Names become words, the addresses stay as they are.
    if (InternetAddressList* list = internet_address_list_parse(nullptr, text.c_str())) {
      if (internet_address_list_length(list) > 0)
        encoded = taken(internet_address_list_to_string(list, format, TRUE));
      g_object_unref(list);
      // An address itself outside ASCII has no encoded form: the whole value becomes words.
      if (!is_ascii(encoded)) encoded.clear();
      structured = !encoded.empty();
    }
  }
  if (encoded.empty())
    encoded = taken(g_mime_utils_header_encode_text(format, text.c_str(), "UTF-8"));
  // The name is folded together with the value, so its length counts towards the first line.
  const std::string header = std::string(name) + ": " + encoded;
  std::string folded =
      structured ? taken(g_mime_utils_structured_header_fold(nullptr, format, header.c_str()))
                 : taken(g_mime_utils_unstructured_header_fold(nullptr, format, header.c_str()));
  if (folded.empty()) folded = header;
  // back() needs a character to look at; the fallback above ensures one, since the header has at
  // least its colon.
  if (folded.back() != '\n') folded += '\n';
  return folded;
}

}  // namespace

std::string label_rfc_reply(std::string message) {
  if (is_ascii(message)) return message;
  init_gmime_once();
  // The header block ends at the first empty line (a message may start with it).
  std::size_t block_end = message[0] == '\n' ? 0 : message.find("\n\n");
  // Without an empty line everything is header: the body is empty and no separator is written at
  // the end.
  if (block_end == std::string::npos) block_end = message.size();
  // A message that starts with its empty line has one LF to skip, others have two: in "A: x\n\nhi"
  // the block ends at 4 and the body starts at 6.
  const std::size_t body_start = std::min(message.size(), block_end + (block_end == 0 ? 1 : 2));
  // Both views point into message, so it must stay unchanged until out is complete.
  const std::string_view block = std::string_view(message).substr(0, block_end);
  const std::string_view body = std::string_view(message).substr(body_start);
  std::string out;
  out.reserve(message.size() + 200);
  bool has_content_type = false;
  for (std::size_t pos = 0; pos < block.size();) {
    // One logical line with its continuation lines.
    std::size_t end = block.find('\n', pos);
    // A line that starts with a blank or tab belongs to the header before it, so the end moves on
    // until the next line starts with something else.
    while (end != std::string_view::npos && end + 1 < block.size() &&
           (block[end + 1] == ' ' || block[end + 1] == '\t'))
      end = block.find('\n', end + 1);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view logical = block.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t colon = logical.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? logical : logical.substr(0, colon);
    if (equal_nocase(name, "Content-Type")) has_content_type = true;
    // Message ids and group names have no encoded form: they go as they are.
    if (is_ascii(logical) || colon == std::string_view::npos ||
        one_of(name, {"Newsgroups", "Followup-To", "References", "In-Reply-To", "Message-ID"})) {
      out.append(logical);
      out += '\n';
    } else {
      out += encoded_header(name, logical.substr(colon + 1));
    }
  }
  // A message with its own Content-Type gets none of these lines, so its label is not contradicted
  // by a second one.
  if (!has_content_type && !is_ascii(body)) {
    out += "MIME-Version: 1.0\n";
    out += valid_utf8(body) ? "Content-Type: text/plain; charset=UTF-8\n"
                            : "Content-Type: text/plain; charset=IBM437\n";
    out += "Content-Transfer-Encoding: 8bit\n";
  }
  if (block_end < message.size()) {
    out += '\n';
    out.append(body);
  }
  return out;
}

std::string fidonet_charset_kludge(std::string_view text) {
  if (is_ascii(text)) return {};
  // Only the start of a line is tested for byte 1. Runs of CR and LF are skipped together, so
  // lines ended by CR, LF or both are handled alike.
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\x01') {
      const std::string_view rest = text.substr(at + 1, 8);
      if (rest.substr(0, 5) == "CHRS:" || rest == "CHARSET:") return {};
    }
    const std::size_t nl = text.find_first_of("\r\n", at);
    if (nl == std::string_view::npos) break;
    at = text.find_first_not_of("\r\n", nl);
    if (at == std::string_view::npos) break;
  }
  // The literals are split after \x01 because a hex escape takes all the hex digits that follow:
  // joined, \x01C would be read as one character.
  return valid_utf8(text) ? "\x01"
                            "CHRS: UTF-8 4\r\n"
                          : "\x01"
                            "CHRS: CP437 2\r\n";
}

}  // namespace kelpo
