#pragma once
// Writing to a file the user names: the file picker asks for the name, an existing file is
// appended to or replaced, and a writer fills it. Shared by every "write to a file" command.

#include <functional>
#include <string>

#include "storage/file_layer.h"

namespace kelpo {

// Gets the open file, positioned where the new text goes; false when a write came up short.
using FileWriter = std::function<bool(Handle file)>;

struct FilePromptOptions {
  std::string start;  // the name the prompt starts from
  // A relative answer is taken in this directory; empty: as typed (the current directory).
  std::string relative_to;
};

// Asks for the name (anything but Enter gives up); for an existing file "File already exists,
// [Enter] to Append, O)verwrite" (Esc asks for the name again). The writer fills the file: an
// appended file that could not take it all is cut back to its old length, a replaced one is
// written complete under another name before it takes the old one's place, so a failure never
// leaves half a text behind. Returns the path written, "" when nothing was (the user gave up,
// or "Error in opening file " / "Error in writing file " and the name were shown).
std::string write_with_file_prompt(const FilePromptOptions& options, const FileWriter& writer);

// Writes `bytes` as a writer would; false when the write came up short.
bool write_bytes(Handle file, const void* bytes, std::size_t count);

}  // namespace kelpo
