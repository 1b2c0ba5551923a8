#pragma once
// State shared by the screen module's files: one screen per process.

#include <memory>
#include <string>
#include <vector>

#include "platform/screen_backend.h"
#include "tui/screen.h"

namespace kelpo::screen_detail {

constexpr int kCols = kScreenCols;
constexpr int kSaveStackDepth = 24;

struct SavedRegion {
  int top, left, bottom, right;
  std::vector<Cell> cells;
};

struct ScreenState {
  std::unique_ptr<ScreenBackend> backend;
  bool open = false;
  bool suspended = false;
  int rows = kMinScreenRows;
  std::vector<Cell> cells = std::vector<Cell>(kMinScreenRows * kCols, Cell{' ', 0x07});
  Cell* target = nullptr;  // nullptr: the screen
  bool dirty = true;
  CursorState cursor;
  CursorState sent_cursor;
  bool cursor_sent = false;

  std::string title;
  int title_position = 0;
  Attribute title_attr = 0;
  int shadow_position = 3;
  uint8_t shadow_fg[16];
  uint8_t shadow_bg[16];
  uint8_t shadow_char = 255;  // 255 keeps the character under the shadow
  bool shadows = true;

  std::vector<SavedRegion> saved;
  bool del_as_esc = false;
  KeyCode last_menu_key = 0;
};

ScreenState& state();
void reset_box_settings(ScreenState& s);

// The cells drawing goes to (the target or the screen); marks the screen changed when it is.
Cell* surface();
inline int rows() {
  return state().rows;
}

struct Rect {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
// Orders the corners and cuts the rectangle to the screen (empty when wholly outside).
Rect clip(int top, int left, int bottom, int right);

}  // namespace kelpo::screen_detail
