#pragma once
// The message text file of a reply: made under a unique "KPXXXXXX" name in the reply
// directory, edited with the user's editor (whose saving the archive attribute tells), and
// given the lines the packet needs around the user's text (the gateway's "To:" lines, the
// tear line).

#include <string>

#include "storage/file_layer.h"

namespace kelpo {

// A new, empty file in `dir` under "KP" and six letters or digits that no file there has.
struct MessageFile {
  File file;         // open for writing; closed when creation failed
  std::string name;  // NAME (8.3, for the record's 13-byte field)
  std::string path;  // dir + "/" + name
};
MessageFile create_message_file(const std::string& dir);

// The whole file, or nothing when it cannot be read.
bool read_message_file(const std::string& path, std::string& bytes);

// A trailing Ctrl+Z or line end is taken off, then a line end and `tear` are appended. The
// file is replaced whole, so that a failure leaves it as it was.
bool append_tear_line(const std::string& path, const char* tear);
// Fidonet mail through the Internet gateway starts with "To: address" and an empty line.
bool insert_gateway_lines(const std::string& path, const char* address);

enum class EditResult {
  kSaved,     // the editor wrote the file
  kNotSaved,  // it ended without writing it (or could not be started, which the runner told)
  kNoEditor,  // no editor command: "Editor not yet defined, ..." was shown
};
struct EditOptions {
  const char* command = "";  // the template's "Editor": program and arguments, "@f" the file
  bool swap = false;         // Swap_on_Edit
};
// Clears the file's archive attribute, runs the editor on it and reads the attribute again.
EditResult edit_message_file(const std::string& path, const EditOptions& options);

}  // namespace kelpo
