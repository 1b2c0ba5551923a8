// Text lines: the line reader, the line counter that splits the same way, and line writers.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/os_files.h"
#include "storage/file_layer.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

constexpr int kMaxLine = 2048;

int line_size(const LineRules& rules) {
  return std::clamp(rules.limit, 1, kMaxLine);
}

bool write_all(Handle h, const char* data, std::size_t count) {
  if (count == 0) return true;
  return file_write(h, data, static_cast<int>(count)) == static_cast<int>(count);
}

}  // namespace

char* read_line(Handle h, char* buffer, LineRules rules) {
  clear_error();
  if (!buffer) return buffer;
  buffer[0] = 0;
  OpenFile* f = open_file(h);
  if (!f) return buffer;
  const std::size_t n = static_cast<std::size_t>(line_size(rules));
  // The line is taken from at most n bytes at the position, exactly as if those bytes had
  // been read and the position then set back to just after the terminator.
  if (!f->cached(f->position) ||
      f->cache_start + static_cast<int64_t>(f->cache_length) - f->position <
          static_cast<int64_t>(n)) {
    if (!fill_cache(*f, f->position)) return buffer;
  }
  std::size_t offset = static_cast<std::size_t>(f->position - f->cache_start);
  std::size_t available = std::min(n, f->cache_length - offset);
  f->position += static_cast<int64_t>(take_line(f->cache.get() + offset, available, buffer, rules));
  return buffer;
}

std::size_t take_line(const char* from, std::size_t available, char* buffer, LineRules rules) {
  available = std::min(available, static_cast<std::size_t>(line_size(rules)));
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(from);
  const unsigned char end = rules.end;
  // The line is its bytes before the terminator, without CR and LF, NUL shown as a blank. Most
  // lines hold none of those but a CR at the end: they are copied whole, and only a line that
  // does is filtered byte by byte.
  const void* found = std::memchr(bytes, end, available);
  const std::size_t length =
      found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes)
            : available;
  const std::size_t used = found ? length + 1 : available;
  std::size_t kept = length;
  if (kept > 0 && bytes[kept - 1] == 13) --kept;
  // NUL, LF and CR are all below 14: one comparison a byte finds every line that may need it.
  unsigned char special = 0;
  for (std::size_t i = 0; i < kept; ++i) special |= static_cast<unsigned char>(bytes[i] < 14);
  std::size_t out = kept;
  if (!special) {
    std::memcpy(buffer, bytes, kept);
  } else {
    out = 0;
    for (std::size_t i = 0; i < kept; ++i) {
      const unsigned char c = bytes[i];
      if (c == 13 || c == 10) continue;
      buffer[out++] = c == 0 ? ' ' : static_cast<char>(c);
    }
  }
  buffer[out] = 0;
  return used;
}

int write_line(Handle h, const char* text) {
  // Text and line end go out in one write, so a full disk never leaves half a line end.
  std::size_t length = text ? std::strlen(text) : 0;
  std::vector<char> line(length + 2);
  if (length) std::memcpy(line.data(), text, length);
  line[length] = 13;
  line[length + 1] = 10;
  return write_all(h, line.data(), line.size()) ? 1 : 0;
}

int write_text(Handle h, const char* text) {
  if (!text || !*text) {
    clear_error();
    return open_file(h) ? 1 : 0;
  }
  return write_all(h, text, std::strlen(text)) ? 1 : 0;
}

int32_t count_lines(Handle h, LineRules rules) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  const int n = line_size(rules);
  const unsigned char end = rules.end;
  std::vector<unsigned char> block(kReadAheadSize);
  int64_t at = f->position;
  int64_t lines = 0;
  int countdown = n;
  for (;;) {
    int16_t error = 0;
    int64_t got = os_read_at(f->fd, block.data(), block.size(), at, error);
    if (error && got == 0) {
      record_error(error);
      return -1;
    }
    if (got == 0) break;
    for (int64_t i = 0; i < got; ++i) {
      if (block[i] == end || --countdown == 0) {
        ++lines;
        countdown = n;
      }
    }
    at += got;
  }
  // Bytes after the last line counted make one more line, as the reader returns them. (A run
  // of exactly n bytes at the end was counted already: the reader returns no extra line.)
  if (countdown != n) ++lines;
  return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

}  // namespace kelpo
