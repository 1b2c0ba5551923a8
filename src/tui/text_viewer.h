#pragma once
// The text views built on TextBuffer: a file the user names, a bulletin of a packet, and the
// program's own documents (with "^" highlights). Each saves the whole screen, runs the pager
// loop until Esc and puts the screen back.

#include "tui/screen.h"

namespace kelpo {

enum class ViewFileStyle {
  kPicked,    // a file the user named: cyan page, status line in reverse video
  kBulletin,  // a packet's bulletin: grey on black, the program's status colour
};

// Shows the file full-screen below a " Viewing File : " title. A file that cannot be opened
// shows as an empty page; callers check that it exists. Returns the key that left the view.
// A bulletin's status line is drawn in `status_attr`, the program's status colour.
KeyCode view_file(const char* path, ViewFileStyle style = ViewFileStyle::kPicked,
                  Attribute status_attr = 0x70);

// Shows one of the program's documents in a shadowed window. A missing file is reported with
// "<path> not found..." and false is returned. The status line is drawn in `status_attr`.
bool view_document(const char* path, Attribute status_attr = 0x70);

// Asks for file names and shows each until the user answers Esc or nothing. `last` (size
// bytes, may be null when size is 0) gives the first default and receives each name asked.
// Returns 0.
int ask_and_view_file(char* last, int size);

}  // namespace kelpo
