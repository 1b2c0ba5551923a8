/*
 * Turns an unpacked SOUP packet into the program's own area files, and stored replies back into
 * SOUP files. On opening, the area list is first converted into paired records in NAME.inf and
 * NAME.mix; then the one mail area held back for last is imported, and its entry in NAME.mix gives
 * way to the lists found in it. Other areas are only recorded then, and go through the same
 * indexing function when their turn comes. The conversion must come first, since the import needs
 * its NAME.inf and the entries read back from NAME.mix. Writing replies shares only the small file
 * helpers with this path.
 */
#include "packets/soup_packet.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "packets/bluewave_repair.h"
#include "packets/reply_index_layout.h"
#include "packets/rfc_writer.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

// An empty directory gives the bare name; joining it with "/" would point at the root directory
// instead of the current one.
std::string in_dir(const std::string& dir, const std::string& name) {
  return dir.empty() ? name : dir + "/" + name;
}

// The fields of an "AREAS" line: runs of tabs count as one separator.
std::vector<std::string> tab_fields(const char* line) {
  // Empty fields vanish instead of being kept as empty strings: "0001\t\tBn" gives the two fields
  // "0001" and "Bn", so convert_areas skips such a line as too short.
  std::vector<std::string> fields;
  std::string current;
  bool in_field = false;
  for (const char* p = line; *p; ++p) {
    if (*p == '\t') {
      if (in_field) fields.push_back(current);
      current.clear();
      in_field = false;
    } else {
      current += *p;
      in_field = true;
    }
  }
  if (in_field) fields.push_back(current);
  return fields;
}

// Both files get their record in the same call, so the n-th area record of NAME.inf belongs to the
// n-th entry of NAME.mix. The entry is taken by value: the number is set in the copy, not in the
// caller's entry.
bool write_area(Handle inf, Handle mix, int number, const std::string& title, AreaEntry entry) {
  AreaInfo area;
  const std::string n = std::to_string(number);
  u4ncpy(area.area_number, n.c_str(), sizeof area.area_number);
  u4ncpy(area.echo_tag, n.c_str(), sizeof area.echo_tag);
  u4ncpy(area.title, title.c_str(), sizeof area.title);
  area.area_flags = 44;
  area.network_type = 2;
  std::array<uint8_t, kAreaInfoSize> bytes{};
  area_info_to_bytes(area, bytes);
  u4ncpy(entry.area_number, n.c_str(), sizeof entry.area_number);
  uint8_t record[kAreaEntrySize];
  area_entry_to_bytes(entry, record);
  return file_write(inf, bytes.data(), kAreaInfoSize) == kAreaInfoSize &&
         file_write(mix, record, kAreaEntrySize) == kAreaEntrySize;
}

std::vector<AreaEntry> read_entries(const std::string& path) {
  std::vector<AreaEntry> entries;
  const File h = File::open(path.c_str(), kOpenRead);
  if (!h) return entries;
  uint8_t record[kAreaEntrySize];
  // A partial record at the end stops the loop and is dropped. A file that cannot be opened gives
  // the same empty result as an empty one, so callers check the size or emptiness.
  while (file_read(h.get(), record, kAreaEntrySize) == kAreaEntrySize)
    entries.push_back(area_entry_from_bytes(record, kAreaEntrySize));
  return entries;
}

bool write_all(Handle h, const std::string& text) {
  return file_write(h, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

}  // namespace

std::string refused_areas_text(const std::vector<std::string>& prefixes) {
  // One line of the message box: each name cut to 12 characters, as many as fit.
  std::string names;
  for (const std::string& p : prefixes) {
    const std::string name = p.size() > 12 ? p.substr(0, 12) + "..." : p;
    // The separator is not counted in the 60. With names cut to 15 characters including the dots,
    // three make 15 + 2 + 15 + 2 + 15 = 49; a fourth would give 64, so ", ..." ends the list.
    if (names.size() + name.size() > 60) {
      names += ", ...";
      break;
    }
    names += (names.empty() ? "" : ", ") + name;
  }
  return "Areas of this SOUP packet that name no file of their own are left out:;" + names;
}

// For an unsupported letter, or a null or empty mode, `type` and `news` keep the values the caller
// gave them.
bool soup_mode(const char* mode, int& type, bool& news) {
  switch (mode ? mode[0] : 0) {
    case 'u':
      type = kMailboxRnews;
      news = true;
      return true;
    case 'b':
      type = kMailboxLength;
      news = false;
      return true;
    case 'B':
      type = kMailboxLength;
      news = true;
      return true;
    case 'm':
      type = kMailboxFrom;
      news = false;
      return true;
    case 'M':
      type = kMailboxMmdf;
      news = false;
      return true;
    default:
      return false;
  }
}

// These must stay the letters for which soup_mode clears `news`; a mail letter missing here would
// never be held back and split on opening.
bool soup_mail_mode(const char* mode) {
  return mode && (mode[0] == 'b' || mode[0] == 'm' || mode[0] == 'M');
}

int convert_areas(const char* inf_path, const char* mix_path, const char* areas_path,
                  const char* login_name, int& count, int& mail_index,
                  std::vector<std::string>* refused) {
  // The outputs are set before the first return, so a failed call does not leave the caller with
  // old values.
  count = 0;
  std::vector<std::string> prefixes;
  mail_index = -1;
  if (!write_internet_inf(inf_path, kPacketSoup, login_name)) return 0;
  File areas = File::open(areas_path, kOpenRead);
  if (!areas) return 0;
  File inf = File::open(inf_path, kOpenReadWrite);
  File mix = File::create(mix_path, 0);
  if (!inf || !mix || file_seek(inf.get(), kInfHeaderSize, 0) != kInfHeaderSize) return 0;
  // The area records take the place of the one the Internet header came with.
  if (file_truncate(inf.get()) != 1) return 0;
  char base[kNameBufferSize] = {};
  split_path(inf_path, nullptr, nullptr, base, nullptr);

  bool held = false;
  AreaEntry mail;
  std::string mail_title;
  char line[2049];
  while (!file_at_end(areas.get())) {
    read_line(areas.get(), line);
    const std::vector<std::string> fields = tab_fields(line);
    if (fields.size() < 3) continue;
    AreaEntry entry;
    u4ncpy(entry.prefix, fields[0].c_str(), 9);
    u4ncpy(entry.mode, fields[2].c_str(), 4);
    // The prefix names the area's files in the work directory: one that would lead elsewhere,
    // that would take the packet's own file names, that does not fit the 8 characters kept
    // (cut, it would name another file) or that an earlier area uses (the two would share
    // their header and status files) is refused, and the caller tells the user.
    char plain[13];
    // Case is ignored, so "news1" after "NEWS1" counts as taken. Only accepted prefixes are in the
    // list, the held-back mail area's among them.
    const bool taken = std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) {
      return compare_nocase(p.c_str(), entry.prefix) == 0;
    });
    if (fields[0].size() > 8 || !plain_packet_file_name(entry.prefix, plain) ||
        std::strcmp(plain, entry.prefix) != 0 || std::strchr(entry.prefix, '.') ||
        compare_nocase(entry.prefix, base) == 0 || taken) {
      if (refused) refused->push_back(fields[0].substr(0, 40));
      continue;
    }
    prefixes.push_back(entry.prefix);
    const std::string title = fields[1].substr(0, 49);
    // Only the first mail area is held; later ones are numbered in place. Areas news A, mail B,
    // news C, mail D become A 1, C 2, D 3 and B 4, with `mail_index` 3, as the index counts from
    // zero and the area numbers from one.
    if (!held && soup_mail_mode(entry.mode)) {
      held = true;
      mail = entry;
      mail_title = title;
      continue;
    }
    if (!write_area(inf.get(), mix.get(), count + 1, title, entry)) return 0;
    ++count;
  }
  // Being last, the mail area can later be replaced by several lists without moving the other
  // entries.
  if (held) {
    if (!write_area(inf.get(), mix.get(), count + 1, mail_title, mail)) return 0;
    mail_index = count;
    ++count;
  }
  if (!inf.close() || !mix.close()) return 0;
  return 1;
}

ImportResult index_soup_area(AreaEntry& entry, const SoupJob& job, const std::string& inf_path) {
  int type = 0;
  bool news = false;
  if (!soup_mode(entry.mode, type, news)) return {ImportStatus::kCannotCreateIndex, 0};
  const std::string file = in_dir(job.work_dir, std::string(entry.prefix) + ".MSG");
  ImportResult result;
  if (file_exists(file.c_str(), 0)) {
    // A mail area that is not split sorts its lists against a scratch copy of NAME.inf, so
    // that entering it adds no areas to the packet's file.
    const bool scratch = !news && !job.split_lists;
    // convert_areas refuses a prefix equal to the packet's base name, which keeps this copy from
    // overwriting NAME.inf itself.
    const std::string scratch_inf = in_dir(job.work_dir, std::string(entry.prefix) + ".inf");
    if (scratch && file_copy(inf_path.c_str(), scratch_inf.c_str()) < 0)
      return {ImportStatus::kGroupingFailed, 0};
    MailboxImport import;
    import.type = type;
    import.news = news;
    import.inf_path = scratch ? scratch_inf : inf_path;
    import.base_name = entry.prefix;
    import.file_path = file;
    import.settings = job.settings;
    import.rules = job.rules;
    import.progress = job.progress;
    import.notice = job.notice;
    result = import_mailbox(import);
    // The scratch copy is removed before the status is looked at, so a failed import does not
    // leave it behind.
    if (scratch) {
      file_delete(scratch_inf.c_str());
      // The lists' personal mail counts for the one area.
      uint16_t personal = 0;
      for (const AreaEntry& e :
           read_entries(in_dir(job.work_dir, std::string(entry.prefix) + ".mix")))
        personal = static_cast<uint16_t>(personal + e.personal);
      // PREFIX.mix is relied on only when messages were imported, the same condition
      // open_soup_packet uses. Lists with 2, 0 and 3 personal messages give the area 5.
      if (result.count > 0) entry.personal = personal;
    }
    if (result.status != ImportStatus::kDone) return result;
  }
  // Reached with a missing message file too, which marks the area as counted with no messages. The
  // failure returns above leave the totals and the flag as they were.
  entry.total = static_cast<uint16_t>(result.count);
  entry.message_count = static_cast<uint16_t>(result.count);
  entry.counted = 1;
  return result;
}

SoupOpenResult open_soup_packet(const std::string& name, const SoupJob& job) {
  const std::string areas = in_dir(job.work_dir, "AREAS");
  if (!file_exists(areas.c_str(), 0)) return {SoupOpen::kNoAreas};
  const std::string inf = in_dir(job.work_dir, name + ".inf");
  const std::string mix = in_dir(job.work_dir, name + ".mix");
  int count = 0, mail_index = -1;
  const char* login = job.settings ? job.settings->name : "";
  std::vector<std::string> refused;
  if (!convert_areas(inf.c_str(), mix.c_str(), areas.c_str(), login, count, mail_index, &refused))
    return {SoupOpen::kInfFailed};
  // The user hears of refused areas before the import starts, so the notice appears even if the
  // import then fails.
  if (!refused.empty() && job.notice) job.notice(refused_areas_text(refused).c_str());
  if (mail_index < 0) return {};
  // NAME.mix is held here while the mail area is indexed, so that nothing the import writes
  // can stand in its way, and written back whole.
  std::vector<AreaEntry> entries = read_entries(mix);
  // Guards the indexing below: read_entries gives fewer entries when NAME.mix cannot be read in
  // full.
  if (mail_index >= static_cast<int>(entries.size())) return {SoupOpen::kAreaFileFailed};
  AreaEntry& mail = entries[static_cast<std::size_t>(mail_index)];
  // A copy, so that splitting is forced for this import and the caller's job keeps its own
  // setting.
  SoupJob split = job;
  split.split_lists = true;
  // `mail` refers into `entries`, so the totals set here reach NAME.mix if no lists replace the
  // entry. Its prefix must be read before the erase below, which ends the reference.
  const ImportResult r = index_soup_area(mail, split, inf);
  if (r.status != ImportStatus::kDone) return {SoupOpen::kImportFailed, r.status};
  // The mail area's place goes to its lists, as the import wrote them.
  const std::vector<AreaEntry> lists =
      r.count > 0 ? read_entries(in_dir(job.work_dir, std::string(mail.prefix) + ".mix"))
                  : std::vector<AreaEntry>{};
  // With entries A, C, mail and lists L1, L2 the result is A, C, L1, L2. Without lists the mail
  // area keeps its own entry.
  if (!lists.empty()) {
    entries.erase(entries.begin() + mail_index);
    entries.insert(entries.begin() + mail_index, lists.begin(), lists.end());
  }
  std::vector<uint8_t> bytes(entries.size() * kAreaEntrySize);
  for (std::size_t i = 0; i < entries.size(); ++i)
    area_entry_to_bytes(entries[i], bytes.data() + i * kAreaEntrySize);
  if (!file_replace_with(mix.c_str(), bytes.data(), static_cast<int>(bytes.size())))
    return {SoupOpen::kAreaFileFailed};
  return {};
}

int write_soup_replies(const std::string& target_dir, const std::string& index_path,
                       const std::string& reply_dir, const RfcIdentity& identity) {
  // Names as "REPLIES" spells the prefixes, so that a peer on a case-sensitive system finds
  // PREFIX.MSG.
  File replies = File::create(in_dir(target_dir, "REPLIES").c_str(), 0);
  File news = File::create(in_dir(target_dir, "RNEWS.MSG").c_str(), 0);
  File mail = File::create(in_dir(target_dir, "RMAIL.MSG").c_str(), 0);
  if (!replies || !news || !mail) return 0;
  // The first mode letters fit what is written below: by soup_mode "B" is news and "b" is mail,
  // both of the length-prefixed type that write_prefixed_message produces.
  bool ok = write_all(replies.get(), "RNEWS\tnews\tBn\nRMAIL\tmail\tbn\n");
  File index = File::open(index_path.c_str(), kOpenRead);
  ReplyIndexHeader header;
  // Without a readable index no message is added, and "REPLIES" still names the two empty message
  // files.
  if (index && read_reply_index_header(index.get(), header) == 1) {
    const int32_t n = stored_reply_count(header, file_length(index.get()));
    for (int32_t i = 0; i < n && ok; ++i) {
      StoredReply reply;
      if (read_stored_reply(index.get(), header, i, reply) != 1) break;
      const bool is_news = !reply_internet_fields(reply).newsgroups.empty();
      uint16_t header_length = 0;
      // The header length is demanded by the call but not used here. A result of 0 or less clears
      // `ok`, which also ends the loop.
      if (write_prefixed_message(reply_dir, (is_news ? news : mail).get(), reply, identity,
                                 &header_length, false) <= 0)
        ok = false;
    }
  }
  if (!replies.close() || !news.close() || !mail.close()) ok = false;
  return ok ? 1 : 0;
}

}  // namespace kelpo
