#pragma once
// A text INI file held in memory so that saving it changes only the values that were set:
// comments, unknown keys, blank lines and the order of everything survive a load and save.
// Used for the settings file, the per-host format file and the groups file.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

namespace kelpo {

struct IniLine {
  std::string raw;       // the text before the first "=", or the whole line when it has no key
  std::string key;       // raw without trailing blanks; leading blanks stay part of the key
  std::string value;     // everything after the first "=", verbatim
  bool has_key = false;  // false for comments (";" first) and lines without "="
};

struct IniSection {
  std::string header;  // the section's first line exactly as read, e.g. "[PATHS]"
  std::list<IniLine> lines;
};

// Lists keep every IniSection* and IniLine* valid while keys are appended.
struct IniFile {
  std::string path;
  std::list<IniSection> sections;
};

// A file that cannot be opened gives an object without sections.
IniFile ini_load(const std::string& path);

// Names compare without regard to the case of a-z; the first match wins. A section is found
// by its whole header line, brackets included.
IniSection* ini_find_section(IniFile& file, std::string_view header);
const IniSection* ini_find_section(const IniFile& file, std::string_view header);
IniLine* ini_find_key(IniSection& section, std::string_view key);
const IniLine* ini_find_key(const IniSection& section, std::string_view key);

// Each stores into `out` only when the key exists and returns whether it did.
bool ini_get_int(const IniSection& section, std::string_view key, int16_t& out);
bool ini_get_long(const IniSection& section, std::string_view key, int32_t& out);
// False exactly when the value is "NO" in any case; `fallback` when the key is absent.
bool ini_get_bool(const IniSection& section, std::string_view key, int16_t& out, bool fallback);
// Copies at most size - 1 characters of the unquoted value.
bool ini_get_string(const IniSection& section, std::string_view key, char* out, std::size_t size);

// The value forms on their own, for callers that hold a line.
int32_t ini_number_value(std::string_view value);
std::string ini_string_value(std::string_view value);

// Appends key=value at the end of the section.
IniLine& ini_add_key(IniSection& section, std::string_view key, std::string_view value);

void ini_set_int(IniLine& line, int16_t value);
void ini_set_long(IniLine& line, int32_t value);
void ini_set_bool(IniLine& line, bool value);          // "YES" or "NO"
void ini_set_string(IniLine& line, const char* text);  // written in double quotes

// Recreates the file (at its own path when `path` is nullptr); lines end in CR LF.
bool ini_save(const IniFile& file, const char* path = nullptr);

void ini_free(IniFile& file);

}  // namespace kelpo
