#include "settings/formats.h"

#include "settings/program_files.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

constexpr const char* kKeys[kTemplateSlotCount] = {
    "HELLO",   "Reply",  "Reply_4_usenet", "Signoff",   "Signature",      "Down_Load",
    "Up_load", "Editor", "spell_checker",  "Packet_ID", "Is_QWK_Tagline", "Is_QWK_Tear"};

constexpr const char* kKindSections[] = {"[BLUEWAVE]", "[QWK]", "[INTERNET]", "[SOUP]"};

// The bracketed names of the first three sections are kept in 51 characters.
constexpr std::size_t kSectionNameLimit = 51;

IniFile format_file;

void fill_from(const IniSection& section, ReplyTemplate& out) {
  for (int slot = 0; slot < kTemplateSlotCount; ++slot) {
    if (out.text[slot][0] != '\0') continue;
    const IniLine* line = ini_find_key(section, kKeys[slot]);
    if (!line) continue;
    u4ncpy(out.text[slot], ini_string_value(line->value).c_str(), kTemplateTextSize);
  }
}

// A long addressee or area title is cut in the section name; a section written with the
// whole name is found as well, so a title of 48 characters or more still has a section.
const IniSection* find_named_section(const IniFile& file, char prefix, const char* name) {
  const std::string whole = std::string("[") + prefix + "-" + (name ? name : "") + "]";
  if (const IniSection* s = ini_find_section(file, whole)) return s;
  const std::string cut = template_section(prefix, name);
  return cut == whole ? nullptr : ini_find_section(file, cut);
}

}  // namespace

const char* template_key(int slot) {
  return slot >= 0 && slot < kTemplateSlotCount ? kKeys[slot] : "";
}

void load_formats() {
  load_formats(program_files().format_file);
}

void load_formats(const std::string& path) {
  ini_free(format_file);
  format_file = ini_load(path);
}

void free_formats() {
  ini_free(format_file);
  format_file = IniFile{};
}

const IniFile& formats() {
  return format_file;
}

std::string template_section(char prefix, const char* name) {
  std::string s = std::string("[") + prefix + "-" + (name ? name : "") + "]";
  if (s.size() > kSectionNameLimit) s.resize(kSectionNameLimit);
  return s;
}

const char* kind_section(int kind) {
  return kKindSections[kind >= 0 && kind < 4 ? kind : 0];
}

ReplyTemplate lookup_template(const char* addressee, const char* area, const char* host, int kind) {
  ReplyTemplate result;
  const IniSection* sections[] = {
      find_named_section(format_file, 'I', addressee),
      find_named_section(format_file, 'A', area),
      find_named_section(format_file, 'H', host),
      ini_find_section(format_file, kind_section(kind)),
      ini_find_section(format_file, "[COMMON]"),
  };
  for (const IniSection* s : sections)
    if (s) fill_from(*s, result);
  return result;
}

}  // namespace kelpo
