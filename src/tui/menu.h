#pragma once
// The menu object: a bar or a framed pop-up of up to 20 items with hot-key markup, built once
// and kept for the whole run, so that it reopens on the item last chosen. Menus are worked
// with the cursor keys, Enter, Esc and F10 only; every key also goes to the application's key
// hook first, which is how letters and F1 reach the application.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tui/screen.h"

namespace kelpo {

constexpr int kMenuMaxItems = 20;
constexpr int kMenuMaxSeparators = 10;
constexpr std::size_t kMenuHeaderSize = 161;  // the fixed fields before the packed texts

struct Menu {
  char signature[5] = {};  // "FM01" once created
  int16_t count = 0;
  KeyCode last_key = 0;                              // menu key set
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // a pop-up's frame
  int16_t separator_attr = 0x70;
  int16_t item_attr = 0x70;
  int16_t bar_attr = 0x20;
  int16_t hot_attr = 0x04;  // foreground only
  uint8_t row[kMenuMaxItems] = {};
  uint8_t column[kMenuMaxItems] = {};
  uint8_t width[kMenuMaxItems] = {};
  int16_t widest = 0;
  int16_t text_offset[kMenuMaxItems] = {};
  int16_t popup = 0;
  int16_t horizontal = 0;
  int16_t cross = 0;
  int16_t current = 0;
  int16_t separator_count = 0;
  int16_t separators[kMenuMaxSeparators] = {};  // row offsets inside the pop-up
  std::vector<char> texts;                      // packed, each NUL-terminated
};

struct MenuRect {
  int top, left, bottom, right;
  bool operator==(const MenuRect&) const = default;
};

// Bytes of the block: the fixed fields and each text with its NUL.
std::size_t menu_size(int count, const char* const* texts);

// Items beyond the 20 a menu holds are left out.
void menu_create(Menu& menu, int count, const uint8_t* rows, const uint8_t* columns,
                 const uint8_t* widths, const char* const* texts);

struct MenuItem {
  int row;
  int column;
  int width;
  const char* text;
};
void menu_create(Menu& menu, const std::vector<MenuItem>& items);

void menu_set_orientation(Menu& menu, int horizontal, int cross);
// `separators` ends with a value of 0 or less (null: none); at most 10 are kept. An attribute
// above 0 becomes the separator attribute.
void menu_make_popup(Menu& menu, int attr, const int* separators);
void menu_set_colors(Menu& menu, Attribute separator_attr, Attribute item_attr, Attribute bar_attr);
// The program's menu colours from ui_colors; the menus shown while no packet is open light
// their current item in 0x1B instead, on a monochrome display too. Hot letters keep 0x04.
void menu_use_ui_colors(Menu& menu, bool no_packet_set = false);

void menu_draw(const Menu& menu);  // the whole menu, no item highlighted
void menu_run(Menu& menu);         // result in current and last_key
void menu_select(Menu& menu, int index);

inline int menu_current(const Menu& menu) {
  return menu.current;
}
inline KeyCode menu_last_key(const Menu& menu) {
  return menu.last_key;
}
MenuRect menu_bounds(const Menu& menu);

// index < 0: the current item. nullptr / no change for an index not below count.
const char* menu_item_text(const Menu& menu, int index);
// Copies at most width - 2 characters, and never more than the item's first text held.
void menu_set_item_text(Menu& menu, int index, const char* text);

// The application's key hook: menu_run hands it every key before judging it; the hook may act
// on the key and change it. `menu` is the menu that read the key.
using KeyHook = std::function<void(KeyCode* key, const Menu& menu)>;
void install_key_hook(KeyHook hook);            // an empty hook removes it
void key_hook(KeyCode* key, const Menu& menu);  // calls the installed hook, if any

}  // namespace kelpo
