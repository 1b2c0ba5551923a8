/*
 * Lets lower windows call up into the shell through one process-wide set of function pointers.
 * Each shell_ call tests its pointer first, so a hook left null does nothing, or answers Esc or
 * false.
 */
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

ShellHooks hooks;

}  // namespace

// Copies the whole set, so a hook left null in h also clears the earlier one.
void set_shell_hooks(const ShellHooks& h) {
  hooks = h;
}

const ShellHooks& shell_hooks() {
  return hooks;
}

void shell_show_status(const char* text, bool with_packet) {
  if (hooks.show_status) hooks.show_status(text, with_packet);
}

KeyCode shell_view_help_topic(const char* name, const char* title) {
  return hooks.view_help_topic ? hooks.view_help_topic(name, title) : key::kEsc;
}

void shell_open_quick_menu() {
  if (hooks.open_quick_menu) hooks.open_quick_menu();
}

void shell_dos_shell() {
  if (hooks.dos_shell) hooks.dos_shell();
}

void shell_view_acronyms() {
  if (hooks.view_acronyms) hooks.view_acronyms();
}

void shell_draw_frame(bool redraw_packet_bar) {
  if (hooks.draw_frame) hooks.draw_frame(redraw_packet_bar);
}

bool shell_print_file(const char* path) {
  return hooks.print_file && hooks.print_file(path);
}

}  // namespace kelpo
