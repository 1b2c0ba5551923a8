#pragma once
// Reply packing: the reply work directory archived into the host's reply packet. The packet
// is built under a scratch name and renamed over the old one only when the archiver made it,
// and the "info" note stays until then, so that a failure or a kill at any point leaves the
// replies either in the packet or in the directory with the note that packs them at the next
// start.

#include <string>
#include <vector>

namespace kelpo {

// Writes "info" in the current directory: the pack command, then the reply packet's path,
// each line ended by CR LF. True when written whole.
bool write_info_note(const std::string& command, const std::string& packet_path);

// QWK: the reply index "%s.upl" of `packet_id` in the current directory becomes the QWK reply
// file "%s.MSG"; the index and then the texts it names are deleted once the reply file is
// complete. Nothing to do (true) when there is no index. False, with everything left as it
// was, when the reply file cannot be written.
bool convert_qwk_index(const std::string& packet_id);

// Bluewave and QWK: every reply text the index "%s.upl" of `packet_id` names (in the current
// directory) that holds bytes outside ASCII and names no charset gets a first line "^ACHRS:"
// naming it, so that the host reads the text as it was written. A text that cannot be
// rewritten goes as it is. Returns how many texts were labelled.
int label_reply_charsets(const std::string& packet_id);

// The files of the current directory that go into a reply packet of `kind`: for QWK the reply
// file alone; otherwise every plain file but the program's own notes and scratch files.
std::vector<std::string> reply_packet_files(int kind, const std::string& packet_id);

enum class PackOutcome {
  kPacked,   // the reply packet holds the files
  kNothing,  // there was nothing to pack: the old reply packet is gone
  kFailed,   // the archiver did not make the packet; the old one and the files are untouched
};
struct PackRun {
  std::string command;  // the archiver's program text
  std::string suffix;   // what its argument text starts with
  bool swap = true;
  bool redirect = false;
  std::string title;
};
// Archives `files` into `archive`: built under a scratch name and renamed over the old one
// only when the archiver made it. False, the old archive untouched, otherwise.
bool archive_files(const PackRun& run, const std::string& archive,
                   const std::vector<std::string>& files);

// The SOUP reply files of the current directory, as they exist ("REPLIES", "RNEWS.MSG",
// "RMAIL.MSG").
std::vector<std::string> soup_reply_files();

// Archives reply_packet_files() of the current directory into `packet_path`.
PackOutcome archive_reply_files(const PackRun& run, const std::string& packet_path, int kind,
                                const std::string& packet_id);

// Finishes a reply packing an earlier run left undone, from the "info" file of the current
// directory. True when the directory may now be emptied: the packing was finished, or the
// note was damaged and is dropped; false when the replies are still to be packed (the note
// stays).
bool replay_info();

}  // namespace kelpo
