/*
 * Opens the list window over a folder of the current visit, or shows a message when there is
 * nothing to open.
 */
#include "folders/folder_views.h"

#include "folders/folder_list_window.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

void view_received_folder(ReceivedFolderChoice which, const char* status) {
  RecordFile* folder = visit_received_folder(which);
  if (!folder || folder->record_count() == 0) {
    show_message(which == ReceivedFolderChoice::kLocal ? "Inbox is empty"
                                                       : "Global Inbox is empty");
    return;
  }
  // Saved before the status line changes, so leaving the list brings the old one back too.
  SavedScreen screen;
  shell_show_status(status);
  ReceivedListWindow list(*folder, visit_folder_dir());
  list.browse();
}

void view_sent_folder(const char* status) {
  RecordFile* folder = visit_sent_folder();
  // Only a missing folder is turned away; an empty one opens and its list shows the no-record row.
  if (!folder) {
    show_message("The Mail-Sent folder is not open");
    return;
  }
  SavedScreen screen;
  shell_show_status(status);
  SentListWindow list(*folder, visit_folder_dir());
  list.browse();
}

}  // namespace kelpo
