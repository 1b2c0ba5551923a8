#pragma once
// Showing a text file of a packet (a bulletin, a news screen, a reader file): ANSI art is played
// onto the screen, plain text goes to the text viewer.

#include <string>

#include "platform/cell.h"

namespace kelpo {

// True when the file exists and one of its first 20 lines holds an ESC within its first 40
// characters.
bool is_ansi_file(const std::string& path);

// Shows the file on a saved screen and puts the screen back: ANSI art through the renderer,
// then "Press any key to continue" on the last row until a key; any other text in the
// bulletin viewer until Esc, its status line in `status_attr`. A missing file shows nothing.
void show_bulletin(const std::string& path, Attribute status_attr = 0x70);

// The packet's bulletin list: the file picker over the mask list (items apart by ";"), titled
// "<< Bulletin/News >>". Each file picked with Enter is shown and the list comes back, so that
// several can be read in turn; Esc ends it. Nothing listed says
// "No Bulletin/news found in this packet".
void show_bulletins(const std::string& mask_list, Attribute status_attr = 0x70);

}  // namespace kelpo
