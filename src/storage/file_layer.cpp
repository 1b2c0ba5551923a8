// Handles, the error record and the basic operations of the file layer.
#include "storage/file_layer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/os_files.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

// Maps small DOS-style handles onto system file descriptors and keeps one error record for the
// latest operation. A handle operation clears the record, finds its slot through open_file, calls
// the system at the position kept in that slot and records what failed. Small reads go through a
// read-ahead block per handle; a write or cut then adjusts the blocks of every open handle with
// the same file identity, so that they don't serve old bytes. Record, hook and table are plain
// globals without a lock, so calls must not overlap between threads.
FileError g_error{0, 0, 0, 0};
RetryHook g_hook = nullptr;

// Handles 0-4 belong to the standard devices on DOS; the layer's own start at 5.
constexpr int kFirstHandle = 5;
constexpr int kLastHandle = INT16_MAX;
// A handle is its index here plus 5. Closed slots stay, marked by a negative fd, and are taken
// again, so the table never shrinks. Growing may move the elements: an OpenFile pointer must not
// be kept across an open or create.
std::vector<OpenFile> g_files;

Handle add_handle(int fd) {
  std::size_t slot = 0;
  while (slot < g_files.size() && g_files[slot].fd >= 0) ++slot;
  // Handle is 16 bits wide, so slot 32762 (handle 32767) is the last one. The descriptor is closed
  // here because the caller gets only -1 and could not close it.
  if (slot + kFirstHandle > kLastHandle) {
    os_close(fd);
    record_error(kDosTooManyOpenFiles);
    return -1;
  }
  if (slot == g_files.size()) g_files.emplace_back();
  OpenFile& f = g_files[slot];
  f = OpenFile{};
  f.fd = fd;
  // The note_ functions compare this identity to find the other handles on the same file.
  os_identity(fd, f.identity);
  return static_cast<Handle>(slot + kFirstHandle);
}

// Open and create share the retry loop: the hook may ask for another attempt.
template <typename Attempt>
Handle open_with_hook(int operation, const char* path, Attempt attempt) {
  for (;;) {
    // Clearing on each round keeps the error of a failed attempt out of the record when a retry
    // succeeds.
    clear_error();
    // A null or empty path makes no attempt and keeps this code, yet the hook is still asked.
    int16_t error = kDosFileNotFound;
    int fd = path && *path ? attempt(error) : -1;
    if (fd >= 0) return add_handle(fd);
    record_error(error);
    if (!g_hook || !g_hook(operation, g_error.code, path ? path : "")) return -1;
  }
}

// Positions and lengths are 32-bit; a larger file cannot be told about.
int32_t to_position(int64_t p) {
  // 2147483647 is returned, 2147483648 becomes -1 with a seek error. Negative values pass through,
  // so a failed os_length keeps the error its caller has recorded.
  if (p <= INT32_MAX) return static_cast<int32_t>(p);
  record_error(kDosSeekError);
  return -1;
}

}  // namespace

namespace file_layer_detail {

void clear_error() {
  g_error = {0, 0, 0, 0};
}

void record_error(int16_t code) {
  DosErrorInfo info = dos_error_info(code);
  g_error = {info.code, info.error_class, info.action, info.locus};
}

OpenFile* open_file(Handle h) {
  int slot = h - kFirstHandle;
  if (slot < 0 || slot >= static_cast<int>(g_files.size()) || g_files[slot].fd < 0) {
    record_error(kDosInvalidHandle);
    return nullptr;
  }
  return &g_files[slot];
}

bool fill_cache(OpenFile& f, int64_t at) {
  if (!f.cache)
    f.cache.reset(
        static_cast<char*>(::operator new (kReadAheadSize, std::align_val_t{kCacheAlignment})));
  int16_t error = 0;
  int64_t n = os_read_at(f.fd, f.cache.get(), kReadAheadSize, at, error);
  f.cache_start = at;
  f.cache_length = static_cast<std::size_t>(n);
  // Bytes that arrived before an error are kept and served; only a read that got nothing fails. No
  // error and no bytes leave an empty block, which file_read takes as the end of the file.
  if (error && n == 0) {
    record_error(error);
    return false;
  }
  return true;
}

void note_written(const OpenFile& writer, int64_t at, const char* data, std::size_t count) {
  int64_t end = at + static_cast<int64_t>(count);
  for (OpenFile& f : g_files) {
    if (f.fd < 0 || f.cache_length == 0 || !(f.identity == writer.identity)) continue;
    // Only the overlap is patched: for a block holding 1000 to 1500, a write of 200 bytes at 1400
    // copies 100 bytes to block offset 400.
    int64_t from = std::max(at, f.cache_start);
    int64_t to = std::min(end, f.cache_start + static_cast<int64_t>(f.cache_length));
    if (from < to)
      std::memcpy(f.cache.get() + (from - f.cache_start), data + (from - at),
                  static_cast<std::size_t>(to - from));
  }
}

void note_written_elsewhere(const OpenFile& writer, int64_t at, int64_t end) {
  for (OpenFile& f : g_files) {
    if (f.fd < 0 || !(f.identity == writer.identity)) continue;
    // The new bytes are not at hand here, so an overlapping block is emptied and the next read
    // through it fills it again.
    if (f.cache_start < end && at < f.cache_start + static_cast<int64_t>(f.cache_length))
      f.cache_length = 0;
  }
}

void note_truncated(const OpenFile& writer, int64_t length) {
  for (OpenFile& f : g_files) {
    if (f.fd < 0 || !(f.identity == writer.identity)) continue;
    // A block of 500 bytes starting at 1000 keeps 200 when the file is cut to 1200, and none when
    // it is cut to 900.
    if (f.cache_start + static_cast<int64_t>(f.cache_length) > length)
      f.cache_length =
          length > f.cache_start ? static_cast<std::size_t>(length - f.cache_start) : 0;
  }
}

}  // namespace file_layer_detail

int16_t file_error_code() {
  return g_error.code;
}
int16_t file_error_class() {
  return g_error.error_class;
}
int16_t file_error_action() {
  return g_error.action;
}
int16_t file_error_locus() {
  return g_error.locus;
}
// The reference shows the live record, which the next operation overwrites; a caller that cleans
// up before reporting must copy it first.
const FileError& file_error() {
  return g_error;
}

// Null switches retries off. The previous hook is returned so that a caller can put it back.
RetryHook set_retry_hook(RetryHook hook) {
  RetryHook previous = g_hook;
  g_hook = hook;
  return previous;
}

Handle file_open(const char* path, int mode) {
  return open_with_hook(0, path, [&](int16_t& error) {
    std::string found;
    if ((error = resolve_existing(path, found)) != 0) return -1;
    // The sharing bits (64 and up) mean nothing here; the low bits are the access.
    return os_open(found, mode & 3, error);
  });
}

Handle file_create(const char* path, int attributes) {
  return open_with_hook(1, path, [&](int16_t& error) {
    return os_create(path_for_create(path), (attributes & kAttrReadOnly) != 0, error);
  });
}

int file_close(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return 0;
  // The slot is emptied even when closing fails, so the handle is gone either way and its number
  // may be given out again.
  int16_t error = os_close(f->fd);
  *f = OpenFile{};
  if (error) {
    record_error(error);
    return 0;
  }
  return 1;
}

int file_read(Handle h, void* buffer, int count) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  if (count < 0 || (!buffer && count > 0)) {
    record_error(kDosInvalidParameter);
    return -1;
  }
  auto* out = static_cast<char*>(buffer);
  int done = 0;
  // Each round serves what the block holds, then refills at the position: 100 bytes wanted with 40
  // cached take 40, a fill, then 60.
  while (done < count) {
    if (f->cached(f->position)) {
      std::size_t offset = static_cast<std::size_t>(f->position - f->cache_start);
      std::size_t n = std::min<std::size_t>(count - done, f->cache_length - offset);
      std::memcpy(out + done, f->cache.get() + offset, n);
      done += static_cast<int>(n);
      f->position += static_cast<int64_t>(n);
      continue;
    }
    if (static_cast<std::size_t>(count - done) >= kReadAheadSize) {
      // A large read goes straight to the caller's buffer.
      int16_t error = 0;
      int64_t n = os_read_at(f->fd, out + done, count - done, f->position, error);
      if (error && n == 0 && done == 0) {
        record_error(error);
        return -1;
      }
      done += static_cast<int>(n);
      f->position += n;
      break;
    }
    // Once some bytes were copied their count is returned, with the error left in the record.
    if (!fill_cache(*f, f->position)) return done > 0 ? done : -1;
    if (f->cache_length == 0) break;  // end of file
  }
  return done;
}

int file_write(Handle h, const void* buffer, int count) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  // Nothing to write is nothing done: on DOS a zero-length write would cut the file here.
  if (count == 0) return 0;
  if (count < 0 || !buffer) {
    record_error(kDosInvalidParameter);
    return -1;
  }
  int16_t error = 0;
  int64_t n = os_write_at(f->fd, buffer, static_cast<std::size_t>(count), f->position, error);
  if (n > 0) {
    // This must come before the position moves, since the patch needs the offset the bytes went
    // to.
    note_written(*f, f->position, static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    f->position += n;
  }
  // A partial write returns its short count with the error recorded, so callers compare the result
  // with count.
  if (error) {
    record_error(error);
    if (n == 0) return -1;
  }
  return static_cast<int>(n);
}

int file_truncate(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return 0;
  // The handle's position becomes the file's length, so a caller seeks to the wanted end first.
  if (int16_t error = os_truncate(f->fd, f->position)) {
    record_error(error);
    return 0;
  }
  note_truncated(*f, f->position);
  return 1;
}

int32_t file_seek(Handle h, int32_t offset, int origin) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = f->position;
      break;
    case 2: {
      int16_t error = 0;
      base = os_length(f->fd, error);
      if (base < 0) {
        record_error(error);
        return -1;
      }
      break;
    }
    default:
      record_error(kDosInvalidFunction);
      return -1;
  }
  int64_t target = base + offset;
  // The position changes only after this check, so a failed seek leaves it alone. The file's
  // length sets no limit here.
  if (target < 0 || target > INT32_MAX) {
    record_error(kDosSeekError);
    return -1;
  }
  f->position = target;
  return static_cast<int32_t>(target);
}

int32_t file_tell(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  return to_position(f->position);
}

int32_t file_length(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return -1;
  int16_t error = 0;
  int64_t length = os_length(f->fd, error);
  if (length < 0) record_error(error);
  return to_position(length);
}

int file_at_end(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return 1;
  // A position inside the read-ahead block has data behind it: no need to ask the system.
  if (f->cached(f->position)) return 0;
  int16_t error = 0;
  int64_t length = os_length(f->fd, error);
  // A failure reports the end, so that a loop reading until the end stops.
  if (length < 0) {
    record_error(error);
    return 1;
  }
  return f->position == length ? 1 : 0;
}

int32_t file_size(const char* path) {
  clear_error();
  std::string found;
  int16_t error = path ? resolve_existing(path, found) : kDosFileNotFound;
  int fd = error ? -1 : os_open(found, 0, error);
  if (fd < 0) {
    record_error(error);
    return -1;
  }
  int64_t length = os_length(fd, error);
  os_close(fd);
  if (length < 0) record_error(error);
  return to_position(length);
}

int file_delete(const char* path) {
  clear_error();
  std::string found;
  int16_t error = path ? resolve_existing(path, found) : kDosFileNotFound;
  if (!error) error = os_unlink(found);
  if (error) {
    record_error(error);
    return -1;
  }
  return 0;
}

int file_rename(const char* old_path, const char* new_path) {
  clear_error();
  std::string found;
  int16_t error = old_path ? resolve_existing(old_path, found) : kDosFileNotFound;
  if (!error) error = new_path && *new_path ? os_rename(found, new_path) : kDosPathNotFound;
  if (error) {
    record_error(error);
    return -1;
  }
  return 0;
}

int file_replace(const char* new_path, const char* target) {
  clear_error();
  std::string from, to;
  int16_t error = new_path ? resolve_existing(new_path, from) : kDosFileNotFound;
  if (!error && (!target || !*target)) error = kDosPathNotFound;
  if (!error) {
    // The target need not exist yet: when no existing file is found for it, the name a create
    // would use is taken.
    if (resolve_existing(target, to) != kDosOk) to = path_for_create(target);
    error = os_replace(from, to);
  }
  if (error) {
    record_error(error);
    return -1;
  }
  return 0;
}

std::string replacement_path(const char* target) {
  return std::string(target ? target : "") + ".new";
}

bool file_replace_with(const char* target, const void* bytes, int count) {
  const std::string fresh = replacement_path(target);
  const Handle h = file_create(fresh.c_str(), 0);
  if (h < 0) return false;
  bool ok = count <= 0 || file_write(h, bytes, count) == count;
  // The close stands first in the expression so that it runs even after a failed write; an error
  // from it also prevents the replacement.
  ok = file_close(h) == 1 && ok;
  if (ok && file_replace(fresh.c_str(), target) == 0) return true;
  file_delete(fresh.c_str());
  return false;
}

int file_commit(Handle h) {
  clear_error();
  OpenFile* f = open_file(h);
  if (!f) return 0;
  // DOS flushed its buffers by closing a duplicate handle; here the data is already with the
  // system, and committing means it reaches the disk.
  if (int16_t error = os_sync(f->fd)) {
    record_error(error);
    return 0;
  }
  return 1;
}

}  // namespace kelpo
