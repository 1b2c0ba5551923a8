/*
 * Reads mail filing rules from an ini file and finds the first one that matches a message's header
 * values. load_groups_file() fills one list shared by the whole run, which group_rules() exposes
 * and free_groups_file() empties. Matching takes its rules as an argument and does not touch that
 * list.
 */
#include "packets/group_rules.h"

#include <cstring>

#include "settings/ini_file.h"
#include "settings/program_files.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

std::vector<GroupRule>& loaded_rules() {
  static std::vector<GroupRule> rules;
  return rules;
}

}  // namespace

int header_slot_of(const char* header_name) {
  static const struct {
    const char* name;
    int slot;
  } kNames[] = {{"From:", kSlotFrom},
                {"To:", kSlotTo},
                {"CC:", kSlotCc},
                {"Subject:", kSlotSubject},
                {"Reply-To:", kSlotReplyTo},
                {"Errors-To:", kSlotErrorsTo},
                {"Sender:", kSlotSender}};
  if (!header_name) return -1;
  char name[16];
  // Trimming changes its buffer, so it works on a copy of the name.
  trim_both(u4ncpy(name, header_name, sizeof name), nullptr);
  for (const auto& n : kNames)
    if (compare_nocase(name, n.name) == 0) return n.slot;
  return -1;
}

std::vector<GroupRule> load_group_rules(const std::string& path) {
  std::vector<GroupRule> rules;
  const IniFile file = ini_load(path);
  for (const IniSection& section : file.sections) {
    const std::string& header = section.header;
    const std::size_t open = header.find('['), close = header.find(']');
    // Skips sections without a name between the brackets. "[Work]" has them at 0 and 5, giving 4
    // characters; "[]" has them at 0 and 1 and is passed over.
    if (open == std::string::npos || close == std::string::npos || close <= open + 1) continue;
    GroupRule rule;
    u4ncpy(rule.name, header.substr(open + 1, close - open - 1).c_str(), sizeof rule.name);
    char field[16] = {};
    ini_get_string(section, "Header", field, sizeof field);
    // An unknown header gives -1; the rule stays in the list, and file_by_groups() passes over it.
    rule.header_slot = header_slot_of(field);
    ini_get_string(section, "Keyword", rule.keyword, sizeof rule.keyword);
    ini_get_string(section, "Address", rule.address, sizeof rule.address);
    rules.push_back(rule);
  }
  return rules;
}

const GroupRule* file_by_groups(const std::vector<GroupRule>& rules, const HeaderValues& values) {
  for (const GroupRule& rule : rules) {
    if (rule.header_slot < 0 || rule.header_slot >= kHeaderSlotCount || !rule.keyword[0]) continue;
    // The result points into the caller's vector and is valid only while that vector is unchanged.
    if (find_text_folded(rule.keyword, values.slot[rule.header_slot]) >= 0) return &rule;
  }
  return nullptr;
}

const std::vector<GroupRule>& group_rules() {
  return loaded_rules();
}

void load_groups_file() {
  // Replaces the earlier rules, so pointers to them must not be kept across a reload.
  loaded_rules() = load_group_rules(program_files().groups_file);
}

void free_groups_file() {
  loaded_rules().clear();
}

}  // namespace kelpo
