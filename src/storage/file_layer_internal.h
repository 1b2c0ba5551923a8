#pragma once
// State shared by the pieces of the file layer: the error record and the handle table.

#include <cstdint>
#include <memory>
#include <new>

#include "platform/os_files.h"
#include "storage/file_layer.h"

namespace kelpo::file_layer_detail {

// Every handle reads ahead in blocks of this size, so that reading a file in lines or small
// records costs one system call per block instead of one or two per call. What the caller
// sees (positions, end of file, data) is as if every read went to the file.
constexpr std::size_t kReadAheadSize = 64 * 1024;
constexpr std::size_t kCacheAlignment = 64;

struct OpenFile {
  int fd = -1;
  FileIdentity identity{};
  int64_t position = 0;  // the handle's logical position
  // On a cache line: the system copies into it without the slow path of a misaligned buffer.
  struct AlignedDelete {
    void operator()(char* p) const { ::operator delete (p, std::align_val_t{kCacheAlignment}); }
  };
  std::unique_ptr<char, AlignedDelete> cache;
  int64_t cache_start = 0;
  std::size_t cache_length = 0;

  bool cached(int64_t at) const {
    return at >= cache_start && at < cache_start + static_cast<int64_t>(cache_length);
  }
};

void clear_error();
void record_error(int16_t code);  // fills the whole record from the code

// The open file behind a handle; nullptr (and "invalid handle" recorded) when there is none.
OpenFile* open_file(Handle h);

// Makes the read-ahead block start at `at`; false on a read error (recorded).
bool fill_cache(OpenFile& f, int64_t at);

// Keeps the read-ahead blocks of every handle on the same file in step with a write or a cut.
void note_written(const OpenFile& f, int64_t at, const char* data, std::size_t count);
void note_truncated(const OpenFile& f, int64_t length);
// The same for bytes written without passing through here: read-ahead blocks that hold any of
// [at, end) are dropped.
void note_written_elsewhere(const OpenFile& f, int64_t at, int64_t end);

// Output buffers: texts are cut to these sizes (terminator included).
inline void copy_out(char* out, const char* text, std::size_t size) {
  std::size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace kelpo::file_layer_detail
