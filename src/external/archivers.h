#pragma once
// The seven archivers the program can use: their table, the commands the user configured for
// them, the mapping from a detected archive kind, the current default archiver, and the two
// services built on them. The commands themselves are run by run_program.

#include <cstdint>
#include <string>

#include "external/archive_detect.h"

namespace kelpo {

struct ConfigRecord;

constexpr int kArchiverZip = 0;
constexpr int kArchiverArc = 1;
constexpr int kArchiverLzh = 2;
constexpr int kArchiverPak = 3;
constexpr int kArchiverArj = 4;
constexpr int kArchiverUc2 = 5;
constexpr int kArchiverRar = 6;
constexpr int kArchiverCount = 7;

// A command as callers combine it: `command` is the program text for run_program, the
// argument text starts with `suffix`. `redirect` tells whether the archiver's output may be
// shown in the output window.
struct ArchiverCommand {
  std::string command;  // "" when the user has not defined one
  std::string suffix;
  bool redirect = false;
  bool defined() const { return !command.empty(); }
};

int archiver_for_kind(ArchiveKind kind);  // 0-6, or -1 when no archiver handles the kind
int archiver_of_file(const char* path);   // archiver_for_kind(detect_archive(path))
const char* archiver_name(int archiver);  // "ZIP" ... "RAR"; "" for no archiver

// From the settings record in force (a blank text is no command).
ArchiverCommand pack_command(int archiver);
ArchiverCommand unpack_command(int archiver);
ArchiverCommand update_command(int archiver);

// The current default archiver: a run-time value taken from the `default` setting when the
// settings are loaded (values above 4 read as ZIP) and replaced by the archiver an area
// information file records.
void archivers_take_settings(const ConfigRecord& record);
void archivers_take_slot(int archiver_slot);  // the file's byte: 0 none, else archiver + 1
int current_default_archiver();

// The pack command of the archiver that made `path`; the current default archiver's when the
// path is blank, the file does not exist or no archiver handles its kind.
std::string archiver_for_file(const char* path);

// Empties `directory` and unpacks `archive` into it, coming back to the current directory
// afterwards. True when the directory was entered and the archiver ran, whatever its result;
// false with a message when the archive has no archiver or no unpack command, and false
// silently when the archive does not exist or the directory cannot be entered.
bool unpack_into(const char* directory, const char* archive, bool swap, bool redirect);

// The texts of this area. Unpacking a reply packet and opening a mail packet spell them
// differently, and both spellings are kept.
inline constexpr const char* kUnknownArchiveReply = "Unknow archive type";
inline constexpr const char* kUnknownArchiveMail = "Unknown archive type";
std::string decompress_undefined_message(int archiver, bool reply_packet);
std::string compress_undefined_message(int archiver);

}  // namespace kelpo
