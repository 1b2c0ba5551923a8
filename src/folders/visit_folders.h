#pragma once
// The three folders of a host visit: the Mail-Sent folder and the host's and the global
// Mail-Received folders, opened (or created) on entering the host and closed at its end, so
// that their counts reach the disk.

#include <string>

#include "reader/folder_hooks.h"
#include "storage/record_file.h"

namespace kelpo {

// NAME paths without extension.
struct VisitFolderPaths {
  std::string sent;
  std::string local_received;
  std::string global_received;
};

// Opens each folder whose index exists and creates the others ("Default", or "Global" for the
// global folder). A folder that cannot be opened is left closed and untouched, and the user is
// told; so is a folder holding records that cannot be read.
void open_visit_folders(const VisitFolderPaths& paths);
void close_visit_folders();

// nullptr when the folder is not open.
RecordFile* visit_sent_folder();
RecordFile* visit_received_folder(ReceivedFolderChoice which);
// The directory the folders lie in (their packs are written there).
std::string visit_folder_dir();

// Gives the reading windows the visit's Mail-Received folders (reader/folder_hooks.h).
void install_folder_hooks();

// Opens or creates one folder as a visit does; the message to show when it went wrong ("" when
// all is well: opened sound, or created).
std::string open_or_create_folder(RecordFile& folder, const std::string& name,
                                  const char* description);

}  // namespace kelpo
