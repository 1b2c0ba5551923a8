#pragma once
// The groups file: the user's rules that file incoming Internet mail into groups. Each
// section ("[name]" with Header=, Keyword= and Address=) is one rule; the first rule whose
// keyword occurs in its header field of a message gives the message its group.

#include <string>
#include <vector>

namespace kelpo {

// The header fields of an incoming message the rules are tested against: nine slots of at
// most 79 characters, zeroed for each message.
enum HeaderSlot : int {
  kSlotFrom = 0,
  kSlotTo = 1,
  kSlotCc = 2,
  kSlotSubject = 4,
  kSlotReplyTo = 5,
  kSlotErrorsTo = 6,
  kSlotSender = 7,
  kSlotContentType = 8,
};
inline constexpr int kHeaderSlotCount = 9;
inline constexpr int kHeaderSlotSize = 80;

struct HeaderValues {
  char slot[kHeaderSlotCount][kHeaderSlotSize] = {};
};

struct GroupRule {
  char name[21] = {};
  int header_slot = -1;  // -1: the Header= name is none of the seven fields
  char keyword[81] = {};
  char address[81] = {};
};

// The slot of a header name ("From:", "To:", "CC:", "Subject:", "Reply-To:", "Errors-To:",
// "Sender:", compared ignoring case); -1 for any other.
int header_slot_of(const char* header_name);

// The rules of the groups file at `path`, in file order; none when it cannot be read.
std::vector<GroupRule> load_group_rules(const std::string& path);

// The first rule whose keyword occurs (ignoring case and accents) in its slot of `values`;
// nullptr when none does. A rule without a keyword or a known slot never files anything.
const GroupRule* file_by_groups(const std::vector<GroupRule>& rules, const HeaderValues& values);

// The rules loaded for the run (from the program home's groups file).
const std::vector<GroupRule>& group_rules();
void load_groups_file();
void free_groups_file();

}  // namespace kelpo
