/*
 * Shows a text file in a pager window over a saved screen. The view functions set a TextBuffer's
 * rows and place first, then save the screen and draw the lines around the window, and then hand
 * both buffer and path to one helper that opens the file and runs the key loop. When a view
 * returns, the SavedScreen goes out of scope and the caller's screen comes back. The prompt loop
 * at the end checks names before it views them, or passes a mask to the file picker.
 */
#include "tui/text_viewer.h"

#include <cstring>
#include <string>

#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/text_buffer.h"

namespace kelpo {

namespace {

// "\x18,\x19" are the arrows up and down of code page 437.
constexpr char kViewStatus[] =
    " ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ^S - Search, ^N - Next, ~Esc~ - Quit";
constexpr int kFileNameWidth = 54;

// The result of open is not looked at: a file that fails to open leaves an empty buffer, and the
// loop still runs so that the user sees a blank page and leaves it with a key. The is_open test
// keeps close away from a buffer without a file.
KeyCode show(TextBuffer& buffer, const char* path) {
  buffer.open(path);
  const KeyCode key = buffer.view_loop();
  if (buffer.is_open()) buffer.close();
  return key;
}

bool has_wildcard(const char* name) {
  return std::strpbrk(name, "*?") != nullptr;
}

// A name with wildcards opens the file picker, which shows each file chosen with view_file
// and gives back the last chosen name.
bool pick_file_to_view(const char* mask, char* chosen, int size) {
  FilePickerOptions options;
  options.action = [](const char* path) {
    view_file(path);
    return 0;  // the list stays open for the next file
  };
  KeyCode key = 0;
  const char* path = pick_file(mask, &key, options);
  // A key still at its starting 0 means that nothing was picked; chosen is left untouched then.
  if (key == 0) return false;
  u4ncpy(chosen, path, static_cast<std::size_t>(size));
  return true;
}

}  // namespace

KeyCode view_file(const char* path, ViewFileStyle style, Attribute status_attr) {
  const char* name = path ? path : "";
  const bool bulletin = style == ViewFileStyle::kBulletin;
  const Attribute text = bulletin ? 0x07 : 0x30;
  TextBuffer buffer;
  // The window runs from row 1 to the row before the last, leaving row 0 to the title.
  buffer.init(1, 0, screen_last_row() - 1, screen_last_col(), text, text, 0x0C);

  SavedScreen screen;
  const std::string title = std::string(" Viewing File : ") + name;
  put_field(0, 0, title.c_str(), 0x70, 80);
  status_line(kViewStatus, bulletin ? status_attr : 0x70);
  return show(buffer, name);
}

bool view_document(const char* path, Attribute status_attr) {
  const char* name = path ? path : "";
  if (!*name || !file_exists(name, 0)) {
    const std::string message = std::string(name) + " not found...";
    ask_choice(message.c_str(), nullptr, kAlertAttr);
    return false;
  }
  const Attribute text = screen_is_mono() ? 0x70 : 0x1F;
  TextBuffer buffer;
  buffer.set_row_style(TextBuffer::kCaretRows);
  buffer.set_shadowed(true);
  buffer.init(4, 2, screen_last_row() - 5, screen_last_col() - 3, text, text, 0x0C);
  buffer.set_margins(1, 1, 1, 1);

  SavedScreen screen;
  status_line(kViewStatus, status_attr);
  show(buffer, name);
  return true;
}

int ask_and_view_file(char* last, int size) {
  char name[kFileNameWidth + 1] = {};
  if (last && size > 0) u4ncpy(name, last, sizeof name);
  for (;;) {
    // File names keep their letter case here (the usual input picture would upper-case them).
    const KeyCode key = ask_line(prompt_row(), " File Name : ", name, kFileNameWidth, "@X");
    trim_both(name, nullptr);
    if (key == key::kEsc || is_blank(name)) return 0;
    if (has_wildcard(name)) {
      char chosen[kPathBufferSize] = {};
      if (pick_file_to_view(name, chosen, sizeof chosen) && *chosen)
        u4ncpy(name, chosen, sizeof name);
    } else if (file_exists(name, 0)) {
      view_file(name);
    } else {
      const std::string message = std::string(" Can not find file : ") + name;
      ask_choice(message.c_str(), nullptr, kAlertAttr);
    }
    // This also runs after a name that was not found, so the mistyped name is offered again for
    // correction.
    if (last && size > 0) u4ncpy(last, name, static_cast<std::size_t>(size));
  }
}

}  // namespace kelpo
