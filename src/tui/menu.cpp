/*
 * Builds menus as fixed tables plus one block of packed texts, draws them and runs their key loop.
 * menu_create comes first because it resets every field; menu_make_popup then derives the frame
 * from the item positions. menu_draw has to precede menu_run, which paints only single items and
 * neither frame nor separators. The outcome stays in the menu's current and last_key, and one key
 * hook is shared by all menus.
 */
#include "tui/menu.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "tui/markup.h"

namespace kelpo {

namespace {

// A function-local static is built on first use, so a hook can be installed even while other
// globals are still being constructed.
KeyHook& installed_hook() {
  static KeyHook hook;
  return hook;
}

// Loops and index checks go through this clamp, so an odd count can't reach past the 20-entry
// tables.
int item_count(const Menu& menu) {
  return std::clamp<int>(menu.count, 0, kMenuMaxItems);
}

bool valid_index(const Menu& menu, int index) {
  return index >= 0 && index < item_count(menu);
}

// The index must be valid already. A negative offset becomes a huge unsigned value and fails the
// size test, which yields an empty text.
const char* text_at(const Menu& menu, int index) {
  const std::size_t off = static_cast<std::size_t>(menu.text_offset[index]);
  return off < menu.texts.size() ? menu.texts.data() + off : "";
}

// Room of an item's slot in the packed texts: the length of the text it was created with.
int slot_capacity(const Menu& menu, int index) {
  const int start = menu.text_offset[index];
  const int end = index + 1 < item_count(menu) ? menu.text_offset[index + 1]
                                               : static_cast<int>(menu.texts.size());
  // The 1 taken off is the NUL: offsets 0 and 5 leave room for 4 characters.
  return std::max(0, end - start - 1);
}

// A pop-up's bar covers its whole inner width; other menus highlight the item's own width.
int highlight_width(const Menu& menu, int index) {
  return menu.popup ? menu.widest : menu.width[index];
}

void draw_item(const Menu& menu, int index, Attribute attr, int width) {
  // A monochrome display has no colour to set hot letters apart in reverse video: they blink.
  const Attribute hot = screen_is_mono() && attr == 0x70
                            ? Attribute{0xF0}
                            : fg_with_bg(static_cast<Attribute>(menu.hot_attr), attr);
  draw_markup_exact(menu.row[index], menu.column[index], text_at(menu, index), width, attr, hot);
}

void cast_shadow_again(const Menu& menu) {
  // Drawing the box once more casts its shadow through the screen's own shadow settings; the
  // box's cells are put back so that only the shadow changes.
  const int cells = (menu.bottom - menu.top + 1) * (menu.right - menu.left + 1);
  if (cells <= 0) return;
  std::vector<Cell> box(static_cast<std::size_t>(cells));
  read_region(menu.top, menu.left, menu.bottom, menu.right, box.data());
  draw_box(menu.top, menu.left, menu.bottom, menu.right, "",
           static_cast<Attribute>(menu.item_attr));
  write_region(menu.top, menu.left, menu.bottom, menu.right, box.data());
}

// The extra keys of a cross menu match neither the next nor the previous key in menu_run, so they
// end the run and let the caller act on them, as Left and Right do in a pull-down.
std::vector<KeyCode> movement_keys(const Menu& menu) {
  if (menu.horizontal) {
    if (menu.cross) return {menu_key::kLeft, menu_key::kRight, menu_key::kDown};
    return {menu_key::kLeft, menu_key::kRight};
  }
  if (menu.cross)
    return {menu_key::kUp,    menu_key::kDown, menu_key::kLeft,
            menu_key::kRight, menu_key::kHome, menu_key::kEnd};
  return {menu_key::kUp, menu_key::kDown, menu_key::kHome, menu_key::kEnd};
}

}  // namespace

// A null text counts as an empty one and still takes its NUL: "Open" and "Quit" give 161 + 5 + 5 =
// 171.
std::size_t menu_size(int count, const char* const* texts) {
  std::size_t size = kMenuHeaderSize;
  for (int i = 0; i < std::min(count, kMenuMaxItems); ++i)
    size += (texts && texts[i] ? std::strlen(texts[i]) : 0) + 1;
  return size;
}

void menu_create(Menu& menu, int count, const uint8_t* rows, const uint8_t* columns,
                 const uint8_t* widths, const char* const* texts) {
  menu = Menu{};
  std::memcpy(menu.signature, "FM01", 5);
  const int n = std::clamp(count, 0, kMenuMaxItems);
  menu.count = static_cast<int16_t>(n);
  for (int i = 0; i < n; ++i) {
    const char* text = texts && texts[i] ? texts[i] : "";
    // Widths are stored in one byte, hence the cap at 255. Twenty such texts with their NULs take
    // 5120 bytes, which fits the 16-bit offsets.
    const int len = static_cast<int>(std::min<std::size_t>(std::strlen(text), 255));
    menu.row[i] = rows ? rows[i] : 0;
    menu.column[i] = columns ? columns[i] : 0;
    // An item is at least as wide as its raw text, marks included.
    menu.width[i] = static_cast<uint8_t>(std::max<int>(widths ? widths[i] : 0, len));
    menu.text_offset[i] = static_cast<int16_t>(menu.texts.size());
    menu.texts.insert(menu.texts.end(), text, text + len);
    menu.texts.push_back('\0');
    menu.widest = static_cast<int16_t>(std::max<int>(menu.widest, len));
  }
}

// Positions and widths are held to 0..255 first, since a plain cast to a byte would wrap 256 to 0.
void menu_create(Menu& menu, const std::vector<MenuItem>& items) {
  std::vector<uint8_t> rows, columns, widths;
  std::vector<const char*> texts;
  for (const MenuItem& item : items) {
    rows.push_back(static_cast<uint8_t>(std::clamp(item.row, 0, 255)));
    columns.push_back(static_cast<uint8_t>(std::clamp(item.column, 0, 255)));
    widths.push_back(static_cast<uint8_t>(std::clamp(item.width, 0, 255)));
    texts.push_back(item.text);
  }
  menu_create(menu, static_cast<int>(items.size()), rows.data(), columns.data(), widths.data(),
              texts.data());
}

void menu_set_orientation(Menu& menu, int horizontal, int cross) {
  menu.horizontal = static_cast<int16_t>(horizontal);
  menu.cross = static_cast<int16_t>(cross);
}

// Needs the items in place, in order from top to bottom, because the first and last rows set the
// frame's height. An item at row 5, column 10 with a widest text of 12 gives top 4, left 9 and
// right 22.
void menu_make_popup(Menu& menu, int attr, const int* separators) {
  menu.popup = 1;
  const int n = item_count(menu);
  if (n > 0) {
    menu.top = static_cast<int16_t>(menu.row[0] - 1);
    menu.left = static_cast<int16_t>(menu.column[0] - 1);
    menu.right = static_cast<int16_t>(menu.column[0] + menu.widest);
    // Pushed against the right edge of the 80-column layout.
    if (menu.right >= 80) {
      menu.right = 78;
      menu.left = static_cast<int16_t>(76 - menu.widest);
      // The items follow the shifted frame: a widest text of 12 at column 70 would reach 82, so
      // left becomes 64 and the items start at column 65.
      for (int i = 0; i < n; ++i) menu.column[i] = static_cast<uint8_t>(std::max(0, menu.left + 1));
    }
    menu.bottom = static_cast<int16_t>(menu.row[n - 1] + 1);
  }
  menu.separator_count = 0;
  // The list ends at the first value of 0 or less, so no line can be put on offset 0, the first
  // inner row.
  for (int i = 0; separators && i < kMenuMaxSeparators && separators[i] > 0; ++i)
    menu.separators[menu.separator_count++] = static_cast<int16_t>(separators[i]);
  if (attr > 0) menu.separator_attr = static_cast<int16_t>(attr);
}

void menu_set_colors(Menu& menu, Attribute separator_attr, Attribute item_attr,
                     Attribute bar_attr) {
  menu.separator_attr = separator_attr;
  menu.item_attr = item_attr;
  menu.bar_attr = bar_attr;
}

void menu_use_ui_colors(Menu& menu, bool no_packet_set) {
  menu_set_colors(menu, ui_colors.menu_separator, ui_colors.menu_item,
                  no_packet_set ? Attribute{0x1B} : ui_colors.menu_bar);
}

void menu_draw(const Menu& menu) {
  const Attribute item_attr = static_cast<Attribute>(menu.item_attr);
  if (menu.popup) {
    draw_box(menu.top, menu.left, menu.bottom, menu.right, "", item_attr);
    const Attribute sep = static_cast<Attribute>(menu.separator_attr);
    for (int i = 0; i < std::clamp<int>(menu.separator_count, 0, kMenuMaxSeparators); ++i) {
      // Offset 0 is the row just below the top frame line; with top 4, offset 3 lands on row 8.
      const int row = menu.top + 1 + menu.separators[i];
      put_char(row, menu.left, 195, sep);
      for (int c = menu.left + 1; c < menu.right; ++c) put_char(row, c, 196, sep);
      put_char(row, menu.right, 180, sep);
    }
    cast_shadow_again(menu);
  }
  for (int i = 0; i < item_count(menu); ++i) draw_item(menu, i, item_attr, menu.width[i]);
}

// The old item is unlit before the new one is lit. Selecting the current item again therefore
// still leaves it highlighted.
void menu_select(Menu& menu, int index) {
  if (!valid_index(menu, index)) return;
  if (valid_index(menu, menu.current))
    draw_item(menu, menu.current, static_cast<Attribute>(menu.item_attr),
              highlight_width(menu, menu.current));
  menu.current = static_cast<int16_t>(index);
  draw_item(menu, index, static_cast<Attribute>(menu.bar_attr), highlight_width(menu, index));
}

// Moves the bar until Enter, Esc, F10 or a cross key ends the run. menu.current is written only on
// leaving, so during the run the hook sees the value from before it.
void menu_run(Menu& menu) {
  const int n = item_count(menu);
  if (n == 0) {
    // Nothing to choose: behave as if the user left at once.
    menu.current = 0;
    menu.last_key = 27;
    return;
  }
  const std::vector<KeyCode> moves = movement_keys(menu);
  const auto is_move = [&](KeyCode k) {
    return std::find(moves.begin(), moves.end(), k) != moves.end();
  };
  int a = valid_index(menu, menu.current) ? menu.current : 0;
  // Drawn plain first, since menu_select may have left it lit and the cells saved below must hold
  // the unlit look.
  draw_item(menu, a, static_cast<Attribute>(menu.item_attr), highlight_width(menu, a));
  const KeyCode next = menu.horizontal ? menu_key::kRight : menu_key::kDown;
  const KeyCode prev = menu.horizontal ? menu_key::kLeft : menu_key::kUp;
  for (;;) {
    const int width = highlight_width(menu, a);
    std::vector<Cell> under(static_cast<std::size_t>(std::max(width, 1)));
    const int right = menu.column[a] + width - 1;
    if (width > 0) read_region(menu.row[a], menu.column[a], menu.row[a], right, under.data());
    KeyCode key = 0;
    for (;;) {
      // Repainted for each key, because the hook may have drawn over the item.
      draw_item(menu, a, static_cast<Attribute>(menu.bar_attr), width);
      key = read_menu_key();
      // The hook comes before the test below, so it can turn a letter into Enter and so end the
      // run.
      key_hook(&key, menu);
      if (is_move(key) || key == 13 || key == 27 || key == menu_key::kF10) break;
    }
    // Enter leaves the chosen item lit; any other ending key puts the plain cells back.
    if (key != 13 && width > 0)
      write_region(menu.row[a], menu.column[a], menu.row[a], right, under.data());
    if (key == menu_key::kHome && is_move(key)) {
      a = 0;
    } else if (key == menu_key::kEnd && is_move(key)) {
      a = n - 1;
    } else if (key == next) {
      // Both directions wrap: with 5 items, next from 4 goes to 0 and previous from 0 goes to 4.
      a = a + 1 < n ? a + 1 : 0;
    } else if (key == prev) {
      a = a > 0 ? a - 1 : n - 1;
    } else {
      menu.current = static_cast<int16_t>(a);
      menu.last_key = key;
      return;
    }
  }
}

// Edges are inclusive: a last item at column 40 with width 6 ends at 45. Without a frame the first
// and last items alone decide the rectangle.
MenuRect menu_bounds(const Menu& menu) {
  if (menu.popup) return {menu.top, menu.left, menu.bottom, menu.right};
  const int n = item_count(menu);
  if (n == 0) return {0, 0, 0, 0};
  return {menu.row[0], menu.column[0], menu.row[n - 1], menu.column[n - 1] + menu.width[n - 1] - 1};
}

// The pointer leads into the menu's own texts and is lost when the menu is created again.
const char* menu_item_text(const Menu& menu, int index) {
  if (index < 0) index = menu.current;
  return valid_index(menu, index) ? text_at(menu, index) : nullptr;
}

void menu_set_item_text(Menu& menu, int index, const char* text) {
  if (index < 0) index = menu.current;
  if (!valid_index(menu, index) || !text) return;
  // The texts are packed: a longer text would run into the next item's.
  const int room = std::min(menu.width[index] - 2, slot_capacity(menu, index));
  if (room < 0) return;
  const int len = static_cast<int>(strnlen(text, static_cast<std::size_t>(room)));
  char* slot = menu.texts.data() + menu.text_offset[index];
  std::memcpy(slot, text, static_cast<std::size_t>(len));
  slot[len] = '\0';
}

void install_key_hook(KeyHook hook) {
  installed_hook() = std::move(hook);
}

void key_hook(KeyCode* key, const Menu& menu) {
  // Calling an empty std::function would throw, hence the test.
  if (installed_hook()) installed_hook()(key, menu);
}

}  // namespace kelpo
