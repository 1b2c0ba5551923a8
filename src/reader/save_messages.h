#pragma once
// Writing marked messages of the message list to text files: one file for all of them, or one
// file each under a numbered name, with the line ends of the packet kind made CR LF.

#include <cstdint>
#include <string>

#include "storage/file_layer.h"

namespace kelpo {

class MessageListWindow;

// Appends `length` bytes of the text at `offset` of `text` to `out`: QWK line ends (byte 227)
// become CR LF, a Bluewave CR not already followed by LF gets one, Internet and SOUP texts
// are copied as they are. A text file that ends early gives what it holds. False when a write
// comes up short.
bool copy_message_text(Handle text, uint32_t offset, uint32_t length, int kind, Handle out);

// Names of the multiple-files mode: NAME + counter + ".UUE", or NAME + "." + three digits.
enum class FileNumbering { kUue, kNumeric };

// The first free name in `dir` (ending in "/", or empty for the current directory) from
// `counter` on, which is left on the number used; "" when the numbers run out (1000 for the
// three-digit form).
std::string next_free_name(const std::string& dir, const std::string& name, FileNumbering style,
                           int& counter);

// What the user chose for writing.
struct SaveTarget {
  std::string dir;   // ends in "/" (or is empty: the current directory)
  std::string name;  // the file name, or the name without extension in multiple mode
  bool single = true;
  FileNumbering numbering = FileNumbering::kNumeric;
};

// Writes the marked messages of the list, in list order, as `target` says. Stops at the first
// file that cannot be made ("Can not create file") or written ("Disk full"); what was written
// stays. Returns the number of messages written.
int write_marked_messages(MessageListWindow& list, const SaveTarget& target);

// The W key: asks where to save the marked messages and saves them.
void save_marked_messages(MessageListWindow& list);

}  // namespace kelpo
