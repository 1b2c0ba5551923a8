#pragma once
// The program's surroundings: its home, the environment, the machine it runs on, and the
// current directory.

#include <cstdint>
#include <string>
#include <vector>

namespace kelpo {

// The program home: $KELPO_HOME when set, else ~/.kelpo/; always ends in '/'. "" when
// $KELPO_HOME names no existing directory (or there is no home directory at all).
std::string program_dir();

// The environment look-up of DOS: the name is put in capitals (a-z only). "temp" answers
// TEMP, then TMP, then TMPDIR, then /tmp when it exists; "comspec" answers $SHELL, else
// /bin/sh. "" when nothing is set.
std::string env_lookup(const char* name);

// The directories of a PATH value, in order (split at ':'; empty entries dropped).
std::vector<std::string> split_search_path(const std::string& value);

std::string cpu_name();  // "80686" for processor family 6 and above, else "unknown"
std::string os_name();   // kernel name and version, e.g. "Linux 6.1"
int free_memory_kb();    // available memory, capped to what an int holds

// What DOS services would report. There is no multitasker to talk to and no typematic rate
// a terminal program can set, so those calls do nothing.
inline int multitasker_kind() {
  return 0;
}
inline int dos_version() {
  return 6;
}
void release_time_slice();
void set_typematic_fast();
void set_typematic_slow();

// Directories. Names of existing directories are looked up ignoring case; made directories
// take the name as given. The error outputs receive a DOS code.
bool get_current_dir(std::string& out);
// `path` joined to the current directory unless it starts with "/" ("" gives the current one).
std::string absolute_path(const std::string& path);
bool change_dir(const std::string& path, int16_t* error = nullptr);
bool make_dir(const std::string& path, int16_t* error = nullptr);
bool remove_dir(const std::string& path, int16_t* error = nullptr);

// There are no drives: every path is on the current drive, C: (3), and selecting one works.
inline int current_drive() {
  return 3;
}
inline bool select_drive(int /*drive*/) {
  return true;
}

}  // namespace kelpo
