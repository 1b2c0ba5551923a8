/*
 * Turns an INI file into sections of lines, converts values to and from typed forms, and writes
 * the whole back. Parsing splits a keyed line at its first equals sign, and saving joins the two
 * halves again. The getters look up the key themselves, while the setters work on a line the
 * caller has already found or added. Changes stay in memory until ini_save runs.
 */
#include "settings/ini_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

namespace {

// The file layer's reader splits longer lines into pieces; reading the file with the widest
// limit keeps long comments and values whole, so saving does not break them into two lines.
constexpr int kIniLineLimit = 2048;
constexpr std::size_t kStringValueLimit = 79;

// Folds only A to Z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// "Editor = vi" gives raw "Editor ", key "Editor" and value " vi". The raw text keeps the blank so
// that saving can reproduce it.
IniLine parse_line(std::string text) {
  IniLine line;
  std::size_t eq = text.find('=');
  if (text.empty() || text[0] == ';' || eq == std::string::npos) {
    line.raw = std::move(text);
    return line;
  }
  line.raw = text.substr(0, eq);
  line.value = text.substr(eq + 1);
  line.key = line.raw;
  while (!line.key.empty() && (line.key.back() == ' ' || line.key.back() == '\t'))
    line.key.pop_back();
  line.has_key = true;
  return line;
}

// Section and Line are const together or not at all, so one loop serves both public overloads.
// Lines without a key are skipped because their key is empty and would match a search for an empty
// name.
template <typename Section, typename Line>
Line* find_key_in(Section& section, std::string_view key) {
  for (auto& line : section.lines)
    if (line.has_key && same_name(line.key, key)) return &line;
  return nullptr;
}

template <typename File, typename Section>
Section* find_section_in(File& file, std::string_view header) {
  for (auto& section : file.sections)
    if (same_name(section.header, header)) return &section;
  return nullptr;
}

}  // namespace

IniFile ini_load(const std::string& path) {
  IniFile file;
  file.path = path;
  File h = File::open(path.c_str(), kOpenRead);
  if (!h) return file;
  std::vector<char> buffer(kIniLineLimit + 1);
  int32_t length = file_length(h.get());
  IniSection* current = nullptr;
  while (file_tell(h.get()) < length) {
    int32_t before = file_tell(h.get());
    read_line(h.get(), buffer.data(), {.end = '\n', .limit = kIniLineLimit});
    if (file_tell(h.get()) <= before) break;  // a read error would otherwise loop forever
    std::string text(buffer.data());
    // The first line opens a section whatever it holds.
    if (!current || (!text.empty() && text[0] == '[')) {
      // When the file starts with a comment, that comment becomes a header, and the lines up to
      // the first "[" are stored under it.
      current = &file.sections.emplace_back();
      current->header = std::move(text);
    } else {
      current->lines.push_back(parse_line(std::move(text)));
    }
  }
  h.close();
  return file;
}

IniSection* ini_find_section(IniFile& file, std::string_view header) {
  return find_section_in<IniFile, IniSection>(file, header);
}

const IniSection* ini_find_section(const IniFile& file, std::string_view header) {
  return find_section_in<const IniFile, const IniSection>(file, header);
}

IniLine* ini_find_key(IniSection& section, std::string_view key) {
  return find_key_in<IniSection, IniLine>(section, key);
}

const IniLine* ini_find_key(const IniSection& section, std::string_view key) {
  return find_key_in<const IniSection, const IniLine>(section, key);
}

// Skips blanks, takes one optional sign and stops at the first non-digit: "12abc" gives 12, while
// an empty or quoted value gives 0.
int32_t ini_number_value(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  int64_t n = 0;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // The cap is one above the largest int32_t so that -2147483648 can still be reached; positive
  // results are lowered to 2147483647 afterwards. Capping at each digit also keeps n * 10 from
  // overflowing 64 bits.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    n = std::min<int64_t>(n * 10 + (value[i] - '0'), kMax + 1);
  n = negative ? -n : std::min(n, kMax);
  return static_cast<int32_t>(n);
}

std::string ini_string_value(std::string_view value) {
  // Unquoting comes before the cut: a value that fills its field is saved with its quotes
  // around it, and must read back the same.
  if (!value.empty() && value.back() == '"') {
    value.remove_suffix(1);
    // The closing quote is already gone here, so a lone quote at the end is simply dropped.
    // Otherwise everything through the first quote goes too, blanks before it included.
    std::size_t quote = value.find('"');
    if (quote != std::string_view::npos) value.remove_prefix(quote + 1);
  }
  return std::string(value.substr(0, kStringValueLimit));
}

bool ini_get_int(const IniSection& section, std::string_view key, int16_t& out) {
  const IniLine* line = ini_find_key(section, key);
  if (!line) return false;
  int32_t n = ini_number_value(line->value);
  // Clamps instead of wrapping: 70000 is stored as 32767, where a bare cast would give 4464.
  out = static_cast<int16_t>(std::clamp<int32_t>(n, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max()));
  return true;
}

bool ini_get_long(const IniSection& section, std::string_view key, int32_t& out) {
  const IniLine* line = ini_find_key(section, key);
  if (!line) return false;
  out = ini_number_value(line->value);
  return true;
}

// Unlike the other getters, this one writes to out even when the key is absent. An empty value
// counts as true.
bool ini_get_bool(const IniSection& section, std::string_view key, int16_t& out, bool fallback) {
  const IniLine* line = ini_find_key(section, key);
  out = line ? !same_name(line->value, "NO") : fallback;
  return line != nullptr;
}

bool ini_get_string(const IniSection& section, std::string_view key, char* out, std::size_t size) {
  const IniLine* line = ini_find_key(section, key);
  // Testing size here keeps size - 1 below from wrapping around at zero.
  if (!line || size == 0) return false;
  std::string text = ini_string_value(line->value);
  // This is the second cut: ini_string_value has already limited the text to 79 characters, so a
  // buffer above 80 bytes receives no more.
  std::size_t n = std::min(text.size(), size - 1);
  text.copy(out, n);
  out[n] = '\0';
  return true;
}

// Does not look for an existing key. A duplicate would stay hidden, since lookups return the first
// match.
IniLine& ini_add_key(IniSection& section, std::string_view key, std::string_view value) {
  IniLine& line = section.lines.emplace_back();
  line.raw = key;
  line.key = key;
  line.value = value;
  line.has_key = true;
  return line;
}

void ini_set_int(IniLine& line, int16_t value) {
  line.value = std::to_string(value);
}
void ini_set_long(IniLine& line, int32_t value) {
  line.value = std::to_string(value);
}
void ini_set_bool(IniLine& line, bool value) {
  line.value = value ? "YES" : "NO";
}

// Inner quotes need no escaping: a"b is written as "a"b", and reading removes only the last quote
// and the text through the first. A null text is written as an empty pair of quotes.
void ini_set_string(IniLine& line, const char* text) {
  line.value = "\"";
  line.value += text ? text : "";
  line.value += '"';
}

bool ini_save(const IniFile& file, const char* path) {
  const std::string target = path ? path : file.path;
  // Written whole under another name and then put in place: a crash leaves the old settings
  // or the new ones, never a part.
  const std::string fresh = replacement_path(target.c_str());
  File h = File::create(fresh.c_str(), 0);
  if (!h) return false;
  bool ok = true;
  std::string text;
  for (const IniSection& section : file.sections) {
    // The write stands before "&& ok", so later lines are still attempted after a failure, yet one
    // failure keeps ok false.
    ok = write_line(h.get(), section.header.c_str()) == 1 && ok;
    for (const IniLine& line : section.lines) {
      text = line.raw;
      if (line.has_key) text += '=' + line.value;
      ok = write_line(h.get(), text.c_str()) == 1 && ok;
    }
  }
  // Closing can fail too, so its result counts before the new file may replace the old one.
  ok = h.close() && ok;
  if (ok && file_replace(fresh.c_str(), target.c_str()) == 0) return true;
  // Reached when writing, closing or replacing failed; removes the unfinished copy.
  file_delete(fresh.c_str());
  return false;
}

// Pointers to sections and lines of this file dangle afterwards. The path is cleared as well, so a
// later save needs an explicit one.
void ini_free(IniFile& file) {
  file.sections.clear();
  file.path.clear();
}

}  // namespace kelpo
