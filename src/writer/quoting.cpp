#include "writer/quoting.h"

#include <algorithm>
#include <cstring>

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

// Where to end a line of at most `room` characters: after the last break character inside
// the room, or at the room's end when the character just past it is a blank. A piece with no
// such place is cut hard at the room, so that filling always moves on.
std::size_t break_point(const std::string& text, std::size_t room) {
  if (text[room] == ' ') return room;
  for (std::size_t p = room; p-- > 0;)
    if (breaks_after(text[p])) return p + 1;
  return room;
}

class Quoter {
 public:
  Quoter(const std::string& prefix, int margin)
      : prefix_(prefix), margin_(margin > 0 ? margin : kQuoteDefaultMargin) {
    room_ = static_cast<std::size_t>(std::max(1, margin_ - static_cast<int>(prefix_.size())));
    indent_ = prefix_.substr(0, prefix_.find_first_not_of(' ') == std::string::npos
                                    ? prefix_.size()
                                    : prefix_.find_first_not_of(' '));
  }

  void add(const QuoteLine& source) {
    std::string line = source.text.substr(0, kQuoteSourceWidth);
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
      if (static_cast<int>(line.size()) > kLongLine)
        line.resize(std::min(line.size(), static_cast<std::size_t>(margin_)));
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
    if (text.size() <= room_) {
      write(prefix_ + text);
      return;
    }
    while (text.size() > room_) {
      const std::size_t at = break_point(text, room_);
      write(prefix_ + right_trimmed(text.substr(0, at)));
      text = left_trimmed(text.substr(at));
    }
    // What did not fit waits for the next line; a carry too long to wait is written now.
    if (static_cast<int>(text.size()) > kQuoteCarryLimit)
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

std::string quote_lines(const std::vector<QuoteLine>& lines, const std::string& prefix,
                        int margin) {
  Quoter quoter(prefix, margin);
  for (const QuoteLine& line : lines) quoter.add(line);
  return quoter.finish();
}

std::string quote_message(const char* text, std::size_t length, const std::string& prefix,
                          const QuoteSettings& settings) {
  const int width = settings.wrap ? 80 : kLongestSplitLine - 1;
  return quote_lines(split_source_lines(text, length, settings, width), prefix, settings.margin);
}

std::string forward_message(const char* text, std::size_t length, const QuoteSettings& settings) {
  std::string out;
  for (const QuoteLine& line : split_source_lines(text, length, settings, kLongestSplitLine - 1))
    out += right_trimmed(line.text) + "\r\n";
  return out;
}

}  // namespace kelpo
