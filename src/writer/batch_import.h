#pragma once
// Batch import: a prepared text file of several messages, each begun by a "#subj:" line,
// becomes one reply per message in an area the user picks, all with the header the user
// fills in once.

#include <string>
#include <vector>

namespace kelpo {

struct BatchMessage {
  std::string subject;  // "" when the message has none (the form's subject is taken)
  std::string text;     // its lines, each ended by CR LF
};

// The messages of the file's bytes. A "#subj:" line (letter case and leading blanks ignored)
// begins a message and gives its subject (at most 89 characters, leading blanks removed);
// "#to:" lines are read and dropped; every other line belongs to the current message, so
// text before the first "#subj:" is the first message's. A message with neither subject nor
// text is no message.
std::vector<BatchMessage> split_batch_messages(const std::string& bytes);

// Picks the area and the header, then the file; adds one reply per message. The number of
// replies added.
int batch_import();

}  // namespace kelpo
