#pragma once
// HelpLibrary (module qbfile): the reader of the help library, a small archive of named topics.
//
// Layout, little-endian: 6 bytes not interpreted, the topic count N (16 bits), N directory
// entries of 19 bytes (the name, NUL-padded to 13 bytes; the text's file offset, 32 bits; its
// length, 16 bits), then the topic texts. A text is its heading, "//", CR LF, and the body's
// lines with CR LF ends; "^" inside a body line switches highlighting on and off.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

constexpr int kHelpHeaderSize = 8;
constexpr int kHelpEntrySize = 19;
constexpr int kHelpNameSize = 13;
constexpr int kHelpMaxTopicLength = 0xFFFF;

struct HelpEntry {
  char name[kHelpNameSize + 1] = {};  // one more than the field, so the name always ends
  uint32_t offset = 0;
  uint16_t length = 0;
};

// The 19 bytes of a directory entry, in both directions.
void encode_help_entry(const HelpEntry& entry, uint8_t* bytes);
HelpEntry decode_help_entry(const uint8_t* bytes);

// A topic as the library compiler collects it: the name and the whole text (heading, "//",
// CR LF, body).
struct HelpSource {
  std::string name;
  std::string text;
};
// The bytes of a library holding the topics in the given order. Throws std::invalid_argument
// for a name longer than 12 characters, a text longer than 65535 bytes or too many topics.
std::string build_help_library(const std::vector<HelpSource>& topics);

class HelpLibrary {
 public:
  HelpLibrary() = default;
  ~HelpLibrary() { close(); }
  HelpLibrary(const HelpLibrary&) = delete;
  HelpLibrary& operator=(const HelpLibrary&) = delete;

  // 1 when the file opened and its whole directory was read; 0 otherwise (closed again). A
  // library is opened once: a second open is a programming error.
  int open(const char* path);
  void close();
  bool is_open() const { return handle_ >= 0; }

  // The length + 1 of the first topic whose name matches (letter case ignored), which is
  // remembered for read; 0 when none matches.
  int find(const char* name);
  // Reads the topic found last into `buffer` (at least its length + 1 bytes) and ends it with
  // NUL. 0 when none was found or the file does not hold the whole text (a damaged library).
  int read(char* buffer);

  int topic_count() const { return static_cast<int>(directory_.size()); }
  const std::vector<HelpEntry>& directory() const { return directory_; }

 private:
  uint8_t header_[kHelpHeaderSize] = {};
  std::vector<HelpEntry> directory_;
  bool directory_loaded_ = false;
  Handle handle_ = -1;
  int found_ = -1;
};

}  // namespace kelpo
