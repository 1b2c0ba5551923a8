/*
 * Ends the program when memory or file handles run out, or when a caller aborts. One flag, set
 * from outside through set_screen_up, tells these paths whether they may draw. leave_screen clears
 * it, so a second call does nothing.
 */
#include "settings/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "settings/config_record.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/screen.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

bool screen_is_up = false;

[[noreturn]] void out_of_memory_plain() {
  std::fputs("\n\rOut of Memory!", stdout);
  // _Exit need not flush stdio buffers, so without this the message could be lost.
  std::fflush(stdout);
  std::_Exit(1);  // nothing may allocate any more
}

[[noreturn]] void out_of_memory_on_screen() {
  static const char kMessage[] = "Sorry, Memory too low at this point";
  if (!screen_is_up) out_of_memory_plain();
  // Any further failure while the message is up takes the plain path.
  std::set_new_handler(out_of_memory_plain);
  // sizeof counts the closing NUL, hence the minus one. The 35 characters start at column (80 -
  // 35) / 2 = 22.
  const int length = static_cast<int>(sizeof kMessage - 1);
  put_text(screen_last_row() / 2, (80 - length) / 2, kMessage, 112);
  screen_flush();
  poll_key(0);
  abort_program(false);
}

}  // namespace

void set_screen_up(bool up) {
  screen_is_up = up;
}
bool screen_up() {
  return screen_is_up;
}

void leave_screen() {
  if (!screen_is_up) return;
  set_draw_target(nullptr);
  show_cursor(1);
  fill_screen(0x07, " ");
  set_cursor(0, 0);
  screen_close();
  screen_is_up = false;
}

// The question and the manual both need the open screen, so leave_screen comes only after them;
// with the screen down the offer is skipped.
void abort_program(bool offer_manual) {
  if (offer_manual && screen_is_up && ask_yes_no("Do you like view manual file", kAlertAttr))
    view_document(program_files().manual.c_str(), status_attr(config()));
  leave_screen();
  std::fflush(stdout);
  std::exit(1);
}

void install_out_of_memory_hook() {
  std::set_new_handler(out_of_memory_plain);
}
void use_on_screen_out_of_memory_hook() {
  std::set_new_handler(out_of_memory_on_screen);
}

int16_t too_many_files_hook(int, int16_t error_code, const char* path) {
  if (error_code != 4) return 0;
  leave_screen();
  std::printf("\nToo many files opened (%s)", path ? path : "");
  std::fflush(stdout);
  std::exit(1);
}

void install_file_layer_hook() {
  set_retry_hook(too_many_files_hook);
}

}  // namespace kelpo
