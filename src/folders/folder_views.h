#pragma once
// The folders as the menus show them: the local or global Mail-Received folder's list, and the
// Mail-Sent folder's list, over the folders of the visit under way.

#include "folders/visit_folders.h"

namespace kelpo {

// "Inbox is empty" (or "Global Inbox is empty") when the folder has no records; else `status`
// (the folder-view status text) and the folder's list.
void view_received_folder(ReceivedFolderChoice which, const char* status);
// `status` and the Mail-Sent folder's list on a saved full screen.
void view_sent_folder(const char* status);

}  // namespace kelpo
