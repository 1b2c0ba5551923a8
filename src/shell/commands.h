#pragma once
// The small commands of the menus: messages, the kind list, Dial, the shell, About, the
// editors on the program's own files, the documents, the help topics and the quick menu.

#include <string>
#include <vector>

#include "tui/pick_list.h"
#include "tui/prompts.h"
#include "tui/screen.h"

namespace kelpo {

// Type: the kind list, starting on the current kind; Enter makes the choice current.
void choose_packet_type();
// Dial: the communication program, asked for when none is set, on the terminal.
void dial();
// Shell and Shell to DOS: the user's command interpreter on the terminal.
void dos_shell();
// About: the program's box, until a key.
void show_about();

// Runs the editor of the settings on `path` on a saved screen; false when none is set.
bool edit_with_editor(const char* path);
void edit_signature();
// Edit address (book) and Edit Tagline(s): the list lets go of its file while the editor runs.
void edit_address_book_file();
void edit_tagline_file();
void edit_groups();
void edit_format();
void edit_keyword();

// The Help menu's documents, in the text viewer.
void view_read_me();
void view_manual();
void view_faq();
void view_help_me();
void view_whats_new();

// A topic of the help library in a window titled `title`; the key that closed it.
KeyCode view_help_topic(const char* name, const char* title);
// View Acronyms: the smileys and acronyms entry of the help library.
void view_acronyms();

// The quick menu (the L key of the packet, area and message lists): until Esc, on a saved
// screen.
void open_quick_menu();

// A file name for exporting messages into `Incoming_Export_File` / `Outgoing_Export_File`.
void choose_incoming_export_file();
void choose_outgoing_export_file();

// The reply list (View/Edit New Messages, and L in the menus) and a new message from a file;
// both need the reply packet.
void view_new_messages();
void import_new_messages();
// View OutBox: the replies that went out, in the Mail-Sent folder.
void view_sent_replies();
// View/Reply-to Inbox - Local and - Global: the visit's Mail-Received folders.
void view_local_inbox();
void view_global_inbox();

}  // namespace kelpo
