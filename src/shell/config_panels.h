#pragma once
// What the configuration dialog edits: the working copy of the settings record with the texts
// typed for its numbers and yes/no values, and the tables of its categories, forms, switch
// lists and colours. A new setting is one more row in a table here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/config_record.h"

namespace kelpo {

// Numbers and truth values are edited as texts and converted when the dialog ends.
struct ConfigTexts {
  char quote_margin[4];
  char quote_wrap[2];
  char folder_auto_save[2];
  char default_archiver[2];
  char max_inbox[12];
};

struct ConfigCopy {
  ConfigRecord record;
  ConfigTexts texts;
  ConfigTexts start_texts;  // as made from the record, to tell an edited text
};

// The copy of `record` with its converted texts made.
ConfigCopy make_config_copy(const ConfigRecord& record);
// The record the dialog ends with: the copy with its converted texts taken back. A text left
// as it was made keeps the record's value, so a number too wide for its field survives.
ConfigRecord take_config_copy(const ConfigCopy& copy);

// A text buffer of the copy; `size` counts the NUL, so it holds size - 1 characters.
struct TextRef {
  char* text;
  int size;
  int capacity() const { return size - 1; }
};
template <std::size_t N>
TextRef text_ref(char (&buffer)[N]) {
  return {buffer, static_cast<int>(N)};
}

// A checked field refuses a value with a message (nullptr: accepted).
using FieldCheck = const char* (*)(const char* value);

struct ConfigField {
  const char* label;
  int row;  // of the label; the field is on the row below
  std::function<TextRef(ConfigCopy&)> text;
  FieldCheck check = nullptr;
};

struct ConfigSwitch {
  const char* text;
  Bool16 ConfigRecord::*setting;
};

struct ConfigColour {
  const char* text;
  int16_t ConfigRecord::*setting;
};

enum class PanelKind { kForm, kSwitches, kColours, kQuit };

struct ConfigCategory {
  const char* name;  // the category list's text
  PanelKind kind;
  const char* help_topic;              // F1 in its panel
  std::vector<ConfigField> fields;     // a form
  std::vector<ConfigSwitch> switches;  // a switch list
  int first_row = 4;                   // of a switch list
};

// In the order of the category list.
const std::vector<ConfigCategory>& config_categories();
const std::vector<ConfigColour>& config_colours();
constexpr const char* kCategoryListHelp = "helpcfg.lst";

}  // namespace kelpo
