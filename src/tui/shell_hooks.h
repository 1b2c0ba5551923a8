#pragma once
// What the windows below the shell reach of it: the status bar, the help library, the quick
// menu, the command interpreter, the acronyms text and the main screen's frame. The shell fills the
// hooks in at start-up; until then each call does nothing (help answers Esc), so lower layers run
// alone in tests and tools.

#include "tui/screen.h"

namespace kelpo {

struct ShellHooks {
  void (*show_status)(const char* text, bool with_packet) = nullptr;
  KeyCode (*view_help_topic)(const char* name, const char* title) = nullptr;
  void (*open_quick_menu)() = nullptr;
  void (*dos_shell)() = nullptr;
  void (*view_acronyms)() = nullptr;
  void (*draw_frame)(bool redraw_packet_bar) = nullptr;
  bool (*print_file)(const char* path) = nullptr;
};

void set_shell_hooks(const ShellHooks& hooks);
const ShellHooks& shell_hooks();

// The status text (with hot-key markup) on the last row; with `with_packet` the open packet's
// name and number follow.
void shell_show_status(const char* text, bool with_packet = false);
// A topic of the help library in a window titled `title`; the key that closed it.
KeyCode shell_view_help_topic(const char* name, const char* title);
void shell_open_quick_menu();
void shell_dos_shell();
// The acronyms and smileys text.
void shell_view_acronyms();
// Background, title bar and status bar; with the flag the packet set's menu bar as well.
void shell_draw_frame(bool redraw_packet_bar = false);
// Prints a text file (with the printer's questions); false when it was not printed.
bool shell_print_file(const char* path);

}  // namespace kelpo
