#pragma once
// The work directories: "works" in the home, the current directory for the whole run, and
// "reply" inside it. They are only ever emptied through safe_wipe.

namespace kelpo {

// Deletes the files of the current directory that match `mask`, unless the directory holds
// config.sys or command.com: then it shows the safety message and aborts. Returns the
// number of files deleted.
int safe_wipe(const char* mask);

// Removes from the current directory, just unpacked from a packet, whatever is no plain file
// (links, devices, directories) and the files named like those the safety check of safe_wipe
// guards, which a packet may hold: the packet's files are only ever plain files side by side.
// The names removed are shown in one message. Returns how many were removed.
int clean_unpacked_files();

// Makes or empties both work directories and leaves `work_dir` current. False when a
// directory could not be made or entered. An "info" note of an interrupted reply packing in
// the reply directory is handed to `finish_interrupted_packing` before the directory is
// emptied (without one it goes with the rest). When that answers false the replies could not
// be packed yet, and the reply directory is kept as it is for the next try.
bool prepare_work_dirs(bool (*finish_interrupted_packing)() = nullptr);

}  // namespace kelpo
