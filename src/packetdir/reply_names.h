#pragma once
// The names of reply packing: the packet id every reply file of a host is named after, the
// files of the reply work directory, and the reply packet and upload file of each kind.

#include <string>

namespace kelpo {

// The information file's packet id, or `host_id` when that is empty. The id names files
// outside the work directory (the reply packet), and it may have come in a packet: only a
// plain name of at most eight characters is taken, anything else falls back to `host_id`.
std::string reply_packet_id(const char* info_packet_id, const char* host_id);

// ".NEW" (Bluewave), ".REP" (QWK), ".$RF" (Internet), ".$SP" (SOUP).
const char* reply_packet_extension(int kind);
// ".NEW", ".REP", ".TXT", ".REP": for Bluewave and QWK the reply packet itself.
const char* upload_file_extension(int kind);
// Bluewave and QWK packets go to the upload directory, Internet and SOUP ones (the outbox
// kept for the next visit) to the host directory.
std::string reply_packet_path(int kind, const std::string& up_load, const std::string& host_dir,
                              const std::string& packet_id);
// The kind a reply packet path was made for, from its extension (-1 when none matches).
int kind_of_reply_packet(const std::string& path);

// Records are 320 bytes for Bluewave and QWK, 1258 for Internet and SOUP.
int reply_record_length_for(int kind);

// The files of the reply work directory, as full paths.
struct ReplyFileNames {
  std::string index;      // "%s.upl" of the packet id
  std::string requests;   // "%s.req": file requests
  std::string offline;    // "%s.pdq": offline configuration changes
  std::string companion;  // "%s.upi": goes with an emptied index
  std::string new_files;  // "newfiles.bw"
  std::string info;       // "info": the note that finishes an interrupted packing
  std::string scratch;    // "temp.$$$": compaction
};
ReplyFileNames reply_file_names(const std::string& reply_work_dir, const std::string& packet_id);

// `dir` + "/" + `name` (no second "/" when `dir` ends in one).
std::string path_in(const std::string& dir, const std::string& name);

}  // namespace kelpo
