#include "tui/prompts.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "tui/entry_field.h"
#include "tui/form.h"
#include "tui/markup.h"
#include "tui/saved_screen.h"
#include "tui/screen_target.h"

namespace kelpo {

namespace {

// Full-width rows put back when the prompt goes; without memory for them the prompt still works.
SavedScreen saved_rows(int top, int bottom) {
  return SavedScreen(std::max(top, 0), 0, bottom, 79);
}

// Writes a line centred text may push past either edge: only what lies on the row is drawn.
void put_clipped(int row, int col, const std::string& text, Attribute attr) {
  std::size_t skip = 0;
  if (col < 0) {
    skip = static_cast<std::size_t>(-col);
    col = 0;
  }
  if (skip >= text.size() || col > screen_last_col()) return;
  const std::size_t room = static_cast<std::size_t>(screen_last_col() - col + 1);
  put_text(row, col, text.substr(skip, room).c_str(), attr);
}

bool allows_every_key(const char* allowed) {
  if (!allowed) return true;
  for (const char* p = allowed; *p; ++p)
    if (*p != ' ') return false;
  return true;
}

KeyCode upper_key(KeyCode key) {
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

bool key_in(KeyCode key, const char* allowed) {
  return key > 0 && key < 256 && std::strchr(allowed, static_cast<char>(key)) != nullptr;
}

int message_top_line(int lines) {
  return (screen_last_row() - lines) / 2;
}

}  // namespace

std::vector<std::string> message_lines(const char* message) {
  std::vector<std::string> lines;
  std::string line;
  for (const char* p = message ? message : ""; *p; ++p) {
    if (*p != ';') {
      line += *p;
    } else if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void message_box(const char* message, Attribute attr) {
  ScreenTarget screen;
  const std::vector<std::string> lines = message_lines(message);
  const int n = static_cast<int>(lines.size());
  std::size_t m = 0;
  for (const std::string& line : lines) m = std::max(m, line.size());
  const int e = message_top_line(n);
  draw_box_centred(e - 1, e + n, static_cast<int>(m) + 6, "", attr);
  for (int i = 0; i < n; ++i)
    put_clipped(e + i, (80 - static_cast<int>(lines[i].size())) / 2, lines[i], attr);
  // No key wait follows, so the notice of a long step is sent out now.
  screen_flush();
}

int prompt_row() {
  return screen_last_row() / 2 - 1;
}

KeyCode ask_key(int row, const char* message, const char* allowed, Attribute attr) {
  ScreenTarget screen;
  const int box_top = message_top_line(static_cast<int>(message_lines(message).size())) - 1;
  const SavedScreen rows = saved_rows(std::min(box_top, row - 2), screen_last_row());
  const int cursor_was = show_cursor(0);
  message_box(message, attr);
  const bool any = allows_every_key(allowed);
  KeyCode key = 0;
  do {
    key = upper_key(read_key());
  } while (!any && !key_in(key, allowed));
  show_cursor(cursor_was);
  return key;
}

int ask_yes_no(const char* message, Attribute attr) {
  std::string text = std::string(message ? message : "") + " (y/n);Press [Enter] for yes";
  if (text.size() > 119) text.resize(119);
  const KeyCode key = ask_key(prompt_row(), text.c_str(), "YyNn\r", attr);
  return key == 13 || key == 'Y' ? 1 : 0;
}

KeyCode ask_choice(const char* message, const char* letters, Attribute attr) {
  if (!letters || !*letters) return ask_key(prompt_row(), message, "", attr);
  std::string allowed(letters, strnlen(letters, 19));
  allowed += '\x1b';
  return ask_key(prompt_row(), message, allowed.c_str(), attr);
}

// Label and field of the widest box whose frame stays within columns 0 to 79.
constexpr int kWidestLine = 74;

KeyCode ask_line(int row, const char* label, char* buffer, int width, const char* picture,
                 const AskLineHelp& help) {
  if (!buffer || width <= 0) return 27;
  ScreenTarget screen;
  int cursor_row = 0, cursor_col = 0;
  get_cursor(&cursor_row, &cursor_col);
  const int cursor_was = show_cursor(0);
  KeyCode key = 27;
  {
    const SavedScreen rows = saved_rows(row - 1, row + 2);
    const char* text = label ? label : "";
    const int label_len = static_cast<int>(std::strlen(text));
    // A value wider than the screen leaves room for scroll inside a field that fits, so the
    // box keeps its frame on both sides.
    const int shown = std::max(1, std::min(width, kWidestLine - label_len));
    const int w = label_len + shown;
    const int c = (79 - w) / 2;
    draw_box(row - 1, c - 1, row + 1, c + w + 3, "", 0x3E);
    put_clipped(row, c + 1, text, 0x38);
    std::string initial(buffer, strnlen(buffer, static_cast<std::size_t>(width)));
    std::string field_picture = picture && *picture ? picture : "@!";
    if (shown < width) field_picture = "@S" + std::to_string(shown) + field_picture;
    FieldPtr field(
        field_create(row, c + label_len + 1, initial.c_str(), 0x0F, width, field_picture.c_str()));
    if (field) {
      FormHandler special;
      if (help)
        special = [&help](KeyCode k, int, EntryField**) {
          help(k);
          return 1;
        };
      EntryField* fields[] = {field.get()};
      key = form_read(fields, 0, 1, special);
      field_value(field.get(), buffer);
    }
  }
  set_cursor(cursor_row, cursor_col);
  show_cursor(cursor_was);
  return key;
}

void status_line(const char* text, Attribute attr) {
  draw_markup(screen_last_row(), 0, text, 80, attr, screen_is_mono() ? 0x00 : 0x04);
}

BusyIndicator busy_create(const char* message, Attribute attr) {
  const char* text = message ? message : "";
  BusyIndicator busy;
  busy.attr = attr;
  busy.row = prompt_row();
  busy.col = (screen_last_col() - static_cast<int>(std::strlen(text))) / 2;
  // Placed from the message box's own layout, so that the bar turns between the brackets for
  // messages of odd length and on screens of any height too.
  const std::vector<std::string> lines = message_lines(text);
  const int top = message_top_line(static_cast<int>(lines.size()));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t bracket = lines[i].find('[');
    if (bracket == std::string::npos) continue;
    busy.row = top + static_cast<int>(i);
    busy.col = (80 - static_cast<int>(lines[i].size())) / 2 + static_cast<int>(bracket) + 1;
    break;
  }
  return busy;
}

void busy_step(BusyIndicator& busy) {
  static const char kPhases[] = "|/-\\";
  busy.phase = (busy.phase + 1) % 4;
  {
    ScreenTarget screen;
    put_char(busy.row, busy.col, static_cast<uint8_t>(kPhases[busy.phase]), busy.attr);
  }
  // Long loops wait for no key, so the steps are sent out as they come; but a terminal takes
  // microseconds per update and converters step once per message, so the screen goes out at
  // most once per clock tick (1/18 s). The time is looked at every few steps only.
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last_sent{};
  static unsigned steps = 0;
  if (steps++ % 16 != 0) return;
  const Clock::time_point now = Clock::now();
  if (now - last_sent < std::chrono::milliseconds(55)) return;
  last_sent = now;
  screen_flush();
}

void show_message(const char* text) {
  ask_choice(text, nullptr, kAlertAttr);
}

void not_available_yet() {
  show_message("This function is not available yet");
}

}  // namespace kelpo
