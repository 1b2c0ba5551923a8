#pragma once
// Opening a packet: unpacking (or copying) the packet file into its work directory, checking
// and converting it by kind, so that every kind ends as the same Bluewave file set named after
// the packet's base name NAME: NAME.inf, NAME.mix, NAME.fti and the text file (NAME.dat;
// "messages.dat" for QWK).

#include <cstdint>
#include <string>

namespace kelpo {

struct InfHeader;

// Result of open_packet.
inline constexpr int16_t kOpenNotUnpacked = -1;  // nothing was touched
inline constexpr int16_t kOpenFailed = 0;        // the work directory was emptied and removed
inline constexpr int16_t kOpenDone = 1;

// Opens `packet_file` of `packet_dir` into `work_dir` for the current packet kind. The archiver
// found by the file's signature goes to `archiver_index` (-1 for a plain mailbox, or when none
// matched). Every failure is told in a message box.
int16_t open_packet(const char* packet_dir, const char* work_dir, const char* packet_file,
                    const char* base_name, int* archiver_index);

// The text file of the packet's file set.
std::string packet_text_file(const char* base_name, int kind);

// The new-files list of the packet in `work_dir`: the first file matching "newfiles.*", else
// "newfiles.dat" for QWK and "newfiles.bw" for the other kinds, joined to the directory.
std::string new_files_list_path(const std::string& work_dir, int kind);

// The bulletin mask list: "blt*.*" and the new-files list (SOUP: "info", "list" and "areas"),
// then each reader file the header names, every item with the work directory's path.
std::string bulletin_mask_list(const std::string& work_dir, int kind, const InfHeader& header);

}  // namespace kelpo
