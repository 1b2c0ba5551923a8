#pragma once
// The new-files list of a packet (module qnewfile): whether it announces new files, and the
// window in which the user marks files to request from the host.

#include <string>

#include "packets/bluewave_records.h"
#include "tui/screen.h"

namespace kelpo {

// True when the list's fifth line exists and, without its escape sequences, does not start
// with "NO NEW FILES" (letter case ignored). A missing list announces nothing.
bool has_new_files(const std::string& list_path);

struct NewFilesOptions {
  std::string list_path;
  std::string request_file;  // the reply packet's file-request file, appended to
  bool requests_offered = true;
  int max_requests = 0;     // the host's limit; 0 refuses marking
  std::string system_name;  // for the message when the limit is 0
  std::string sysop_name;
  Attribute status_attr = 0x70;  // the program's status colour
};

// The options for a packet of `kind` whose information header is `header`: QWK hosts take
// no file requests.
NewFilesOptions new_files_options(const InfHeader& header, int kind, const std::string& list_path,
                                  const std::string& request_file);

enum class NewFilesEnd {
  kNoList,      // no list in the packet (the user was told)
  kClosed,      // shown; nothing was saved
  kRequested,   // marked names were appended to the request file
  kSaveFailed,  // the request file could not be written (the user was told)
};

// Shows the list full-width with a mark column; Space marks a file for request, S and N search,
// Esc ends. On leaving with marks the user is asked whether to save them.
NewFilesEnd show_new_files(const NewFilesOptions& options);

}  // namespace kelpo
