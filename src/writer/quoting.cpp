#include "writer/quoting.h"

#include <algorithm>
#include <cstring>

#include "platform/cell_text.h"
#include "reader/line_splitter.h"

namespace kelpo {

namespace {

constexpr char kBreakSet[] = " ,.?!";
constexpr int kLongLine = 80;  // taglines and control lines longer than this are cut

std::string left_trimmed(const std::string& s) {
  const std::size_t start = s.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : s.substr(start);
}

std::string right_trimmed(const std::string& s) {
  const std::size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool breaks_after(char c) {
  return c != '\0' && std::strchr(kBreakSet, c) != nullptr;
}

// Widths and cuts in characters: bytes for code page 437 text, screen columns for UTF-8 text
// (a character of several bytes takes one column, a combining mark none).
struct Measure {
  bool utf8 = false;
  std::size_t columns(const std::string& s) const { return utf8 ? utf8_columns(s) : s.size(); }
  // Bytes of `s` that fill at most `columns` columns.
  std::size_t prefix(const std::string& s, std::size_t columns) const {
    return utf8 ? utf8_prefix_for_columns(s, columns) : std::min(columns, s.size());
  }
};

// Where to end a line of at most `room` columns: after the last break character inside the
// room, or at the room's end when the character just past it is a blank. A piece with no such
// place is cut hard at the room, so that filling always moves on. The break characters are
// ASCII, so a byte scan never lands inside a UTF-8 sequence.
std::size_t break_point(const std::string& text, std::size_t room, const Measure& measure) {
  const std::size_t end = measure.prefix(text, room);
  if (end < text.size() && text[end] == ' ') return end;
  for (std::size_t p = end; p-- > 0;)
    if (breaks_after(text[p])) return p + 1;
  return end > 0 ? end : std::min<std::size_t>(1, text.size());
}

class Quoter {
 public:
  Quoter(const std::string& prefix, int margin, bool utf8)
      : prefix_(prefix), margin_(margin > 0 ? margin : kQuoteDefaultMargin), measure_{utf8} {
    room_ = static_cast<std::size_t>(
        std::max(1, margin_ - static_cast<int>(measure_.columns(prefix_))));
    indent_ = prefix_.substr(0, prefix_.find_first_not_of(' ') == std::string::npos
                                    ? prefix_.size()
                                    : prefix_.find_first_not_of(' '));
  }

  void add(const QuoteLine& source) {
    std::string line = source.text.substr(0, measure_.prefix(source.text, kQuoteSourceWidth));
    const uint16_t kind = source.kind & 0xFF;
    if (kind & kLineText && !is_blank(line)) {
      fill(left_trimmed(line));
      return;
    }
    flush_carry();
    if (kind & (kLineTear | kLineOrigin)) {
      line = left_trimmed(line);
      // A tear or origin line quoted as it is would end the reply for the mail processor.
      const std::size_t at = kind & kLineTear ? 1 : 0;
      if (line.size() > at) line[at] = '!';
      write(prefix_ + line);
    } else if (kind & kLineQuote) {
      write(indent_ + left_trimmed(line));
    } else if (kind & (kLineTagline | kLineControl)) {
      if (static_cast<int>(measure_.columns(line)) > kLongLine)
        line.resize(measure_.prefix(line, static_cast<std::size_t>(margin_)));
      write(line);
    } else {
      write("");  // an empty line
    }
  }

  std::string finish() {
    flush_carry();
    return out_;
  }

 private:
  void fill(const std::string& line) {
    std::string text = carry_.empty() ? line : carry_ + " " + line;
    carry_.clear();
    if (measure_.columns(text) <= room_) {
      write(prefix_ + text);
      return;
    }
    while (measure_.columns(text) > room_) {
      const std::size_t at = break_point(text, room_, measure_);
      write(prefix_ + right_trimmed(text.substr(0, at)));
      text = left_trimmed(text.substr(at));
    }
    // What did not fit waits for the next line; a carry too long to wait is written now.
    if (static_cast<int>(measure_.columns(text)) > kQuoteCarryLimit)
      write(prefix_ + text);
    else
      carry_ = text;
  }

  void flush_carry() {
    if (carry_.empty()) return;
    write(prefix_ + carry_);
    carry_.clear();
  }

  void write(const std::string& line) {
    out_ += line;
    out_ += "\r\n";
  }

  static bool is_blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
  }

  std::string prefix_;
  std::string indent_;  // the prefix's leading blanks, for lines that are quotes already
  int margin_;
  Measure measure_;
  std::size_t room_;
  std::string carry_;
  std::string out_;
};

}  // namespace

std::vector<QuoteLine> split_source_lines(const char* text, std::size_t length,
                                          const QuoteSettings& settings, int width, int limit) {
  std::vector<QuoteLine> lines;
  if (!text) return lines;
  const std::size_t start = shown_text_start(text, length, settings.packet_kind);
  SplitOptions options;
  options.width = width;
  options.message_mode = true;
  options.packet_kind = settings.packet_kind;
  options.header_block = settings.header_block;
  options.show_kludges = settings.show_kludges;
  options.utf8 = settings.utf8;
  const SplitResult split = split_lines(text + start, length - start, options);
  for (const LineEntry& e : split.lines) {
    if (static_cast<int>(lines.size()) >= limit) break;
    lines.push_back({std::string(text + start + e.start, e.length), e.kind});
  }
  return lines;
}

std::string quote_lines(const std::vector<QuoteLine>& lines, const std::string& prefix, int margin,
                        bool utf8) {
  Quoter quoter(prefix, margin, utf8);
  for (const QuoteLine& line : lines) quoter.add(line);
  return quoter.finish();
}

std::string quote_message(const char* text, std::size_t length, const std::string& prefix,
                          const QuoteSettings& settings) {
  const int width = settings.wrap ? 80 : kLongestSplitLine - 1;
  return quote_lines(split_source_lines(text, length, settings, width), prefix, settings.margin,
                     settings.utf8);
}

std::string forward_message(const char* text, std::size_t length, const QuoteSettings& settings) {
  std::string out;
  for (const QuoteLine& line : split_source_lines(text, length, settings, kLongestSplitLine - 1))
    out += right_trimmed(line.text) + "\r\n";
  return out;
}

}  // namespace kelpo
