// Copying whole files and runs of bytes between handles.
#include <algorithm>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/os_files.h"
#include "storage/file_layer.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

constexpr int kBlock = 64 * 1024;

// Copies until the source ends or `limit` bytes (-1: no limit) have gone; -1 on a failed or
// short write, or on a short read when `exact`.
int64_t copy_blocks(Handle from, Handle to, int64_t limit, bool exact) {
  std::vector<char> block(kBlock);
  int64_t total = 0;
  while (limit < 0 || total < limit) {
    int want = limit < 0 ? kBlock : static_cast<int>(std::min<int64_t>(kBlock, limit - total));
    int got = file_read(from, block.data(), want);
    if (got < 0) return -1;
    if (got == 0) return exact ? -1 : total;
    if (file_write(to, block.data(), got) != got) return -1;
    total += got;
    if (exact && got < want) return -1;
  }
  return total;
}

int32_t to_count(int64_t n) {
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

}  // namespace

int32_t file_copy(const char* source, const char* destination) {
  Handle from = file_open(source, kOpenReadShared);
  if (from < 0) return -1;
  // Copying a file onto itself would cut it to nothing before reading it.
  std::string existing;
  if (destination && resolve_existing(destination, existing) == 0) {
    OpenFile* f = open_file(from);
    int16_t error = 0;
    int probe = os_open(existing, 0, error);
    FileIdentity id{};
    bool same = probe >= 0 && os_identity(probe, id) == 0 && f && id == f->identity;
    if (probe >= 0) os_close(probe);
    if (same) {
      file_close(from);
      record_error(kDosAccessDenied);
      return -1;
    }
  }
  Handle to = file_create(destination, 0);
  if (to < 0) {
    FileError kept = file_error();
    file_close(from);
    record_error(kept.code);
    return -1;
  }
  int64_t copied = copy_blocks(from, to, -1, false);
  FileError kept = file_error();
  OpenFile* src = open_file(from);
  OpenFile* dst = open_file(to);
  if (copied >= 0 && src && dst) os_copy_mtime(src->fd, dst->fd);
  file_close(from);
  file_close(to);
  if (copied < 0) {
    // A partial copy is worse than none: the caller would take it for the file.
    file_delete(destination);
    record_error(kept.code ? kept.code : kDosDiskFull);
    return -1;
  }
  clear_error();
  return to_count(copied);
}

int32_t file_copy_bytes(Handle source, Handle destination, int32_t count) {
  clear_error();
  OpenFile* from = open_file(source);
  if (!from || !open_file(destination)) return -1;
  if (count == 0) return 0;
  if (count < 0 && count != -2) {
    record_error(kDosInvalidParameter);
    return -1;
  }
  int32_t length = file_length(source);
  if (length < 0) return -1;
  int64_t available = std::max<int64_t>(0, length - from->position);
  int64_t wanted = count == -2 || count > available ? available : count;
  int64_t copied = copy_blocks(source, destination, wanted, true);
  if (copied < 0) {
    if (!file_error_code()) record_error(kDosDiskFull);
    return -1;
  }
  return to_count(copied);
}

}  // namespace kelpo
