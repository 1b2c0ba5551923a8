#pragma once
// The file requests of the open packet: the new-files list, shown on request (N in the area
// list) and once on the first showing of the area list when it announces new files, and the
// File Request command that edits the requests as text. Requests go to the reply packet's
// request file, "<packet id>.req" in the reply work directory.

#include <string>

#include "packets/message_base.h"
#include "packets/qnewfile.h"

namespace kelpo {

// The request file for a packet id from an information header (its plain name only), or for
// the host id when the packet id is empty.
std::string request_file_path(const char* packet_id, const char* host_id);
std::string packet_request_file(const MessageBase& base);

NewFilesEnd show_packet_new_files(const MessageBase& base);

// Looks at the list once per packet (remembered in the base) and shows it when it announces
// new files.
void show_new_files_once(MessageBase& base);

}  // namespace kelpo
