#pragma once
// The tables of the configuration dialog: its categories in order, the fields of each form
// with the setting each one edits, the switch lists and the colours. A new setting is one more
// row in a table here.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/config_record.h"

namespace kelpo {

// A text of the record; `size` counts the NUL, so it holds size - 1 characters.
struct TextRef {
  char* text;
  int size;
  int capacity() const { return size - 1; }
};
template <std::size_t N>
TextRef text_ref(char (&buffer)[N]) {
  return {buffer, static_cast<int>(N)};
}

// What a form field edits: a text of the record as it is, or a yes/no value or a number
// edited as a text of `width` characters and converted back.
struct ConfigValue {
  enum class Kind { kText, kFlag, kInt16, kInt32 };
  Kind kind = Kind::kText;
  std::function<TextRef(ConfigRecord&)> text;  // kText
  Bool16 ConfigRecord::*flag = nullptr;        // kFlag: "Y" or "N"
  int16_t ConfigRecord::*int16 = nullptr;      // kInt16: decimal
  int32_t ConfigRecord::*int32 = nullptr;      // kInt32: decimal
  int width = 0;                               // of a converted text
};

ConfigValue text_value(std::function<TextRef(ConfigRecord&)> text);
ConfigValue flag_value(Bool16 ConfigRecord::*flag);
ConfigValue number_value(int16_t ConfigRecord::*number, int width);
ConfigValue number_value(int32_t ConfigRecord::*number, int width);

// The characters the field holds, and its text made from the record.
int value_capacity(const ConfigValue& value, ConfigRecord& record);
std::string value_text(const ConfigValue& value, ConfigRecord& record);
// Stores the text typed: a text as it is (cut to its size), a flag true exactly when the text
// starts with a capital "Y", a number from its leading digits (0 when none; too large a number
// stops at the setting's limit).
void take_value_text(const ConfigValue& value, const char* text, ConfigRecord& record);

// A checked field refuses a value with a message (nullptr: accepted).
using FieldCheck = const char* (*)(const char* text);

struct ConfigField {
  const char* label;
  int row;  // of the label; the field is on the row below
  ConfigValue value;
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
