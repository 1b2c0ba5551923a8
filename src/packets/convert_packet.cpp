/*
 * Turns the packet lying unpacked in the current directory into the Bluewave file set.
 * convert_packet_dir picks a converter by kind, each converter translates its helper's status into
 * a ConvertResult, and the first failure ends the run. A kind without a converter goes straight to
 * the check of the result files, which the converted kinds must pass too. The converters use names
 * without a directory, so the packet's directory must be current, while the functions that build
 * bulletin paths take the work directory as an argument.
 */
#include "packets/convert_packet.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/bluewave_repair.h"
#include "packets/group_rules.h"
#include "packets/mailbox_import.h"
#include "packets/qwk_convert.h"
#include "packets/soup_packet.h"
#include "platform/dos_files.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "storage/file_layer.h"

namespace kelpo {

namespace {

bool exists(const std::string& name) {
  return file_exists(name.c_str(), 0) != 0;
}

const char* kind_article(int kind) {
  return kind == kPacketInternet ? "an" : "a";
}

// The kind is the index into the table, so the order of the names must follow the kind numbers and
// a new kind needs its entry here. A kind out of range reads as the first name.
const char* kind_packet_name(int kind) {
  static const char* const names[] = {"Bluewave", "QWK", "Internet", "SOUP"};
  return kind >= 0 && kind < kPacketTypeCount ? names[kind] : names[0];
}

ConvertResult convert_qwk(const std::string& inf_name, const char* base_name,
                          const ConfigRecord& settings, const ConvertProgress& progress,
                          ConvertFindings* findings) {
  if (!exists("control.dat")) return ConvertResult::kMissingControlDat;
  if (!exists("messages.dat")) return ConvertResult::kMissingMessagesDat;
  if (progress.start) progress.start();
  if (convert_control_dat("control.dat", inf_name.c_str()) <= 0)
    return ConvertResult::kControlDatFailed;
  // Indexing takes its header from the NAME.inf that the control.dat step has just written, so the
  // two steps cannot change places. Loading also repairs it, which raises record lengths below
  // their minimum.
  InfHeader header;
  load_inf_header(inf_name.c_str(), header);
  std::vector<uint32_t> personal;
  if (!index_messages_dat("messages.dat", base_name, header, progress.step, qwk_notice_box,
                          &settings, findings ? &personal : nullptr))
    return ConvertResult::kMessagesDatFailed;
  // Filled in only after indexing has succeeded; on an earlier return the caller's findings stay
  // as convert_packet_dir cleared them, with the personal messages not known.
  if (findings) {
    findings->personal_known = true;
    findings->personal = std::move(personal);
  }
  return ConvertResult::kDone;
}

ConvertResult from_import(ImportStatus status) {
  switch (status) {
    case ImportStatus::kDone:
      return ConvertResult::kDone;
    case ImportStatus::kCannotCreateIndex:
      return ConvertResult::kIndexCreateFailed;
    case ImportStatus::kIndexWriteFailed:
      return ConvertResult::kIndexWriteFailed;
    case ImportStatus::kGroupingFailed:
      return ConvertResult::kGroupingFailed;
  }
  // Reached only by a value outside the cases above, which then counts as a write failure rather
  // than as success.
  return ConvertResult::kIndexWriteFailed;
}

// Gives the import a notice function that can be called even when the caller set none.
std::function<void(const char*)> notice_of(const ConvertProgress& progress) {
  if (progress.notice) return progress.notice;
  return [](const char* text) { qwk_notice_box(text); };
}

// The mailbox NAME.dat is the text file; its messages are indexed where they lie.
ConvertResult convert_internet(const std::string& name, const ConfigRecord& settings,
                               const ConvertProgress& progress) {
  // A mailbox that came in an archive is NAME.dat in it; an archive holding one file alone
  // (a provider's "mbox", say) holds the mailbox under another name, taken as NAME.dat.
  if (!exists(name + ".dat")) {
    // Exactly one entry may be present: with two files nothing tells which is the mailbox, so the
    // packet is refused before the start is reported and with its files left as they were.
    std::vector<DosEntry> found;
    if (find_dos_entries("*.*", 0, found) != 0 || found.size() != 1 ||
        file_rename(found[0].name.c_str(), (name + ".dat").c_str()) != 0)
      return ConvertResult::kNotThisKind;
  }
  if (progress.start) progress.start();
  const std::string inf = name + ".inf";
  // The import job below is given the path of this header, so it is written first.
  if (!write_internet_inf(inf.c_str(), kPacketInternet, settings.name))
    return ConvertResult::kInfWriteFailed;
  MailboxImport job;
  job.type = kMailboxAny;
  job.inf_path = inf;
  job.base_name = name;
  job.file_path = name + ".dat";
  job.settings = &settings;
  job.rules = &group_rules();
  job.progress = progress.step;
  job.notice = notice_of(progress);
  const ImportResult r = import_mailbox(job);
  // The status is looked at before the count: a failed import that counted nothing must be
  // reported as its own failure, not as a file without Internet mail.
  if (r.status != ImportStatus::kDone) return from_import(r.status);
  if (r.count == 0) return ConvertResult::kNoInternetMail;
  return ConvertResult::kDone;
}

ConvertResult convert_soup(const std::string& name, const ConfigRecord& settings,
                           const ConvertProgress& progress) {
  if (progress.start) progress.start();
  SoupJob job{.work_dir = "",
              .settings = &settings,
              .rules = &group_rules(),
              .progress = progress.step,
              .notice = notice_of(progress)};
  const SoupOpenResult r = open_soup_packet(name, job);
  switch (r.status) {
    case SoupOpen::kDone:
      return ConvertResult::kDone;
    case SoupOpen::kInfFailed:
      return ConvertResult::kInfWriteFailed;
    // A packet without areas gets the same answer as one of another kind, so the user reads that
    // it is no SOUP packet.
    case SoupOpen::kNoAreas:
      return ConvertResult::kNotThisKind;
    case SoupOpen::kAreaFileFailed:
      return ConvertResult::kAreaFileFailed;
    case SoupOpen::kImportFailed:
      // Here the cause lies one level deeper, in the import's own status.
      return from_import(r.import);
  }
  return ConvertResult::kNotThisKind;
}

// The four result files must be there (SOUP keeps its texts per area), and NAME.inf not empty.
ConvertResult check_result_files(int kind, const std::string& name) {
  const std::string inf = name + ".inf", mix = name + ".mix", fti = name + ".fti";
  const std::string text = packet_text_file(name.c_str(), kind);
  const bool all =
      exists(inf) && exists(mix) && (kind == kPacketSoup || (exists(fti) && exists(text)));
  if (!all) return ConvertResult::kNotThisKind;
  // Tested after the files are known to exist, so that an empty header gets its own message
  // instead of passing for a missing file.
  if (file_size(inf.c_str()) <= 0) return ConvertResult::kEmptyFiles;
  return ConvertResult::kDone;
}

}  // namespace

// Only kNotThisKind leaves the switch and uses the kind; the other results have fixed texts. For
// kPacketInternet it gives "This file does not seem to be an Internet mail packet...", 56
// characters and the longest of the four, well within the buffer.
std::string convert_failure_message(ConvertResult result, int kind) {
  switch (result) {
    case ConvertResult::kDone:
      return {};
    case ConvertResult::kMissingControlDat:
      return "Missing control.dat in this packet";
    case ConvertResult::kMissingMessagesDat:
      return "Missing messages.dat in this packet";
    case ConvertResult::kControlDatFailed:
      return "Disk full/Error in processing control.dat";
    case ConvertResult::kMessagesDatFailed:
      return "Disk full in processing message.dat";
    case ConvertResult::kEmptyFiles:
      return "Some files in this mail packet are empty...";
    case ConvertResult::kInfWriteFailed:
      return "Disk full while processing header information";
    case ConvertResult::kIndexCreateFailed:
      return import_failure_text(ImportStatus::kCannotCreateIndex);
    case ConvertResult::kIndexWriteFailed:
      return import_failure_text(ImportStatus::kIndexWriteFailed);
    case ConvertResult::kGroupingFailed:
      return import_failure_text(ImportStatus::kGroupingFailed);
    case ConvertResult::kNoInternetMail:
      return "This text file does not seem to be an Internet file";
    case ConvertResult::kAreaFileFailed:
      return "Error in creating area file...";
    case ConvertResult::kNotThisKind:
      break;
  }
  char text[120];
  std::snprintf(text, sizeof text, "This file does not seem to be %s %s mail packet...",
                kind_article(kind), kind_packet_name(kind));
  return text;
}

ConvertResult convert_packet_dir(int kind, const std::string& base_name,
                                 const ConfigRecord& settings, const ConvertProgress& progress,
                                 ConvertFindings* findings) {
  // Cleared before any work, so that findings used for an earlier packet cannot pass for this
  // one's.
  if (findings) *findings = {};
  switch (kind) {
    case kPacketQwk: {
      const ConvertResult r =
          convert_qwk(base_name + ".inf", base_name.c_str(), settings, progress, findings);
      if (r != ConvertResult::kDone) return r;
      break;
    }
    case kPacketInternet: {
      const ConvertResult r = convert_internet(base_name, settings, progress);
      if (r != ConvertResult::kDone) return r;
      break;
    }
    case kPacketSoup: {
      const ConvertResult r = convert_soup(base_name, settings, progress);
      if (r != ConvertResult::kDone) return r;
      break;
    }
    default:
      break;
  }
  return check_result_files(kind, base_name);
}

void record_archiver_slot(const std::string& inf, int archiver) {
  File h = File::open(inf.c_str(), kOpenReadWrite);
  if (!h) return;
  // Only the one byte changes: the rest of the header goes back exactly as it was read.
  constexpr FieldSpan kSlot = field_of(&InfHeader::archiver_slot);
  // Zeroed because a file shorter than the header is padded from here and grows to 1230 bytes when
  // written back. If nothing can be read, nothing is written.
  std::array<uint8_t, kInfHeaderSize> bytes{};
  if (file_read(h.get(), bytes.data(), kInfHeaderSize) > 0) {
    // Stored one higher because 0 means not archived: archiver 0 becomes 1, and -1 would become 0.
    bytes[kSlot.offset] = static_cast<uint8_t>(archiver + 1);
    // Reading moved the file position; without going back, the header would be written behind the
    // bytes just read.
    file_seek(h.get(), 0, 0);
    file_write(h.get(), bytes.data(), kInfHeaderSize);
  }
  h.close();
}

std::string packet_text_file(const char* base_name, int kind) {
  if (kind == kPacketQwk) return "messages.dat";
  return std::string(base_name ? base_name : "") + ".dat";
}

std::string new_files_list_path(const std::string& work_dir, int kind) {
  char name[kNameBufferSize];
  const std::string mask = work_dir + "/newfiles.*";
  find_first(mask.c_str(), 0, name);
  // An empty name stands for no match. The fallback below is only a path and may name a file that
  // does not exist.
  if (name[0]) return work_dir + "/" + name;
  return work_dir + (kind == kPacketQwk ? "/newfiles.dat" : "/newfiles.bw");
}

// Every item carries the work directory's path, so that the list holds wherever the program
// stands when it is used. The list is not cut at 256 characters: with the long paths of this
// system that would drop reader files.
std::string bulletin_mask_list(const std::string& work_dir, int kind, const InfHeader& header) {
  // For a QWK packet in "w" without a new-files list, the result is "w/blt*.*;w/newfiles.dat"; a
  // reader file "NEWS.TXT" adds ";w/NEWS.TXT".
  std::string list;
  if (kind == kPacketSoup) {
    list = work_dir + "/info;" + work_dir + "/list;" + work_dir + "/areas";
  } else {
    list = work_dir + "/blt*.*;" + new_files_list_path(work_dir, kind);
  }
  for (const auto& entry : header.readerfiles) {
    if (!entry[0]) break;
    char name[13];
    // Checked here as well, so the header need not have been repaired: a ";" in a name would split
    // the list, and a directory part would lead out of the work directory. A refused name is
    // skipped and the next one still gets its turn.
    if (plain_packet_file_name(entry, name)) list += ";" + work_dir + "/" + name;
  }
  return list;
}

}  // namespace kelpo
