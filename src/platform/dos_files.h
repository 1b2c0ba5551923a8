#pragma once
// Files and directories as DOS names them: look-ups that ignore letter case, DOS masks,
// DOS attributes (with an emulated archive bit), DOS date and time fields, and the entries
// that find-first reports. Errors are DOS codes (platform/dos_errors.h), 0 meaning success.

#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

// --- names ---

// The path of the existing file or directory that `path` names. The exact spelling wins;
// otherwise every component is matched ignoring the case of a-z, and of several candidates
// the first in byte order is taken. Returns 0, or 2 (the last component is missing) or 3
// (a directory on the way is missing).
int16_t resolve_existing(const std::string& path, std::string& resolved);

// The path to create `path` under: the directories on the way are looked up as above, the
// last component keeps the spelling it was given. A path whose directories are missing is
// returned as it is (creating it then fails with "path not found").
std::string path_for_create(const std::string& path);

// DOS mask matching over the whole name, ignoring the case of a-z: "*" matches any run,
// "?" one character, and a name without a dot also matches as if it ended in one (so
// "*.*" matches every name and "NAME.*" matches "NAME").
bool dos_mask_match(const char* mask, const char* name);
bool has_wildcards(const char* text);

// --- directory entries ---

struct DosEntry {
  std::string name;    // as on disk, without the directory
  uint8_t attributes;  // kAttr* bits of the file layer
  uint16_t date;       // DOS date field
  uint16_t time;       // DOS time field
  int64_t size;
  int64_t mtime;  // seconds since 1970
};

// The entries that DOS find-first and find-next report for `mask` (a directory part and a
// name or mask), in order of name. As with DOS, an entry with the hidden, system or
// directory attribute appears only when `attribute_mask` asks for that attribute. Returns 0,
// 3 when the directory does not exist, or 18 when nothing matches.
int16_t find_dos_entries(const std::string& mask, int attribute_mask, std::vector<DosEntry>& out);

// The entry of one existing path (looked up ignoring case).
int16_t dos_entry_of(const std::string& path, DosEntry& out);

// --- attributes ---

// Sets (`on`) or clears the attribute bits of a file. Read-only takes away or gives back the
// write permission; the archive bit is emulated; hidden, system, volume and directory
// cannot be changed on this system and are left as they are.
int16_t change_attributes(const std::string& path, int bits, bool on);

// Drops the archive record of the file behind a descriptor: the program wrote the file
// itself, which on DOS sets the bit.
void archive_note_write(int fd);

// --- dates and times ---

int16_t get_file_date_time(const std::string& path, uint16_t& date, uint16_t& time);
int16_t set_file_date_time(const std::string& path, uint16_t date, uint16_t time);

inline uint16_t pack_dos_date(int year, int month, int day) {
  if (year < 1980) year = 1980;
  return static_cast<uint16_t>(((year - 1980) & 0x7F) << 9 | (month & 0x0F) << 5 | (day & 0x1F));
}
inline uint16_t pack_dos_time(int hours, int minutes, int seconds) {
  return static_cast<uint16_t>((hours & 0x1F) << 11 | (minutes & 0x3F) << 5 |
                               ((seconds / 2) & 0x1F));
}
inline int dos_year(uint16_t date) {
  return 1980 + (date >> 9);
}
inline int dos_month(uint16_t date) {
  return (date >> 5) & 0x0F;
}
inline int dos_day(uint16_t date) {
  return date & 0x1F;
}
inline int dos_hours(uint16_t time) {
  return time >> 11;
}
inline int dos_minutes(uint16_t time) {
  return (time >> 5) & 0x3F;
}
inline int dos_seconds(uint16_t time) {
  return (time & 0x1F) * 2;
}

}  // namespace kelpo
