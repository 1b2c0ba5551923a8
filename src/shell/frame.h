#pragma once
// The main screen's frame: the curtain background, the title bar on the first row and the
// status bar on the last, with the status texts of the menus and the main lists.

namespace kelpo {

const char* main_status_text();
const char* packet_status_text();  // with the current kind's short name; a shared buffer
const char* folder_status_text();
const char* host_list_status_text();

// Draws a status text (with its hot-key markup) on the last row; the program's name follows
// where the text leaves room for it. With `with_packet` the name of the open packet (or
// "None") and its number in the packet list follow instead.
void show_status(const char* text, bool with_packet = false);

// Background, title bar and status bar; with the flag the packet set's menu bar as well.
void draw_frame(bool redraw_packet_bar = false);

}  // namespace kelpo
