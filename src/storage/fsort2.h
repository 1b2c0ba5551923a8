#pragma once
// The two record sorts: fixed-size elements in memory, and references to records whose sort
// keys live in a file (module fsort2). Neither is stable; the message list's variant breaks ties.

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Turns a record's key, as read (`key_size` bytes), into `key_size` bytes that order as plain
// bytes (memcmp) the way the caller's comparison orders the keys: the work of a comparison
// (folding case, skipping a prefix) done once per record instead of once per comparison.
using KeyPrepare = void (*)(const char* raw, unsigned char* prepared, int key_size);

struct PreparedKeySort {
  int key_offset = 0;            // of the key within a record
  int key_size = 0;              // bytes of the key
  int number_offset = -1;        // of a 16-bit little-endian number breaking ties; -1: none
  KeyPrepare prepare = nullptr;  // nullptr: the key's bytes order as they are
};

// Orders the records at `offsets` (file offsets of whole records) by their prepared keys, then
// by the tie number, then by position in `offsets`: a total order, so the result is the same
// whatever the input order. `order` receives positions into `offsets`, first to last. The keys
// are read in one pass over the file in large reads, prepared once and compared as bytes.
// Returns 1; 0, with `order` empty, when a record cannot be read whole (a damaged or truncated
// file). The file's position is kept.
int sort_records_by_prepared_key(Handle file, const uint32_t* offsets, std::size_t count,
                                 const PreparedKeySort& how, std::vector<uint32_t>& order);

}  // namespace kelpo
