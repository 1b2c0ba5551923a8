// Framed boxes, their titles and the shadow they cast.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cell_text.h"
#include "tui/screen.h"
#include "tui/screen_state.h"

namespace kelpo {

using namespace screen_detail;

namespace {

// top-left, top, top-right, right, bottom-right, bottom, bottom-left, left, fill
constexpr uint8_t kSingleFrame[9] = {218, 196, 191, 179, 217, 196, 192, 179, ' '};
// Longest title kept, in bytes; draw_edge cuts it further to the width of the box.
constexpr size_t kMaxTitle = 132;

// Draws one edge row: corners at the ends, the run between them broken by the title when it
// belongs to this edge.
void draw_edge(int row, const Rect& r, uint8_t first, uint8_t run, uint8_t last, Attribute attr,
               bool title_here) {
  Cell* cells = surface();
  const int inner = r.width() - 2;
  const ScreenState& s = state();
  // The test on inner guards the cut: in a box one column wide inner is -1, which substr would
  // take as a huge length and let the whole title through.
  std::string title = title_here && inner > 0 ? s.title.substr(0, inner) : std::string();
  const int len = static_cast<int>(title.size());
  // Position 1 or -1 centres the title, any other value starts it right after the left corner.
  // With inner 20 and a title of 5, start is 7 and the text covers columns left + 8 to left + 12.
  const int start = std::abs(s.title_position) == 1 ? (inner - len) / 2 : 0;
  for (int col = r.left; col <= r.right; ++col) {
    uint8_t ch = col == r.left ? first : col == r.right ? last : run;
    Attribute a = attr;
    const int i = col - r.left - 1 - start;
    if (col != r.left && col != r.right && i >= 0 && i < len) {
      ch = static_cast<uint8_t>(title[i]);
      a = s.title_attr;
    }
    cells[row * kCols + col] = Cell{cell_of_cp437(ch), a};
  }
}

void cast_shadow(const Rect& box) {
  const ScreenState& s = state();
  const int p = s.shadow_position;
  // Position 5 is the middle of the keypad and would shift the shadow by nothing, so like values
  // outside 1 to 9 it means no shadow.
  if (p < 1 || p > 9 || p == 5) return;
  // keypad layout: 7 8 9 above, 4 6 beside, 1 2 3 below
  const int dr = p <= 3 ? 1 : p >= 7 ? -1 : 0;
  const int dc = p % 3 == 0 ? 1 : p % 3 == 1 ? -1 : 0;
  Rect shade = clip(box.top + dr, box.left + dc, box.bottom + dr, box.right + dc);
  // the part that would fall beyond the screen's edge is left out
  Cell* cells = surface();
  for (int row = shade.top; row <= shade.bottom; ++row) {
    for (int col = shade.left; col <= shade.right; ++col) {
      // Skipping the box's own cells leaves an L-shaped strip one cell wide; for position 3 that
      // is the row below and the column to the right.
      if (row >= box.top && row <= box.bottom && col >= box.left && col <= box.right) continue;
      Cell& c = cells[row * kCols + col];
      // Background and foreground go through their own tables. With the start-up tables 0x1B
      // becomes 0x03; a second shadow over the same cell would make that 0x08, so a redraw must
      // not cast it again.
      c.attr = static_cast<Attribute>(((s.shadow_bg[c.attr >> 4] & 0x0F) << 4) |
                                      (s.shadow_fg[c.attr & 0x0F] & 0x0F));
      if (s.shadow_char != 255) c.ch = cell_of_cp437(s.shadow_char);
    }
  }
}

}  // namespace

namespace screen_detail {
// The two shadow tables have no initial values in ScreenState, so this must run before the first
// shadow is cast.
void reset_box_settings(ScreenState& s) {
  for (int i = 0; i < 16; ++i) {
    // Bright colours 8 to 15 drop to their dark forms 0 to 7, and the dark ones all become 8, over
    // a black background.
    s.shadow_fg[i] = static_cast<uint8_t>(i < 8 ? 8 : i - 8);
    s.shadow_bg[i] = 0;
  }
  s.shadow_position = 3;
  s.shadow_char = 255;
  s.shadows = true;
  s.title.clear();
  s.title_position = 0;
  s.title_attr = 0;
}
}  // namespace screen_detail

// Title and shadow come from the shared state and stay set afterwards, so the next box carries the
// same title until set_box_title changes it.
void draw_box(int top, int left, int bottom, int right, const char* frame, Attribute attr) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  uint8_t f[9];
  std::memcpy(f, kSingleFrame, sizeof f);
  if (frame) {
    // A short frame text replaces only the leading pieces and the rest stay single lines; ""
    // therefore gives the same frame as a null pointer.
    for (size_t i = 0; i < 9 && frame[i]; ++i) f[i] = static_cast<uint8_t>(frame[i]);
  }
  const ScreenState& s = state();
  // The sign of the position picks the edge, above zero the top and below zero the bottom; 0 hides
  // the title.
  const bool titled = !s.title.empty() && s.title_position != 0;
  const bool title_top = titled && s.title_position > 0;
  draw_edge(r.top, r, f[0], f[1], f[2], attr, title_top);
  Cell* cells = surface();
  for (int row = r.top + 1; row < r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      const uint8_t ch = col == r.left ? f[7] : col == r.right ? f[3] : f[8];
      cells[row * kCols + col] = Cell{cell_of_cp437(ch), attr};
    }
  }
  // A box of one row has only its top edge, so a title meant for the bottom is not drawn there.
  if (r.bottom > r.top) draw_edge(r.bottom, r, f[6], f[5], f[4], attr, titled && !title_top);
  if (s.shadows) cast_shadow(r);
}

void cast_box_shadow(int top, int left, int bottom, int right) {
  Rect r = clip(top, left, bottom, right);
  if (!r.empty() && state().shadows) cast_shadow(r);
}

void draw_box_centred(int top, int bottom, int width, const char* frame, Attribute attr) {
  // Half the width goes to each side of column 40: widths 40 and 41 both give columns 20 to 60.
  draw_box(top, 40 - width / 2, bottom, 40 + width / 2, frame, attr);
}

void set_box_title(const char* text, int position, Attribute attr) {
  ScreenState& s = state();
  // The length is bounded before copying, so the text needs no NUL within its first 132 bytes.
  s.title = text ? std::string(text, strnlen(text, kMaxTitle)) : std::string();
  s.title_position = position;
  s.title_attr = attr;
}

// A null table keeps the one in force; a table that is given must have 16 entries.
void set_shadow(int position, const uint8_t* fg_table, const uint8_t* bg_table, uint8_t ch) {
  ScreenState& s = state();
  s.shadow_position = position;
  if (fg_table) std::copy(fg_table, fg_table + 16, s.shadow_fg);
  if (bg_table) std::copy(bg_table, bg_table + 16, s.shadow_bg);
  s.shadow_char = ch;
}

void shadows_enabled(int on) {
  state().shadows = on != 0;
}

// Returns the new depth, or 0 when nothing was saved; after a 0 the caller must not restore, or it
// would take off someone else's entry.
int save_region(int top, int left, int bottom, int right) {
  ScreenState& s = state();
  if (s.saved.size() >= static_cast<size_t>(kSaveStackDepth)) return 0;
  Rect r = clip(top, left, bottom, right);
  SavedRegion entry{r.top, r.left, r.bottom, r.right, {}};
  try {
    // A region wholly off the screen still gets an entry without cells, so that saves and restores
    // stay paired.
    if (!r.empty()) {
      entry.cells.resize(static_cast<size_t>(r.width()) * r.height());
      read_region(r.top, r.left, r.bottom, r.right, entry.cells.data());
    }
    s.saved.push_back(std::move(entry));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return static_cast<int>(s.saved.size());
}

int restore_region() {
  ScreenState& s = state();
  if (s.saved.empty()) return 0;
  const SavedRegion& e = s.saved.back();
  // Written before the pop, because e refers to the entry on the stack. Overlapping windows must
  // close in reverse order of opening.
  if (!e.cells.empty()) write_region(e.top, e.left, e.bottom, e.right, e.cells.data());
  s.saved.pop_back();
  return 1;
}

int save_depth() {
  return static_cast<int>(state().saved.size());
}

}  // namespace kelpo
