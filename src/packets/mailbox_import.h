#pragma once
// Importing an Internet mailbox: a text file of RFC 822 messages one after another (a Unix
// mailbox with "From " lines, a news batch with "#! rnews " lines, or SOUP's length-prefixed
// and mailbox encodings). One pass cuts it into messages, reads each header block, recognises
// mailing-list mail and digests (cut into their parts) and writes one FtiRecord per message
// pointing into the file, which is never changed. For mail, group_by_list then makes each list
// an area of its own. No screen: the caller shows progress and failures.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/group_rules.h"

namespace kelpo {

struct ConfigRecord;
class MailboxReader;

// How messages are cut (the SOUP encodings in brackets).
enum MailboxType : int {
  kMailboxAny = 0,     // Internet packet: "From " or "#! rnews ", whichever comes first
  kMailboxFrom = 1,    // "m": "From " lines
  kMailboxRnews = 2,   // "u": "#! rnews COUNT" lines
  kMailboxLength = 3,  // "b", "B": a 4-byte big-endian length before each message
  kMailboxMmdf = 4,    // "M": "from " after 4 leading bytes
};

// The separator of a file kind: its text (empty when messages are not cut at lines), the
// column it must stand at, and whether a "received:" line there starts a message too.
struct MessageSeparator {
  std::string text;
  int column = 0;
  bool soup = false;
};
MessageSeparator message_separator(int type, bool rnews = false);

// Whether the line is a separator line (not yet confirmed), ignoring case.
bool is_separator_line(std::string_view line, const MessageSeparator& separator);
// A separator line starts a message only when a line of the header block after it (up to the
// first empty line) starts with "Received:", "Message-Id:" or "From:". The position of the
// reader is kept.
bool separator_confirmed(MailboxReader& in, int64_t after_line);

// One indexed message, as group_by_list sorts them.
struct ListRecord {
  char list_name[17] = {};
  bool listed = false;  // the message belongs to a named list
  uint32_t fti_offset = 0;
  bool digest_head = false;
  bool digest_part = false;
};

// The header block at the reader's position: `skip` bytes are passed over first, then empty
// lines; reading stops at the first empty line or at `limit`. Fills the record, the list name
// and the header slots; `start` receives where the message's text begins. Returns the length
// of the header block.
int64_t parse_headers(MailboxReader& in, int skip, const MessageSeparator& separator, int64_t limit,
                      FtiRecord& fti, int64_t& start, uint16_t number, ListRecord& list,
                      HeaderValues& values);

// NAME.inf of an Internet (or SOUP) packet: the header and one area "1" titled "Email".
// 1 when written whole.
int write_internet_inf(const char* path, int kind, const char* login_name);

enum class ImportStatus {
  kDone,
  kCannotCreateIndex,  // "Can not create index file"
  kIndexWriteFailed,   // "Disk full in creating index file"
  kGroupingFailed,     // "Disk full in indexing..."
};
const char* import_failure_text(ImportStatus status);

struct MailboxImport {
  int type = kMailboxAny;
  bool news = false;
  std::string inf_path;   // NAME.inf, which list areas are added to
  std::string base_name;  // names the header file and the MIX file next to the mailbox
  std::string file_path;  // the mailbox
  const ConfigRecord* settings = nullptr;         // aliases for personal mail; none: login only
  const std::vector<GroupRule>* rules = nullptr;  // the user's groups; none: no rules
  std::function<void()> progress;                 // once per message
  std::function<void(const char*)> notice;        // told when the mailbox holds too much
};

struct ImportResult {
  ImportStatus status = ImportStatus::kDone;
  int32_t count = 0;  // messages indexed (digest parts included)
};
ImportResult import_mailbox(const MailboxImport& job);

// Text told when a mailbox holds more messages than the layout can number.
const char* mailbox_too_many_messages_text();

// Sorts the records by list name and rewrites the header file in that order, one MIX record
// per list (SOUP area fields: the base name, mode "b", counted) and one AreaInfo per list
// above the base area. False when a file cannot be written.
bool group_by_list(const std::string& base_name, const std::string& inf_path,
                   const std::string& mix_path, const std::string& header_path,
                   std::vector<ListRecord>& records, const ConfigRecord* settings,
                   const std::function<void()>& progress);

}  // namespace kelpo
