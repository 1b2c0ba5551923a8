/*
 * Builds help libraries in memory and reads topics back from library files. Both directions share
 * the byte offsets and the little-endian helpers below, so a change of layout has to be made in
 * the encoder and the decoder together. Reading goes in a fixed order: open loads the whole
 * directory, find selects an entry and gives the buffer size, and read seeks to that entry's text.
 * The selected index is kept between find and read, and open and close reset it.
 */
#include "tui/qbfile.h"

#include <cstring>
#include <stdexcept>

#include "platform/assertion.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr int kNameOffset = 0;
constexpr int kTextOffsetOffset = 13;
constexpr int kLengthOffset = 17;
constexpr int kCountOffset = 6;

// The low byte goes first: 0x1234 is stored as 34 12, whatever the byte order of the machine.
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p) {
  // Widened before shifting, because a byte promotes to a signed int and a top byte of 0x80 or
  // more would reach its sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A 13-character name fills its field without a NUL, so the comparison ends at the field size as
// well as at a common NUL.
bool same_name(const char* a, const char* b) {
  for (int i = 0; i < kHelpNameSize; ++i) {
    const unsigned char x = to_lower_char(static_cast<unsigned char>(a[i]));
    const unsigned char y = to_lower_char(static_cast<unsigned char>(b[i]));
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

}  // namespace

void encode_help_entry(const HelpEntry& entry, uint8_t* bytes) {
  // Clearing first supplies the NUL padding after a short name.
  std::memset(bytes, 0, kHelpEntrySize);
  std::memcpy(bytes + kNameOffset, entry.name, strnlen(entry.name, kHelpNameSize));
  put32(bytes + kTextOffsetOffset, entry.offset);
  put16(bytes + kLengthOffset, entry.length);
}

HelpEntry decode_help_entry(const uint8_t* bytes) {
  HelpEntry entry;
  // The copy fills 13 of the 14 bytes; the last keeps its zero from HelpEntry and ends a
  // full-length name.
  std::memcpy(entry.name, bytes + kNameOffset, kHelpNameSize);
  entry.offset = get32(bytes + kTextOffsetOffset);
  entry.length = get16(bytes + kLengthOffset);
  return entry;
}

std::string build_help_library(const std::vector<HelpSource>& topics) {
  if (topics.size() > 0xFFFF) throw std::invalid_argument("too many help topics");
  // Texts start right after the directory. With two topics that is 8 + 2 * 19 = 46; if the first
  // text has 100 bytes, the second is at 146.
  const std::size_t directory_end = kHelpHeaderSize + kHelpEntrySize * topics.size();
  std::string bytes(directory_end, '\0');
  std::memcpy(bytes.data(), "KELPO", 5);  // the first six bytes are not read
  put16(reinterpret_cast<uint8_t*>(bytes.data()) + kCountOffset,
        static_cast<uint16_t>(topics.size()));
  for (std::size_t i = 0; i < topics.size(); ++i) {
    const HelpSource& t = topics[i];
    if (t.name.empty() || t.name.size() >= static_cast<std::size_t>(kHelpNameSize))
      throw std::invalid_argument("help topic name must have 1 to 12 characters: " + t.name);
    if (t.text.size() > static_cast<std::size_t>(kHelpMaxTopicLength))
      throw std::invalid_argument("help topic is longer than 65535 bytes: " + t.name);
    if (bytes.size() > 0xFFFFFFFFu) throw std::invalid_argument("help library is too large");
    HelpEntry entry;
    u4ncpy(entry.name, t.name.c_str(), sizeof entry.name);
    entry.offset = static_cast<uint32_t>(bytes.size());
    entry.length = static_cast<uint16_t>(t.text.size());
    // The address is taken from bytes anew for each topic, since appending the previous text may
    // have moved the string's storage.
    encode_help_entry(
        entry, reinterpret_cast<uint8_t*>(bytes.data()) + kHelpHeaderSize + kHelpEntrySize * i);
    bytes += t.text;
  }
  return bytes;
}

int HelpLibrary::open(const char* path) {
  const void* dir = directory_loaded_ ? directory_.data() : nullptr;
  KELPO_ASSERT(dir == 0, "qbfile");
  handle_ = file_open(path, kOpenRead);
  if (handle_ < 0) return 0;
  if (file_read(handle_, header_, kHelpHeaderSize) != kHelpHeaderSize) {
    close();
    return 0;
  }
  // A 16-bit count limits the directory to 65535 * 19 = 1245165 bytes, which fits the int passed
  // to file_read.
  const int count = get16(header_ + kCountOffset);
  std::vector<uint8_t> raw(static_cast<std::size_t>(count) * kHelpEntrySize);
  // A directory cut short is a damaged library: none of it is trusted.
  if (!raw.empty() && file_read(handle_, raw.data(), static_cast<int>(raw.size())) !=
                          static_cast<int>(raw.size())) {
    close();
    return 0;
  }
  directory_.clear();
  directory_.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    directory_.push_back(
        decode_help_entry(raw.data() + static_cast<std::size_t>(i) * kHelpEntrySize));
  directory_loaded_ = true;
  found_ = -1;
  return 1;
}

void HelpLibrary::close() {
  if (handle_ >= 0) file_close(handle_);
  handle_ = -1;
  directory_.clear();
  directory_loaded_ = false;
  found_ = -1;
}

// The result has room for the closing NUL, so an empty topic gives 1 and stays distinct from 0 for
// no match. A failed search leaves the earlier selection in place; check the result before calling
// read.
int HelpLibrary::find(const char* name) {
  if (!name) return 0;
  char wanted[kHelpNameSize + 1] = {};
  std::strncpy(wanted, name, kHelpNameSize);
  for (std::size_t i = 0; i < directory_.size(); ++i) {
    if (same_name(directory_[i].name, wanted)) {
      found_ = static_cast<int>(i);
      return directory_[i].length + 1;
    }
  }
  return 0;
}

int HelpLibrary::read(char* buffer) {
  if (!is_open() || found_ < 0 || found_ >= topic_count()) return 0;
  const HelpEntry& e = directory_[static_cast<std::size_t>(found_)];
  // Later failures thus leave an empty string. When no topic is selected, the return above comes
  // first and the buffer is untouched.
  buffer[0] = '\0';
  // Offsets are file positions of 32 bits; one past what a seek can reach is damage too.
  if (e.offset > 0x7FFFFFFFu) return 0;
  if (file_seek(handle_, static_cast<int32_t>(e.offset), 0) != static_cast<int32_t>(e.offset))
    return 0;
  if (file_read(handle_, buffer, e.length) != e.length) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[e.length] = '\0';
  return 1;
}

}  // namespace kelpo
