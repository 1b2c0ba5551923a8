#pragma once
// The answered message as it goes into a reply: quoted (a prefix before each line, text lines
// refilled to the margin, quotes not quoted twice, tear and origin lines made harmless) or,
// for a forward, copied unquoted. Pure: text in, CR LF lines out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/line_splitter.h"

namespace kelpo {

inline constexpr int kQuoteLineLimit = 200;   // source lines quoted at most
inline constexpr int kQuoteSourceWidth = 89;  // columns of a source line used
inline constexpr int kQuoteCarryLimit = 127;  // columns carried to the next line
inline constexpr int kQuoteDefaultMargin = 78;

struct QuoteSettings {
  int packet_kind = 0;
  bool header_block = false;  // the text starts with an RFC 822 header block
  bool show_kludges = false;  // control lines are kept (unquoted)
  bool wrap = false;          // `quote_wrap`: split the source at 80 columns, else at 1023
  int margin = 0;             // `quote_margin`; 0 or less means 78
  bool utf8 = false;          // the source is UTF-8: split by columns (reader/line_splitter.h)
};

// One source line with its kind bits (reader/line_splitter.h).
struct QuoteLine {
  std::string text;
  uint16_t kind = kLineText;
};

// The first `limit` display lines of the message text at `width` columns, as the viewer splits
// them (its shown text, control lines only with show_kludges).
std::vector<QuoteLine> split_source_lines(const char* text, std::size_t length,
                                          const QuoteSettings& settings, int width,
                                          int limit = kQuoteLineLimit);

// The quoted lines, each ending in CR LF. Widths count bytes, or columns when the lines are
// UTF-8 (`utf8`).
std::string quote_lines(const std::vector<QuoteLine>& lines, const std::string& prefix, int margin,
                        bool utf8 = false);

// split_source_lines at 80 or 1023 columns, then quote_lines with the settings' margin.
std::string quote_message(const char* text, std::size_t length, const std::string& prefix,
                          const QuoteSettings& settings);

// A forward's copy: the first 200 display lines at 1023 columns, unquoted and unjoined, each
// without trailing blanks, empty lines kept, each ending in CR LF.
std::string forward_message(const char* text, std::size_t length, const QuoteSettings& settings);

}  // namespace kelpo
