#pragma once
// Splitting a message text into screen lines and telling the kinds of line apart (text,
// quotes with their initials, taglines, tear and origin lines, control lines). Pure: no screen,
// no files, so that the wrapping rules can be tested on their own. Lines are never copied: each
// entry holds the offset and length of its bytes in the caller's text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

// The kind word of a line: one of the kind bits; a quote keeps the length of its prefix (the
// initials before ">") in the high byte.
inline constexpr uint16_t kLineText = 1;
inline constexpr uint16_t kLineQuote = 2;
inline constexpr uint16_t kLineTagline = 8;
inline constexpr uint16_t kLineOrigin = 16;
inline constexpr uint16_t kLineTear = 32;
inline constexpr uint16_t kLineControl = 64;

struct LineEntry {
  // Offsets are 32-bit: messages are loaded whole, and an Internet message may pass 64 KB.
  uint32_t start = 0;   // first byte, from the start of the text
  uint16_t length = 0;  // bytes shown
  uint16_t column = 0;  // first screen column
  uint16_t kind = kLineText;

  uint16_t kind_bits() const { return static_cast<uint16_t>(kind & 0xFF); }
  int quote_prefix() const { return kind >> 8; }
};

// A line that reaches this many bytes without a line end is ended there.
inline constexpr int kLongestSplitLine = 1024;
// The origin address found in an origin line fits a buffer of this many bytes.
inline constexpr int kOriginAddressSize = 20;

struct SplitOptions {
  int width = 80;
  bool message_mode = true;   // control lines (^A, SEEN-BY:, the RFC header block) are known
  int packet_kind = 0;        // PacketType: decides the extra line-end bytes
  bool header_block = false;  // the text starts with an RFC 822 header block
  bool show_kludges = false;  // control lines are entered in the table
  // The text is UTF-8: widths count columns (platform/cell_text.h), a line is never cut inside
  // a character, and the extra line-end bytes count only where they are no part of one.
  bool utf8 = false;
};

struct SplitResult {
  std::vector<LineEntry> lines;
  std::string origin_address;  // from the last origin line; at most kOriginAddressSize - 1
};

SplitResult split_lines(const char* text, std::size_t length, const SplitOptions& options);

// Where the shown text of a message starts: QWK texts as read; the others lose one leading
// blank and then any leading line feeds.
std::size_t shown_text_start(const char* text, std::size_t length, int packet_kind);

// The network address of an origin line: the text after the first digit following its last
// "(" up to the next ")"; empty without "(". Cut to size - 1 characters.
std::string origin_address_of(const char* line, std::size_t length, std::size_t size);

}  // namespace kelpo
