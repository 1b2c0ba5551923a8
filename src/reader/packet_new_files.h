#pragma once
// The new-files list of the open packet: shown on request (N in the area list) and once on
// the first showing of the area list when it announces new files. Requested files go to the
// reply packet's request file, "<packet id>.req" in the reply work directory.

#include <string>

#include "packets/message_base.h"
#include "packets/qnewfile.h"

namespace kelpo {

// The request file of the packet: the information file's packet id, or the host id when that
// is empty.
std::string packet_request_file(const MessageBase& base);

NewFilesEnd show_packet_new_files(const MessageBase& base);

// Looks at the list once per packet (remembered in the base) and shows it when it announces
// new files.
void show_new_files_once(MessageBase& base);

}  // namespace kelpo
