#include "external/archive_listing.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

namespace {

constexpr int kEndRecordSize = 22;
// Sizes are summed up to here, far beyond any disk, so that no sum overflows.
constexpr int64_t kCeiling = std::numeric_limits<int64_t>::max() / 4;
constexpr int kMaxComment = 65535;
constexpr int kCentralHeaderSize = 46;
// A listing is a few dozen bytes a member; one beyond this is damaged, not big.
constexpr int64_t kMaxListing = 64 * 1024 * 1024;

uint32_t le16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  return le16(p) | le16(p + 2) << 16;
}
uint64_t le64(const uint8_t* p) {
  return le32(p) | static_cast<uint64_t>(le32(p + 4)) << 32;
}

bool read_exactly(Handle h, int32_t offset, uint8_t* out, int32_t count) {
  return file_seek(h, offset, 0) == offset && file_read(h, out, count) == count;
}

// The uncompressed size of a central header whose 32-bit field says "see the zip64 field".
int64_t zip64_size(const uint8_t* extra, uint32_t length) {
  for (uint32_t at = 0; at + 4 <= length;) {
    const uint32_t id = le16(extra + at), size = le16(extra + at + 2);
    if (at + 4 + size > length) break;
    if (id == 1 && size >= 8)
      return static_cast<int64_t>(std::min<uint64_t>(le64(extra + at + 4), kCeiling));
    at += 4 + size;
  }
  return -1;
}

int64_t listed_size(Handle h) {
  const int32_t length = file_length(h);
  if (length < kEndRecordSize) return -1;
  const int32_t tail_size = std::min<int32_t>(length, kEndRecordSize + kMaxComment);
  std::vector<uint8_t> tail(static_cast<std::size_t>(tail_size));
  if (!read_exactly(h, length - tail_size, tail.data(), tail_size)) return -1;
  int32_t end = -1;
  for (int32_t i = tail_size - kEndRecordSize; i >= 0; --i) {
    if (tail[i] == 'P' && tail[i + 1] == 'K' && tail[i + 2] == 5 && tail[i + 3] == 6) {
      end = i;
      break;
    }
  }
  if (end < 0) return -1;
  // The listing ends where the end record starts; counting back from there also holds for a
  // self-extracting program, whose recorded offsets leave out its stub.
  const int64_t listing = le32(&tail[end + 12]);
  const int64_t end_at = static_cast<int64_t>(length) - tail_size + end;
  if (listing > end_at || listing > kMaxListing) return -1;
  std::vector<uint8_t> cd(static_cast<std::size_t>(listing));
  if (listing > 0 && !read_exactly(h, static_cast<int32_t>(end_at - listing), cd.data(),
                                   static_cast<int32_t>(listing)))
    return -1;
  int64_t total = 0;
  for (std::size_t at = 0; at + kCentralHeaderSize <= cd.size();) {
    const uint8_t* p = &cd[at];
    if (!(p[0] == 'P' && p[1] == 'K' && p[2] == 1 && p[3] == 2)) break;  // a zip64 record
    const uint32_t name = le16(p + 28), extra = le16(p + 30), comment = le16(p + 32);
    if (at + kCentralHeaderSize + name + extra + comment > cd.size()) return -1;
    int64_t size = le32(p + 24);
    if (size == 0xFFFFFFFF) size = zip64_size(p + kCentralHeaderSize + name, extra);
    if (size < 0) return -1;
    total = std::min(kCeiling, total + std::min(size, kCeiling));
    at += kCentralHeaderSize + name + extra + comment;
  }
  return total;
}

}  // namespace

int64_t zip_unpacked_size(const char* path) {
  const Handle h = file_open(path, kOpenReadShared);
  if (h < 0) return -1;
  const int64_t size = listed_size(h);
  file_close(h);
  return size;
}

}  // namespace kelpo
