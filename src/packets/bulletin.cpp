/*
 * Chooses by content how a packet's text file is shown: an ESC early in one of its first lines
 * sends it to the ANSI renderer, anything else goes to the text viewer. The picker's action passes
 * each chosen path through the same choice.
 */
#include "packets/bulletin.h"

#include <cstring>

#include "storage/file_layer.h"
#include "tui/ansi_renderer.h"
#include "tui/file_picker.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

constexpr int kLinesLooked = 20;
constexpr std::size_t kColumnsLooked = 40;

}  // namespace

bool is_ansi_file(const std::string& path) {
  const Handle h = file_open(path.c_str(), kOpenRead);
  if (h < 0) return false;
  char line[2049];
  bool ansi = false;
  for (int i = 0; i < kLinesLooked && !ansi && !file_at_end(h); ++i) {
    read_line(h, line);
    // The search ends at the line's NUL or the column limit, so an ESC at index 39 counts and one
    // at index 40 does not.
    ansi = std::memchr(line, 27, strnlen(line, kColumnsLooked)) != nullptr;
  }
  file_close(h);
  return ansi;
}

void show_bulletin(const std::string& path, Attribute status_attr) {
  if (!file_exists(path.c_str(), 0)) return;
  if (!is_ansi_file(path)) {
    view_file(path.c_str(), ViewFileStyle::kBulletin, status_attr);
    return;
  }
  // Has to live until the key is read: leaving the function puts the old screen back.
  SavedScreen screen;
  render_ansi_file(path.c_str());
  put_field(screen_last_row(), 0, "Press any key to continue", 0x70, screen_last_col() + 1);
  read_key();
}

void show_bulletins(const std::string& mask_list, Attribute status_attr) {
  FilePickerOptions options;
  options.title = "<< Bulletin/News >>";
  options.empty_message = "No Bulletin/news found in this packet";
  options.action = [status_attr](const char* path) {
    show_bulletin(path, status_attr);
    return 0;
  };
  KeyCode key = 0;
  pick_file(mask_list.c_str(), &key, options);
}

}  // namespace kelpo
