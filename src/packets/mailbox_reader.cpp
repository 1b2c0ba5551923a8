/*
 * Reads a mailbox line by line through one block of memory, so that a file of any number of lines
 * needs few system calls. The position is kept apart from the block: seeking or peeking may leave
 * it outside, and the next read then calls fill() to load the block from there. skip_to_line_with
 * passes over unlikely lines without building them, and read_at copies raw bytes without moving
 * the position.
 */
#include "packets/mailbox_reader.h"

#include <algorithm>
#include <cstring>

namespace kelpo {

namespace {

constexpr int64_t kBlockSize = 1 << 20;

}  // namespace

MailboxReader::MailboxReader(Handle h) : h_(h), block_(kBlockSize) {
  // A failed or empty length counts as an empty file, so nothing is read at all.
  const int32_t length = file_length(h);
  size_ = length > 0 ? length : 0;
  end_ = size_;
}

// The block is marked empty before anything can fail, so a failed fill leaves no old bytes to be
// taken for those at the new place.
bool MailboxReader::fill(int64_t at) {
  block_start_ = at;
  block_length_ = 0;
  if (at >= size_ || at > INT32_MAX) return false;
  if (file_seek(h_, static_cast<int32_t>(at), 0) != at) return false;
  const int want = static_cast<int>(std::min<int64_t>(kBlockSize, size_ - at));
  const int got = file_read(h_, block_.data(), want);
  block_length_ = got > 0 ? got : 0;
  return block_length_ > 0;
}

// The text points into the block and holds only until the next fill. It is cut to kMailboxLineMax,
// while `next` still lies behind the real end of the line.
bool MailboxReader::next_line(MailboxLine& line) {
  if (position_ >= end_) return false;
  const int64_t block_end = block_start_ + block_length_;
  // The line's first 513 bytes (or what is left of the file) are wanted in the block.
  if (position_ < block_start_ || position_ >= block_end ||
      (block_end - position_ <= kMailboxLineMax && block_end < end_)) {
    if (!fill(position_)) return false;
  }
  const char* p = block_.data() + (position_ - block_start_);
  const int64_t in_block = std::min(block_start_ + block_length_, end_);
  const int64_t available = in_block - position_;
  const void* found = std::memchr(p, '\n', static_cast<std::size_t>(available));
  line.start = position_;
  auto take = [&](int64_t length) {
    // "abc" with CR and LF has length 4 up to the LF; the text becomes "abc" and `next` is 5
    // behind the start.
    if (length > 0 && p[length - 1] == '\r') --length;
    line.text =
        std::string_view(p, static_cast<std::size_t>(std::min<int64_t>(length, kMailboxLineMax)));
  };
  if (found) {
    const int64_t length = static_cast<const char*>(found) - p;
    line.next = position_ + length + 1;
    take(length);
  } else if (in_block >= end_) {
    // The last line of the file may lack its line feed.
    line.next = end_;
    take(available);
  } else {
    // A line longer than the block: keep its head, then look for its end block by block.
    std::memcpy(long_line_, p, kMailboxLineMax);
    // The head is copied because the fills below overwrite the block. A line that merely crosses
    // the block's end comes here too.
    line.text = std::string_view(long_line_, kMailboxLineMax);
    int64_t at = block_start_ + block_length_;
    line.next = end_;
    while (at < end_ && fill(at)) {
      const int64_t n = std::min(block_length_, end_ - at);
      const void* stop = std::memchr(block_.data(), '\n', static_cast<std::size_t>(n));
      if (stop) {
        line.next = at + (static_cast<const char*>(stop) - block_.data()) + 1;
        break;
      }
      at += n;
    }
  }
  position_ = line.next;
  return true;
}

// Only the position is restored; the block may have been refilled meanwhile.
bool MailboxReader::peek_line(MailboxLine& line) {
  const int64_t here = position_;
  const bool got = next_line(line);
  position_ = here;
  return got;
}

// Expects the position at the start of a line. It stops at the start of the next line with one of
// `bytes` at `column`, or at the end.
void MailboxReader::skip_to_line_with(std::size_t column, std::string_view bytes) {
  bool wanted[256] = {};
  for (char c : bytes) wanted[static_cast<unsigned char>(c)] = true;
  while (position_ < end_) {
    const int64_t block_end = std::min(block_start_ + block_length_, end_);
    if (position_ < block_start_ || position_ >= block_end) {
      if (!fill(position_)) {
        position_ = end_;
        return;
      }
      continue;
    }
    const char* base = block_.data();
    int64_t at = position_;  // always the start of a line
    bool need_fill = false;
    while (at < block_end) {
      const char* line = base + (at - block_start_);
      const std::size_t left = static_cast<std::size_t>(block_end - at);
      if (column < left) {
        // The line must reach the column (0 or 4): no line feed before it.
        bool reaches = true;
        for (std::size_t i = 0; i < column; ++i) reaches = reaches && line[i] != '\n';
        if (reaches && wanted[static_cast<unsigned char>(line[column])]) {
          position_ = at;
          return;
        }
      } else if (block_end < end_) {
        need_fill = true;  // the line goes on in the next block
        break;
      }
      const void* nl = std::memchr(line, '\n', left);
      if (!nl) {
        if (block_end >= end_) {
          at = end_;
        } else {
          need_fill = true;
        }
        break;
      }
      at += static_cast<const char*>(nl) - line + 1;
    }
    position_ = at;
    if (!need_fill) continue;
    // The block already starts with this line, so filling it again would bring nothing new and the
    // loop would not end.
    if (at == block_start_) {
      // A line longer than the whole block: passed over the slow way.
      MailboxLine skipped;
      if (!next_line(skipped)) return;
      continue;
    }
    // The new block starts at the unfinished line, which is then tested from its beginning.
    if (!fill(at)) {
      position_ = end_;
      return;
    }
  }
}

// Returns fewer than `count` bytes at the end of the file or after a failed read. The bytes may
// span several blocks.
int MailboxReader::read_at(int64_t at, uint8_t* out, int count) {
  int done = 0;
  while (done < count && at + done < size_) {
    const int64_t want = at + done;
    if (want < block_start_ || want >= block_start_ + block_length_) {
      if (!fill(want)) break;
    }
    const int64_t n = std::min<int64_t>(count - done, block_start_ + block_length_ - want);
    std::memcpy(out + done, block_.data() + (want - block_start_), static_cast<std::size_t>(n));
    done += static_cast<int>(n);
  }
  return done;
}

}  // namespace kelpo
