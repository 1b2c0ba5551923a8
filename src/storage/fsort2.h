#pragma once
// The two record sorts: fixed-size elements in memory, and references to records whose sort
// keys live in a file (module fsort2). Neither is stable; the message list's variant breaks ties.

#include <cstddef>
#include <cstdint>

#include "storage/file_layer.h"

namespace kelpo {

// Called once per pass of the partition loop while either sort runs (a spinner); nullptr: none.
using SortProgressHook = void (*)();
extern SortProgressHook sort_progress_hook;

// Negative, 0 or positive as a sorts before, with or after b (element addresses).
using ElementCompare = int (*)(const void* a, const void* b);

void sort_in_memory(void* array, std::size_t count, std::size_t element_size,
                    ElementCompare compare);

// A record reference: the record lies at offset of record 0 + record * record length; `kept` is
// the caller's and travels with the reference.
struct SortReference {
  uint16_t record;
  uint16_t kept;
};
static_assert(sizeof(SortReference) == 4);

// Compares two keys: copies of a record's first key-size bytes, NUL-terminated.
using KeyCompare = int (*)(const char* a, const char* b);

// Orders `refs` by the keys of their records. Each record's key is read once, before sorting, so
// the comparisons never touch the file. Returns 1 when sorted; 0, with `refs` untouched, when a
// key cannot be read whole (a damaged or truncated file) or the arguments make no sense. The
// file's position is kept.
int sort_by_file_key(Handle file, SortReference* refs, std::size_t count, int32_t record_length,
                     int32_t record0_offset, int key_size, KeyCompare compare);

// As sort_by_file_key, but equal keys come in a fixed order: by the 16-bit little-endian number
// each record holds `number_offset` bytes after the start of its key (a message number), then by
// record number. The number is read in the same read as the key.
int sort_by_file_key_then_number(Handle file, SortReference* refs, std::size_t count,
                                 int32_t record_length, int32_t record0_offset, int key_size,
                                 int number_offset, KeyCompare compare);

}  // namespace kelpo
