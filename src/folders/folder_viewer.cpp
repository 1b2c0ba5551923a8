#include "folders/folder_viewer.h"

#include <string>

#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr int kTextTop = 6;
constexpr int kDelColumn = 64;

}  // namespace

void FolderViewer::toggle_deleted() {
  folder_.set_deleted(!folder_.deleted());
  rf_update(folder_, n_);
  draw_deleted_mark();
}

// The mark shares the status row with the program's name at its right end: "(Del)" takes the
// rest of the row, and a revived record gets the whole status line back, name included.
void FolderViewer::draw_deleted_mark() {
  if (!folder_.deleted()) {
    shell_show_status(status_);
    return;
  }
  std::string mark(static_cast<std::size_t>(screen_last_col() - kDelColumn + 1), ' ');
  mark.replace(0, 5, "(Del)");
  put_text(screen_last_row(), kDelColumn, mark.c_str(), status_attr(config()));
}

uint32_t FolderViewer::view(uint32_t n) {
  const ConfigRecord& c = config();
  init(kTextTop, 0, screen_last_row() - 1, screen_last_col(), c.msg_text, ui_colors.list_bar,
       c.msg_text);
  set_bar_shown(false);
  SavedScreen screen;
  n_ = n;
  for (;;) {
    if (!load(n_)) {
      show_message("This message can not be read from the folder");
      break;
    }
    if (entry_.unreadable)
      show_message("The text of this message can not be read from the folder");
    else if (!entry_.complete && folder_.text_length() < too_long_)
      show_message("The folder holds only part of this message;the part found is shown");
    {
      OffscreenFrame frame;
      shell_show_status(status_);
      draw_header_block();
    }
    const KeyCode key = run();
    if (key == key::kEsc) break;
    if (key == key::kRight && n_ + 1 < folder_.record_count())
      ++n_;
    else if (key == key::kLeft && n_ > 0)
      --n_;
    else if (key == key::kRight || key == key::kLeft)
      chime();
  }
  return n_;
}

}  // namespace kelpo
