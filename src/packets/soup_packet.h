#pragma once
// SOUP packets: an "AREAS" file and one message file per area (PREFIX.MSG). Opening turns
// "AREAS" into NAME.inf and NAME.mix and indexes the mail area at once, split into its lists;
// news areas are indexed when first entered. Each area keeps its own files named after its
// prefix: PREFIX.MSG from the packet, PREFIX.fti, PREFIX.mix and PREFIX.XTI of the program.
// Replies leave in "REPLIES" with the two message files it names.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "packets/group_rules.h"
#include "packets/mailbox_import.h"
#include "packets/message_base.h"

namespace kelpo {

struct ConfigRecord;
struct RfcIdentity;

// What indexing a SOUP area needs.
struct SoupJob {
  std::string work_dir;  // where the area files are; "" for the current directory
  const ConfigRecord* settings = nullptr;
  const std::vector<GroupRule>* rules = nullptr;
  std::function<void()> progress;
  std::function<void(const char*)> notice;
  // The area's lists become areas of the packet (NAME.mix and NAME.inf, as opening does for
  // the mail area); otherwise a mail area entered later keeps its messages in one area and
  // NAME.inf is left as it is.
  bool split_lists = false;
};

// The import type and news flag of a mode's first letter; false for a mode not supported.
bool soup_mode(const char* mode, int& type, bool& news);
// "b", "m" and "M" are mail.
bool soup_mail_mode(const char* mode);

// "AREAS" into NAME.inf (the Internet header, sysop "SOUP") and NAME.mix, one area per line
// of three fields or more. The first mail area is held back and numbered last. Lines whose
// prefix is no plain file name of the work directory of at most 8 characters, or the prefix
// of an earlier area, are refused (their prefixes go to `refused`). Returns 1 when written;
// `count` receives the areas written and `mail_index` the held-back area's place (-1: none).
int convert_areas(const char* inf_path, const char* mix_path, const char* areas_path,
                  const char* login_name, int& count, int& mail_index,
                  std::vector<std::string>* refused = nullptr);
// What the user is told of refused "AREAS" lines.
std::string refused_areas_text(const std::vector<std::string>& prefixes);

// Indexes the area's message file with import_mailbox; mail is split into lists (PREFIX.mix
// and AreaInfo records added to NAME.inf at `inf_path`). On success the entry's totals and
// counted flag are set. A message file that is missing counts as an empty area.
ImportResult index_soup_area(AreaEntry& entry, const SoupJob& job, const std::string& inf_path);

enum class SoupOpen { kDone, kNoAreas, kInfFailed, kImportFailed, kAreaFileFailed };
struct SoupOpenResult {
  SoupOpen status = SoupOpen::kDone;
  ImportStatus import = ImportStatus::kDone;
};
// The opening of a packet unpacked in job.work_dir with base name `name`.
SoupOpenResult open_soup_packet(const std::string& name, const SoupJob& job);

// The SOUP reply files in `target_dir`: "REPLIES" naming RNEWS (news, "Bn") and RMAIL (mail,
// "bn"), and "RNEWS.MSG" and "RMAIL.MSG" with each reply of the index behind its 4-byte
// length (the texts are in `reply_dir`). A reply with Newsgroups set is news. 1 when written.
int write_soup_replies(const std::string& target_dir, const std::string& index_path,
                       const std::string& reply_dir, const RfcIdentity& identity);

}  // namespace kelpo
