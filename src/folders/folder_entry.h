#pragma once
// Reading a folder's entries: whether an entry is the one its record describes, and loading
// the current record's entry for the viewers.

#include <cstdint>
#include <string>

#include "storage/record_file.h"

namespace kelpo {

// A received entry starts with "#! rnews N" and its record's length is that line and the N
// bytes of the article; a sent entry's 4-byte big-endian prefix is its record's length.
bool received_entry_agrees(Handle text, uint32_t offset, uint32_t length);
bool sent_entry_agrees(Handle text, uint32_t offset, uint32_t length);
EntryCheck entry_check_for(FolderLayout layout);

// The current record's entry (the sent layout: without its prefix), at most `limit` bytes when
// the entry is `too_long` bytes or longer. `complete` tells whether the whole entry was read.
struct LoadedEntry {
  std::string text;
  bool complete = false;
  bool unreadable = false;  // the record is one the folder's open found unsound: no text
};
LoadedEntry load_entry(RecordFile& folder, uint32_t too_long, uint32_t limit);

}  // namespace kelpo
