/*
 * Checks that the bytes at a record's offset carry the length the record claims, and loads a
 * record's text into memory. Both checks read through read_head, which turns a failed seek or read
 * into a count of zero, so a failure counts as no match.
 */
#include "folders/folder_entry.h"

#include <cstdlib>
#include <cstring>

namespace kelpo {

namespace {

constexpr char kBatch[] = "#! rnews ";

int read_head(Handle text, uint32_t offset, char* head, int size) {
  if (offset > INT32_MAX ||
      file_seek(text, static_cast<int32_t>(offset), 0) != static_cast<int32_t>(offset))
    return 0;
  return std::max(file_read(text, head, size), 0);
}

}  // namespace

bool received_entry_agrees(Handle text, uint32_t offset, uint32_t length) {
  char head[32] = {};
  const int got = read_head(text, offset, head, sizeof head - 1);
  if (got <= 0 || std::strncmp(head, kBatch, sizeof kBatch - 1) != 0) return false;
  const char* end =
      static_cast<const char*>(std::memchr(head, '\n', static_cast<std::size_t>(got)));
  if (!end) return false;
  char* stop = nullptr;
  const unsigned long article = std::strtoul(head + sizeof kBatch - 1, &stop, 10);
  // The number has to run right up to the line feed. "#! rnews 500" takes 13 bytes with its line
  // feed, so the record's length has to be 513.
  return stop == end &&
         static_cast<uint64_t>(article) + static_cast<uint64_t>(end - head + 1) == length;
}

bool sent_entry_agrees(Handle text, uint32_t offset, uint32_t length) {
  uint8_t b[4] = {};
  if (read_head(text, offset, reinterpret_cast<char*>(b), 4) != 4) return false;
  return (uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]) == length;
}

EntryCheck entry_check_for(FolderLayout layout) {
  return layout == FolderLayout::kSent ? sent_entry_agrees : received_entry_agrees;
}

LoadedEntry load_entry(RecordFile& folder, uint32_t too_long, uint32_t limit) {
  LoadedEntry e;
  e.unreadable = folder.current_unsound();
  const uint32_t length = folder.text_length();
  // A length equal to too_long is already cut. When limit is below the length, complete comes out
  // false.
  const uint32_t wanted = length >= too_long ? limit : length;
  e.text.assign(wanted, '\0');
  const int got = wanted ? rf_read_text(folder, e.text.data(), static_cast<int>(wanted)) : 0;
  e.text.resize(static_cast<std::size_t>(got));
  e.complete = static_cast<uint32_t>(got) == length;
  return e;
}

}  // namespace kelpo
