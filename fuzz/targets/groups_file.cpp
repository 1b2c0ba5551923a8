// The groups file: its rules loaded as at start-up and a message's header fields filed by them.
// Input: the groups file, then the header values (one line each, in slot order: From, To, CC,
// a spare, Subject, Reply-To, Errors-To, Sender, Content-Type), apart by the file separator.
//
// A rule that files a message has a keyword and a known header, and its keyword is in that
// header's value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "packets/group_rules.h"
#include "text/text_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace kelpo;
  const auto parts = fuzz::split_files(data, size, 2);
  auto& scratch = fuzz::Scratch::get();
  scratch.fresh();
  scratch.write("groups.ini", parts[0]);
  const std::vector<GroupRule> rules = load_group_rules(scratch.file("groups.ini"));
  for (const GroupRule& r : rules) {
    if (r.name[sizeof r.name - 1] || r.keyword[sizeof r.keyword - 1] ||
        r.address[sizeof r.address - 1])
      __builtin_trap();
    if (r.header_slot < -1 || r.header_slot >= kHeaderSlotCount) __builtin_trap();
  }

  HeaderValues values;
  std::string_view rest = parts[1];
  for (int slot = 0; slot < kHeaderSlotCount && !rest.empty(); ++slot) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    u4ncpy(values.slot[slot], std::string(line).c_str(), kHeaderSlotSize);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  const GroupRule* rule = file_by_groups(rules, values);
  if (rule) {
    if (rule->header_slot < 0 || !rule->keyword[0]) __builtin_trap();
    if (find_text_folded(rule->keyword, values.slot[rule->header_slot]) < 0) __builtin_trap();
  }
  scratch.fresh();
  return 0;
}
