#pragma once
// The host visit: from entering a host (a bulletin board or a provider) until the user goes
// back to the main menu or quits. The settings are copied on entering and put back at the
// end, so nothing changed during the visit outlives it.

#include <string>

#include "packetdir/host_reply_packet.h"
#include "packetdir/packet_list.h"
#include "settings/config_record.h"
#include "settings/formats.h"

namespace kelpo {

enum class HostVisitEnd {
  kNotEntered,  // a directory was missing: the user stays in the main menu
  kLeft,        // back to the main menu
  kQuit,        // the program is to end
};

// Visits the host in the settings' `host_id` for the current kind.
HostVisitEnd run_host();

// The packet set's " Main " and the end of a visit.
void end_host_visit();

// --- what the visit knows, for the features that work inside it ---

bool in_host_visit();
// The host's values from the format file (no addressee or area).
const ReplyTemplate& host_values();
// Reply subjects get "Re:".
bool host_use_re();

// The reply packet object exists (the host has an information file).
bool have_reply_packet();
// False, after "Please open a mail packet first...", when there is no reply packet object.
bool need_packet();

// The host's information file and the reply packet object (load_host_information,
// host_made_by_other_door, ...) live with the reply packing: packetdir/host_reply_packet.h.

// The folders of a visit: the Mail-Received name of the kind's setting, or the host's ID
// (8 characters) when that is empty or "default"; the paths lie in `folder_dir` and have no
// extension.
std::string host_folder_name(const ConfigRecord& c);
struct HostFolderPaths {
  std::string sent;             // Mail-Sent: .idx/.dat
  std::string local_received;   // Mail-Received: .rdx/.rdt
  std::string global_received;  // "_kelpo_"
};
HostFolderPaths host_folder_paths(const ConfigRecord& c);

// The Offline Config command: the host's area list for choosing the areas to upload, written
// as the offline configuration file of the reply packet; refused where the kind or the door
// has none.
void offline_configuration();

// File Request: the host's requests as "freq.txt" in the reply work directory, edited with the
// editor and turned back into the request file; "freq.txt" is deleted afterwards, and so is a
// request file left empty.
void edit_file_requests();

// --- seams for the parts of a visit that live elsewhere ---

// The three folders of the visit, opened (or created) on entering and closed at the end.
void host_folders_open(const HostFolderPaths& paths);
void host_folders_close();

// The reply packet: looked for when the information file is loaded (which creates the
// object), finished by the outbox at the end, then released.
void reply_packet_check();
void reply_packet_finish();
void reply_packet_release();

}  // namespace kelpo
