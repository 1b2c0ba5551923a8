#include "reader/line_splitter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/cell_text.h"

#include "settings/identity.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr unsigned char kQwkLineEnd = 0xE3;
constexpr unsigned char kSoftLineEnd = 0x8D;  // Bluewave's soft return
constexpr std::size_t kQuoteLookahead = 20;
constexpr std::size_t kOriginScan = 81;
constexpr std::size_t kOriginAddressMax = 99;

struct Splitter {
  const unsigned char* text;
  std::size_t length;
  SplitOptions options;

  bool is_line_end(unsigned char c) const {
    if (c == '\n' || c == '\r') return true;
    if (c == kQwkLineEnd) return options.packet_kind == kPacketQwk;
    if (c == kSoftLineEnd) return options.packet_kind == kPacketBluewave;
    return false;
  }

  // Skips the line end at `pos`, if there is one (CR LF counts as one).
  std::size_t skip_line_end(std::size_t pos) const {
    if (pos >= length || !is_line_end(text[pos])) return pos;
    if (text[pos] == '\r' && pos + 1 < length && text[pos + 1] == '\n') return pos + 2;
    return pos + 1;
  }

  // One screen line from `pos`: its length and where the next one starts.
  void next_line(std::size_t pos, std::size_t& line_length, std::size_t& next) const {
    if (options.utf8) return next_utf8_line(pos, line_length, next);
    const std::size_t width = static_cast<std::size_t>(std::max(options.width, 1));
    std::size_t n = 0;
    while (pos + n < length && n < width && n < static_cast<std::size_t>(kLongestSplitLine) &&
           !is_line_end(text[pos + n]))
      ++n;
    const std::size_t end = pos + n;
    // A line that exactly fills the width, and one cut by the length limit, end where they are.
    if (n < width || end >= length || is_line_end(text[end])) {
      line_length = n;
      next = skip_line_end(end);
      return;
    }
    wrap_full_row(pos, n, width, line_length, next);
  }

  // A row of `n` bytes that fills the width, with more of its line after it: it ends after its
  // last word, or is cut hard. Blanks are single bytes in UTF-8 too, so the search for them
  // works on bytes.
  void wrap_full_row(std::size_t pos, std::size_t n, std::size_t width, std::size_t& line_length,
                     std::size_t& next) const {
    const std::size_t end = pos + n;
    if (text[end] == ' ') {
      // The word fits: the next line starts with the blank after it.
      line_length = n;
      next = end;
      return;
    }
    std::size_t blank = n;
    while (blank > 0 && text[pos + blank - 1] != ' ') --blank;
    std::size_t word_end = blank > 0 ? blank - 1 : 0;
    while (word_end > 0 && text[pos + word_end - 1] == ' ') --word_end;
    if (word_end == 0) {
      // No word ends before the width (only leading blanks do): cut hard, one column short of
      // the width, rather than show an empty row. Never nothing, so that a one-column view
      // still moves on.
      const std::size_t columns = std::max<std::size_t>(width - 1, 1);
      line_length = options.utf8 ? utf8_prefix_for_columns(view(pos, n), columns) : columns;
      if (line_length == 0) line_length = next_utf8_char(view(0, length), pos).length;
      next = pos + line_length;
      return;
    }
    line_length = blank - 1;
    next = pos + blank;
    while (next < length && text[next] == ' ') ++next;
  }

  std::string_view view(std::size_t pos, std::size_t n) const {
    return {reinterpret_cast<const char*>(text) + pos, n};
  }

  // A line end in UTF-8 text: LF, CR, or an extra line-end byte standing alone (not UTF-8).
  bool is_utf8_line_end(std::size_t pos, const Utf8Char& ch) const {
    return ch.length == 1 && is_line_end(text[pos]) && (text[pos] < 0x80 || ch.code == 0);
  }

  // next_line for UTF-8 text: the same rules, with the width in columns.
  void next_utf8_line(std::size_t pos, std::size_t& line_length, std::size_t& next) const {
    const std::size_t width = static_cast<std::size_t>(std::max(options.width, 1));
    const std::string_view all = view(0, length);
    std::size_t n = 0, columns = 0;
    bool at_end = true;  // the line stops at a line end or at the end of the text
    while (pos + n < length) {
      const Utf8Char ch = next_utf8_char(all, pos + n);
      if (is_utf8_line_end(pos + n, ch)) break;
      // marks after the last column stay with their letter
      if ((columns >= width && ch.columns > 0) ||
          n + ch.length > static_cast<std::size_t>(kLongestSplitLine)) {
        at_end = false;
        break;
      }
      columns += static_cast<std::size_t>(ch.columns);
      n += ch.length;
    }
    const std::size_t end = pos + n;
    if (at_end || columns < width) {
      line_length = n;
      next = at_end ? skip_line_end(end) : end;
      return;
    }
    wrap_full_row(pos, n, width, line_length, next);
  }

  static bool starts_with(const unsigned char* line, std::size_t n, const char* prefix,
                          bool any_case) {
    const std::size_t p = std::strlen(prefix);
    if (n < p) return false;
    for (std::size_t i = 0; i < p; ++i) {
      unsigned char a = line[i], b = static_cast<unsigned char>(prefix[i]);
      if (any_case ? to_upper_char(a) != to_upper_char(b) : a != b) return false;
    }
    return true;
  }

  // The bytes of the logical line from `pos`, up to its line end, at most `limit`.
  std::size_t logical_length(std::size_t pos, std::size_t limit) const {
    std::size_t n = 0;
    while (pos + n < length && n < limit && !is_line_end(text[pos + n])) ++n;
    return n;
  }
};

}  // namespace

std::string origin_address_of(const char* line, std::size_t length, std::size_t size) {
  std::string out;
  if (!line || size == 0) return out;
  std::size_t open = length;
  for (std::size_t i = 0; i < length; ++i)
    if (line[i] == '(') open = i;
  if (open == length) return out;
  std::size_t i = open + 1;
  while (i < length && line[i] != ')' && !(line[i] >= '0' && line[i] <= '9')) ++i;
  const std::size_t limit = std::min(size - 1, kOriginAddressMax);
  while (i < length && line[i] != ')' && out.size() < limit) out += line[i++];
  return out;
}

std::size_t shown_text_start(const char* text, std::size_t length, int packet_kind) {
  if (!text || packet_kind == kPacketQwk) return 0;
  std::size_t pos = 0;
  if (pos < length && text[pos] == ' ') ++pos;
  while (pos < length && text[pos] == '\n') ++pos;
  return pos;
}

SplitResult split_lines(const char* text, std::size_t length, const SplitOptions& options) {
  SplitResult result;
  if (!text) return result;
  Splitter s{reinterpret_cast<const unsigned char*>(text), length, options};
  bool in_block = options.message_mode && options.header_block;
  std::size_t pos = 0;
  while (pos < length) {
    std::size_t n = 0, next = 0;
    s.next_line(pos, n, next);
    const unsigned char* line = s.text + pos;

    uint16_t kind;
    if (in_block) {
      kind = kLineControl;
      if (n == 0) in_block = false;  // the empty line ends the block and belongs to it
    } else if (options.message_mode &&
               ((n > 0 && line[0] == 0x01) || Splitter::starts_with(line, n, "SEEN-BY:", false))) {
      kind = kLineControl;
    } else if (Splitter::starts_with(line, n, "...", false)) {
      kind = kLineTagline;
    } else if (Splitter::starts_with(line, n, "--- ", true)) {
      kind = kLineTear;
    } else if (Splitter::starts_with(line, n, " * Origin:", true)) {
      kind = kLineOrigin;
      // The address may lie beyond the row: look at the whole logical line (its first bytes).
      std::size_t scan = s.logical_length(pos, kOriginScan);
      result.origin_address =
          origin_address_of(reinterpret_cast<const char*>(line), scan, kOriginAddressSize);
    } else {
      kind = kLineText;
      const std::size_t look = std::min(n, kQuoteLookahead);
      const unsigned char* gt = static_cast<const unsigned char*>(std::memchr(line, '>', look));
      if (gt || std::memchr(line, '|', look)) {
        int prefix = gt ? static_cast<int>(gt - line) : 0;
        kind = static_cast<uint16_t>(kLineQuote | (prefix << 8));
      }
    }

    if (kind != kLineControl || options.show_kludges) {
      LineEntry e;
      e.start = static_cast<uint32_t>(pos);
      e.length = static_cast<uint16_t>(n);
      e.column = 0;
      e.kind = kind;
      result.lines.push_back(e);
    }
    pos = next;
  }
  return result;
}

}  // namespace kelpo
