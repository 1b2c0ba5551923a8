// decode_rfc_message: the header block with its values decoded, then the shown body. Single
// text parts are decoded here directly; anything with structure goes through GMime's parser.

#include "packets/gmime_lazy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "packets/text_decoding.h"
#include "packets/text_decoding_internal.h"

namespace kelpo {

using namespace decoding;

namespace {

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

// Lenient parsing: mail as it is written, not as the standards want it.
GMimeParserOptions* parser_options() {
  init_gmime_once();
  static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options([] {
    GMimeParserOptions* o = g_mime_parser_options_new();
    g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
    const char* fallback[] = {"UTF-8", "IBM437", nullptr};
    g_mime_parser_options_set_fallback_charsets(o, fallback);
    return o;
  }());
  return options.get();
}

std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The header block: each logical line (with its continuation lines) is copied as it stands
// when it needs nothing, else written on one line with its value decoded. The Content-*
// lines are collected for the body.
struct HeaderPass {
  std::string content_type, transfer_encoding;
  std::string mime_headers;  // the Content-* lines as written, for GMime
  std::size_t body_start = 0;
};

HeaderPass copy_headers(std::string_view message, std::string& out) {
  HeaderPass pass;
  std::size_t pos = 0;
  while (pos < message.size()) {
    std::size_t nl = message.find('\n', pos);
    if (nl == std::string_view::npos) nl = message.size();
    if (nl == pos || (nl == pos + 1 && message[pos] == '\r')) {
      pos = std::min(nl + 1, message.size());  // the empty line that ends the block
      break;
    }
    // One logical line: its first line and the continuation lines starting with a blank.
    std::size_t end = nl;
    std::size_t next = std::min(nl + 1, message.size());
    while (next < message.size() && (message[next] == ' ' || message[next] == '\t')) {
      std::size_t more = message.find('\n', next);
      if (more == std::string_view::npos) more = message.size();
      end = more;
      next = std::min(more + 1, message.size());
    }
    std::string_view logical = message.substr(pos, end - pos);
    if (!logical.empty() && logical.back() == '\r') logical.remove_suffix(1);
    pos = next;
    const std::size_t colon = logical.find(':');
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view{} : logical.substr(0, colon);
    const std::string_view value =
        colon == std::string_view::npos ? std::string_view{} : logical.substr(colon + 1);
    if (name.size() > 8 && equal_nocase(name.substr(0, 8), "Content-")) {
      pass.mime_headers.append(logical);
      pass.mime_headers += '\n';
      if (equal_nocase(name, "Content-Type")) pass.content_type = trimmed(value);
      if (equal_nocase(name, "Content-Transfer-Encoding")) pass.transfer_encoding = trimmed(value);
    }
    if (logical.find("=?") == std::string_view::npos && is_ascii(logical)) {
      const std::size_t at = out.size();
      out.append(logical);
      lf_line_ends_from(out, at);
    } else if (colon == std::string_view::npos) {
      append_utf8_or_cp437(out, lf_line_ends(std::string(logical)));
    } else {
      append_utf8_or_cp437(out, name);
      out += ": ";
      out += decode_header_value(trimmed(value));
    }
    out += '\n';
  }
  pass.body_start = pos;
  return pass;
}

// The body of a part in its charset; none named: valid UTF-8 kept, else code page 437.
void append_in_charset(std::string& out, std::string_view bytes, const char* charset) {
  if (charset && *charset)
    append_charset_to_utf8(out, bytes, charset);
  else
    append_utf8_or_cp437(out, bytes);
}

// Ends the text so far with a line end, and with an empty line when `blank`.
void end_block(std::string& out, bool blank) {
  if (!out.empty() && out.back() != '\n') out += '\n';
  if (blank && !out.empty() &&
      out.compare(out.size() - std::min<std::size_t>(out.size(), 2), 2, "\n\n") != 0)
    out += '\n';
}

// Text sent as format=flowed (most mail programs today): a line that ends in a blank goes on
// in the next line of the same quote depth, so paragraphs are joined and the viewer wraps them
// to the screen. Space-stuffing goes; "-- " stays the signature line. The text from `from` on.
void unflow(std::string& s, std::size_t from, bool delsp) {
  lf_line_ends_from(s, from);
  const std::string text = s.substr(from);
  s.resize(from);
  bool open = false;  // the last line written goes on
  std::size_t open_depth = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t nl = text.find('\n', pos);
    const bool ended = nl != std::string::npos;
    if (!ended) nl = text.size();
    std::string_view line(text.data() + pos, nl - pos);
    pos = ended ? nl + 1 : nl;
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '>') ++depth;
    line.remove_prefix(depth);
    if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
    const bool flowed = line != "-- " && !line.empty() && line.back() == ' ';
    if (open && depth != open_depth) {
      s += '\n';
      open = false;
    }
    if (!open && depth > 0) {
      s.append(depth, '>');
      if (!line.empty()) s += ' ';
    }
    if (flowed && delsp) line.remove_suffix(1);
    s.append(line);
    open = flowed;
    open_depth = depth;
    if (!flowed && ended) s += '\n';
  }
  if (open) s += '\n';
}

bool is_flowed(const char* format) {
  return format && equal_nocase(format, "flowed");
}
bool deletes_space(const char* delsp) {
  return delsp && equal_nocase(delsp, "yes");
}

class BodyRenderer {
 public:
  explicit BodyRenderer(std::string& out) : out_(out) {}

  void render(GMimeObject* object, int depth) {
    if (!object) return;
    if (depth > kMaxDepth) {
      attachment_line(object, -1);
      return;
    }
    if (GMIME_IS_MULTIPART(object)) {
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      const int count = g_mime_multipart_get_count(multipart);
      GMimeContentType* type = g_mime_object_get_content_type(object);
      if (type && equal_nocase(g_mime_content_type_get_media_subtype(type), "alternative")) {
        render(best_alternative(multipart), depth + 1);
        return;
      }
      for (int i = 0; i < count; ++i) render(g_mime_multipart_get_part(multipart, i), depth + 1);
      return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
      GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
      if (!message) return attachment_line(object, -1);
      embedded_message(message, depth);
      return;
    }
    if (!GMIME_IS_PART(object)) return attachment_line(object, -1);
    GMimePart* part = GMIME_PART(object);
    if (shown_as_text(object)) {
      const std::string bytes = decoded_content(part);
      end_block(out_, false);
      const std::size_t from = out_.size();
      append_in_charset(out_, bytes, g_mime_object_get_content_type_parameter(object, "charset"));
      if (is_flowed(g_mime_object_get_content_type_parameter(object, "format")))
        unflow(out_, from,
               deletes_space(g_mime_object_get_content_type_parameter(object, "delsp")));
      shown_ = true;
      return;
    }
    attachment_line(object, content_size(part));
  }

  bool shown() const { return shown_; }

 private:
  static constexpr int kMaxDepth = 16;

  // Text parts, and the message/* parts that are lines of text (a bounce's delivery status).
  static bool shown_as_text(GMimeObject* object) {
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (type && !equal_nocase(g_mime_content_type_get_media_type(type), "text") &&
        !equal_nocase(g_mime_content_type_get_media_type(type), "message"))
      return false;
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return !(disposition && g_mime_content_disposition_is_attachment(disposition));
  }

  // The text/plain part of an alternative, else its first text part, else its first part.
  static GMimeObject* best_alternative(GMimeMultipart* multipart) {
    const int count = g_mime_multipart_get_count(multipart);
    GMimeObject* any_text = nullptr;
    for (int i = 0; i < count; ++i) {
      GMimeObject* part = g_mime_multipart_get_part(multipart, i);
      GMimeContentType* type = g_mime_object_get_content_type(part);
      if (!type || !GMIME_IS_PART(part)) continue;
      if (g_mime_content_type_is_type(type, "text", "plain")) return part;
      if (!any_text && g_mime_content_type_is_type(type, "text", "*")) any_text = part;
    }
    if (any_text) return any_text;
    return count > 0 ? g_mime_multipart_get_part(multipart, 0) : nullptr;
  }

  static std::string decoded_content(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return {};
    Owned<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len)
                 : std::string();
  }

  static int64_t content_size(GMimePart* part) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content) return 0;
    Owned<GMimeStream> null(g_mime_stream_null_new());
    const ssize_t n = g_mime_data_wrapper_write_to_stream(content, null.get());
    return n < 0 ? -1 : n;
  }

  // "[Attachment: report.pdf (application/pdf, 48213 bytes)]".
  void attachment_line(GMimeObject* object, int64_t size) {
    std::string type = "application/octet-stream";
    if (GMimeContentType* ct = g_mime_object_get_content_type(object)) {
      char* mime_type = g_mime_content_type_get_mime_type(ct);
      if (mime_type) type = utf8_or_cp437(mime_type);
      g_free(mime_type);
    }
    std::string name;
    if (GMIME_IS_PART(object)) {
      if (const char* file = g_mime_part_get_filename(GMIME_PART(object))) name = file;
    }
    for (char& c : name)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    end_block(out_, !attachment_last_);
    out_ += "[Attachment: ";
    if (!name.empty()) {
      out_ += utf8_or_cp437(name);
      out_ += " (";
    }
    out_ += type;
    if (size >= 0) out_ += ", " + std::to_string(size) + " bytes";
    if (!name.empty()) out_ += ")";
    out_ += "]\n";
    attachment_last_ = true;
  }

  void embedded_message(GMimeMessage* message, int depth) {
    end_block(out_, true);
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
    for (const char* field : {"From", "To", "Cc", "Date", "Subject"}) {
      GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, field) : nullptr;
      const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
      if (!raw) continue;
      out_ += field;
      out_ += ": ";
      out_ += decode_header_value(trimmed(raw));
      out_ += '\n';
    }
    out_ += '\n';
    attachment_last_ = false;
    render(g_mime_message_get_mime_part(message), depth + 1);
  }

  std::string& out_;
  bool shown_ = false;
  bool attachment_last_ = false;
};

// A single text part is decoded without the parser: the common case stays cheap.
bool decode_single_text(std::string_view body, const HeaderPass& pass, std::string& out) {
  std::string charset;
  bool flowed = false, delsp = false;
  // A type without its "/" is no type: the message reads as plain text.
  if (pass.content_type.find('/') != std::string::npos) {
    GMimeContentType* type = g_mime_content_type_parse(parser_options(), pass.content_type.c_str());
    if (!type) return false;
    Owned<GMimeContentType> owned(type);
    if (!equal_nocase(g_mime_content_type_get_media_type(type), "text")) return false;
    if (const char* c = g_mime_content_type_get_parameter(type, "charset")) charset = c;
    flowed = is_flowed(g_mime_content_type_get_parameter(type, "format"));
    delsp = deletes_space(g_mime_content_type_get_parameter(type, "delsp"));
  }
  const std::size_t from = out.size();
  const std::string encoding(trimmed(pass.transfer_encoding));
  if (encoding.empty() || equal_nocase(encoding, "7bit") || equal_nocase(encoding, "8bit") ||
      equal_nocase(encoding, "binary")) {
    append_in_charset(out, body, charset.c_str());
  } else if (equal_nocase(encoding, "quoted-printable")) {
    append_in_charset(out, quoted_printable_decode(body), charset.c_str());
  } else if (equal_nocase(encoding, "base64")) {
    append_in_charset(out, base64_decode(body), charset.c_str());
  } else {
    return false;
  }
  if (flowed) unflow(out, from, delsp);
  return true;
}

void decode_structured(std::string_view body, const HeaderPass& pass, std::string& out) {
  init_gmime_once();
  std::string entity = pass.mime_headers;
  entity += '\n';
  entity.append(body);
  Owned<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(entity.data(), entity.size()));
  Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  Owned<GMimeObject> top(g_mime_parser_construct_part(parser.get(), parser_options()));
  const std::size_t before = out.size();
  BodyRenderer renderer(out);
  renderer.render(top.get(), 0);
  // Nothing came out of the structure (no boundary found, say): the body as it stands.
  if (!renderer.shown() && out.size() == before) append_utf8_or_cp437(out, body);
  // The line end before a boundary belongs to the boundary: the last part gets one back.
  end_block(out, false);
}

// True when the message reads as it stands: LF line ends, no encoded words, no transfer
// encoding, and text that is ASCII, or UTF-8 where no other charset is named. Most mail is
// like that, and is then returned with one copy.
// Where the header block ends (at its empty line); npos when it has none.
std::size_t header_end(std::string_view message) {
  return !message.empty() && message[0] == '\n' ? 0 : message.find("\n\n");
}

bool shown_as_it_stands(std::string_view message) {
  if (message.find('\r') != std::string_view::npos) return false;
  std::size_t end = header_end(message);
  if (end == std::string_view::npos) end = message.size();
  const std::string_view block = message.substr(0, end);
  if (block.find("=?") != std::string_view::npos || !is_ascii(block)) return false;
  bool other_charset = false;
  for (std::size_t pos = 0; pos < block.size();) {
    std::size_t nl = block.find('\n', pos);
    if (nl == std::string_view::npos) nl = block.size();
    const std::string_view line = block.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.size() < 8 || (line[0] | 0x20) != 'c' || !equal_nocase(line.substr(0, 8), "Content-"))
      continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    // A value folded onto the next line is left to the full decoder.
    if (pos < block.size() && (block[pos] == ' ' || block[pos] == '\t')) return false;
    const std::string value(trimmed(line.substr(colon + 1)));
    if (equal_nocase(name, "Content-Transfer-Encoding")) {
      if (!equal_nocase(value, "7bit") && !equal_nocase(value, "8bit")) return false;
    } else if (equal_nocase(name, "Content-Type")) {
      if (value.size() < 10 || !equal_nocase(value.substr(0, 10), "text/plain")) return false;
      std::string lower = value;
      for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (lower.find("flowed") != std::string::npos) return false;
      const std::size_t charset = value.find("harset=");
      if (charset != std::string::npos) {
        std::string_view c = std::string_view(value).substr(charset + 7);
        if (!c.empty() && c[0] == '"') c.remove_prefix(1);
        c = c.substr(0, c.find_first_of("\"; \t"));
        other_charset = !equal_nocase(c, "utf-8") && !equal_nocase(c, "us-ascii");
      }
    }
  }
  const std::string_view body = message.substr(end);
  return other_charset ? is_ascii(body) : valid_utf8(body);
}

}  // namespace

std::string decode_rfc_message(std::string_view message) {
  if (shown_as_it_stands(message)) {
    std::string out(message);
    // A header block without its empty line still ends with one, as below.
    if (header_end(message) == std::string_view::npos) {
      if (!out.empty() && out.back() != '\n') out += '\n';
      out += '\n';
    }
    return out;
  }
  std::string out;
  out.reserve(message.size() + message.size() / 8);
  const HeaderPass pass = copy_headers(message, out);
  out += '\n';
  const std::string_view body =
      pass.body_start < message.size() ? message.substr(pass.body_start) : std::string_view{};
  const std::size_t body_at = out.size();
  if (!decode_single_text(body, pass, out)) {
    out.resize(body_at);
    decode_structured(body, pass, out);
  }
  lf_line_ends_from(out, body_at);
  return out;
}

}  // namespace kelpo
