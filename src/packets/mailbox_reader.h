#pragma once
// Reads a mailbox file line by line in one pass, in large blocks, knowing where every line
// starts: the import cuts messages at line starts and records offsets into the file, which it
// never changes. A line is its bytes before the line feed, without a CR at its end, cut to the
// first 512 bytes (a longer line is still one line: the reader goes on to its end).

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

inline constexpr int kMailboxLineMax = 512;

struct MailboxLine {
  int64_t start = 0;      // offset of the line's first byte
  int64_t next = 0;       // offset of the next line
  std::string_view text;  // valid until the reader moves on
  bool empty() const { return text.empty(); }
};

class MailboxReader {
 public:
  // `h` stays the caller's and open while the reader is used.
  explicit MailboxReader(Handle h);

  int64_t size() const { return size_; }
  int64_t tell() const { return position_; }
  bool at_end() const { return position_ >= size_; }
  void seek(int64_t position) { position_ = position < 0 ? 0 : position; }
  // Lines end at `end` as at the end of the file (a length-prefixed message's end); the
  // file's size restores the whole file.
  int64_t end() const { return end_; }
  void set_end(int64_t end) { end_ = std::clamp<int64_t>(end, 0, size_); }

  // The line at the position; the position moves to the next line. False at the end.
  bool next_line(MailboxLine& line);
  // The line at the position without moving on.
  bool peek_line(MailboxLine& line);
  // Moves to the start of the next line, from the position on, whose byte at `column` is one
  // of `bytes` (the end when there is none). The lines passed over cost a search for their
  // line feed alone: the import looks for separators this way.
  void skip_to_line_with(std::size_t column, std::string_view bytes);
  // Up to `count` bytes at `at`; the number read.
  int read_at(int64_t at, uint8_t* out, int count);

 private:
  bool fill(int64_t at);

  Handle h_;
  int64_t size_ = 0;
  int64_t end_ = 0;
  int64_t position_ = 0;
  std::vector<char> block_;
  int64_t block_start_ = 0;
  int64_t block_length_ = 0;
  char long_line_[kMailboxLineMax];
};

}  // namespace kelpo
