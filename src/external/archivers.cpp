/*
 * Turns an archiver number into a command read from the settings record, and an archive on disk
 * into an archiver number. Both meet in one constant table indexed by that number: the pack,
 * unpack and update lookups go through one helper, and unpack_into chains detection, lookup and
 * the program run. The table holds no command text, only which settings field to read, so each
 * lookup sees the record as it is then. The state kept here is the default archiver, ZIP until the
 * settings or a slot number replace it.
 */
#include "external/archivers.h"

#include <string>

#include "external/runner.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "settings/config_record.h"
#include "settings/work_dirs.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

using CommandField = char (ConfigRecord::*)[65];

struct ArchiverEntry {
  const char* name;
  CommandField pack;
  CommandField unpack;
  const char* pack_suffix;
  const char* unpack_suffix;
  const char* update_suffix;
  bool redirect;
};

// The archiver number is the index, so the rows must stay in the order of the kArchiver constants.
// ZIP alone packs and unpacks with different settings fields; the others use one command and tell
// the jobs apart by suffix.
const ArchiverEntry kArchivers[kArchiverCount] = {
    {"ZIP", &ConfigRecord::ZIP, &ConfigRecord::UNZIP, "", "", " -u", true},
    {"ARC", &ConfigRecord::ARC, &ConfigRecord::ARC, " a", " ew", " u", true},
    {"LZH", &ConfigRecord::LZH, &ConfigRecord::LZH, " a -m", " e", " u -m", true},
    {"PAK", &ConfigRecord::PAK, &ConfigRecord::PAK, " a", " e", " u", true},
    {"ARJ", &ConfigRecord::ARJ, &ConfigRecord::ARJ, " a", " e", " u", true},
    {"UC2", &ConfigRecord::UC2, &ConfigRecord::UC2, " a", " es", " a", false},
    {"RAR", &ConfigRecord::RAR, &ConfigRecord::RAR, " a -std", " e -std", " a -std", true},
};

int g_current_default = kArchiverZip;

bool valid(int archiver) {
  return archiver >= 0 && archiver < kArchiverCount;
}

// Both parameters pick a member of the table row, and the picked field is itself a member pointer
// that is then applied to the settings record. For archiver 0, update_command thus reads
// config().ZIP and adds " -u". A number out of range gives an undefined command; a blank setting
// does too, but keeps its suffix and redirect flag.
ArchiverCommand command_of(int archiver, CommandField ArchiverEntry::*field,
                           const char* ArchiverEntry::*suffix) {
  ArchiverCommand c;
  if (!valid(archiver)) return c;
  const ArchiverEntry& e = kArchivers[archiver];
  const char* text = config().*(e.*field);
  if (!is_blank(text)) c.command = text;
  c.suffix = e.*suffix;
  c.redirect = e.redirect;
  return c;
}

}  // namespace

int archiver_for_kind(ArchiveKind kind) {
  switch (kind) {
    case kArchiveArc:
    case kArchiveArcNew:
      return kArchiverArc;
    case kArchiveArj:
      return kArchiverArj;
    case kArchiveLhaOld:
    case kArchiveLha:
      return kArchiverLzh;
    case kArchiveZip:
      return kArchiverZip;
    case kArchivePak:
      return kArchiverPak;
    case kArchiveUc2:
      return kArchiverUc2;
    case kArchiveRar:
      return kArchiverRar;
    default:  // ZOO, the self-extracting programs, and what is no archive
      return -1;
  }
}

int archiver_of_file(const char* path) {
  return archiver_for_kind(detect_archive(path));
}

const char* archiver_name(int archiver) {
  return valid(archiver) ? kArchivers[archiver].name : "";
}

ArchiverCommand pack_command(int archiver) {
  return command_of(archiver, &ArchiverEntry::pack, &ArchiverEntry::pack_suffix);
}

ArchiverCommand unpack_command(int archiver) {
  return command_of(archiver, &ArchiverEntry::unpack, &ArchiverEntry::unpack_suffix);
}

ArchiverCommand update_command(int archiver) {
  return command_of(archiver, &ArchiverEntry::pack, &ArchiverEntry::update_suffix);
}

void archivers_take_settings(const ConfigRecord& record) {
  // The setting can name only the first five archivers.
  g_current_default = record.default_archiver >= 0 && record.default_archiver <= kArchiverArj
                          ? record.default_archiver
                          : kArchiverZip;
}

// Slots count from 1, so slot 7 selects RAR (6). Unlike the setting, a slot can also select UC2
// and RAR.
void archivers_take_slot(int archiver_slot) {
  // A slot that names no archiver (a damaged file) leaves the default as it was.
  if (archiver_slot >= 1 && archiver_slot <= kArchiverCount) g_current_default = archiver_slot - 1;
}

int current_default_archiver() {
  return g_current_default;
}

std::string archiver_for_file(const char* path) {
  int archiver = g_current_default;
  if (path && !is_blank(path)) {
    int made_by = archiver_of_file(path);
    if (made_by >= 0) archiver = made_by;
  }
  return pack_command(archiver).command;
}

std::string decompress_undefined_message(int archiver, bool reply_packet) {
  return std::string(reply_packet ? "Decompress command for  " : "Decompress command for ") +
         archiver_name(archiver) + " not yet defined, update INI first";
}

std::string compress_undefined_message(int archiver) {
  return std::string("Compress command for ") + archiver_name(archiver) +
         " not yet defined, update INI first";
}

bool unpack_into(const char* directory, const char* archive, bool swap, bool redirect) {
  DosEntry entry;
  if (!archive || dos_entry_of(archive, entry) != 0 || (entry.attributes & kAttrDirectory))
    return false;
  const int archiver = archiver_of_file(archive);
  if (archiver < 0) {
    show_failure(kUnknownArchiveReply);
    return false;
  }
  const ArchiverCommand unpack = unpack_command(archiver);
  if (!unpack.defined()) {
    show_failure(decompress_undefined_message(archiver, true));
    return false;
  }
  std::string saved;
  if (!get_current_dir(saved)) return false;
  if (!directory || !change_dir(directory)) return false;
  // This empties whatever directory is current, so it may run only after change_dir has succeeded.
  // Each check that can refuse the archive comes earlier, which leaves the directory's files alone
  // on a refusal.
  safe_wipe("*.*");
  // The archive is named by the caller's path, which may be relative to where we came from.
  std::string where = archive;
  // The working directory has changed by now, so a relative name is joined to the saved one:
  // "in/a.zip" from "/home/u" becomes "/home/u/in/a.zip".
  if (where.empty() || where[0] != '/') where = saved + (saved.back() == '/' ? "" : "/") + where;
  const std::string arguments = unpack.suffix + " " + where;
  run_program(unpack.command.c_str(), arguments.c_str(),
              {.swap = swap,
               .redirect = redirect && unpack.redirect,
               .title = "Unpacking replies",
               .quiet = true});
  change_dir(saved);
  return true;
}

}  // namespace kelpo
