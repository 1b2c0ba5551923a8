#pragma once
// The work directories: "works" in the home, the current directory for the whole run, and
// "reply" inside it. They are only ever emptied through safe_wipe.

namespace kelpo {

// Deletes the files of the current directory that match `mask`, unless the directory holds
// config.sys or command.com: then it shows the safety message and aborts. Returns the
// number of files deleted.
int safe_wipe(const char* mask);

// Finishes a reply packing an earlier run left undone, from the "info" file of the current
// directory (an archiver command line, then the reply packet's path).
void replay_info();

// Makes or empties both work directories and leaves `work_dir` current. False when a
// directory could not be made or entered.
bool prepare_work_dirs();

}  // namespace kelpo
