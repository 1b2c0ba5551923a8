/*
 * Keeps the screen as an array of character and colour cells, draws into it, and hands it to a
 * backend when flushed. Drawing calls check or clip their coordinates, then write through one
 * accessor that picks either the caller's draw target or the screen's own cells, marking the
 * latter as changed. Flushing presents the screen's own cells, so drawing in a separate target
 * stays invisible until it is copied over. All functions share one state object, which attaching a
 * backend resets. Opening comes before flushing has an effect, and suspending holds back output
 * until the screen is resumed.
 */
#include "tui/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/cell_text.h"
#include "platform/scripted_screen.h"
#include "platform/terminal_screen.h"
#include "tui/screen_state.h"

namespace kelpo {

// Attaching a backend restores the default colours, so a call to use_mono_colors has to come after
// it.
UiColors ui_colors;

namespace screen_detail {

// Created on first use, so the box settings are in place whichever function asks for the state
// first.
ScreenState& state() {
  static ScreenState s = [] {
    ScreenState init;
    reset_box_settings(init);
    return init;
  }();
  return s;
}

// For writers: asking for the screen's cells marks them dirty. Callers check their bounds first,
// so a rejected call causes no redraw, and readers pick the cells themselves to leave the flag
// alone.
Cell* surface() {
  ScreenState& s = state();
  if (s.target) return s.target;
  s.dirty = true;
  return s.cells.data();
}

// Accepts corners in either order. A region wholly off the screen comes out inverted: on 25 rows,
// top 30 and bottom 40 become 30 and 24. Callers test for that with empty() before touching cells.
Rect clip(int top, int left, int bottom, int right) {
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  return Rect{std::max(top, 0), std::max(left, 0), std::min(bottom, rows() - 1),
              std::min(right, kCols - 1)};
}

}  // namespace screen_detail

using namespace screen_detail;

namespace {

// Writes `text` cell after cell from (row, col), going on in the next row, never past the
// last cell; `limit` caps the characters taken.
void write_run(int row, int col, const char* text, size_t limit, Attribute attr) {
  if (!text || row < 0 || col < 0 || row >= rows() || col >= kCols) return;
  Cell* cells = surface();
  // Cells are stored row after row, so running past the last column continues at the start of the
  // next row without extra work.
  size_t pos = static_cast<size_t>(row) * kCols + col;
  const size_t end = static_cast<size_t>(rows()) * kCols;
  for (size_t i = 0; i < limit && text[i] && pos < end; ++i)
    cells[pos++] = Cell{cell_of_cp437(static_cast<uint8_t>(text[i])), attr};
}

}  // namespace

void use_mono_colors() {
  ui_colors.menu_separator = 0x70;
  ui_colors.menu_item = 0x70;
  ui_colors.menu_bar = 0x0F;
  ui_colors.list_text = 0x70;
  ui_colors.list_text_reply = 0x70;
  ui_colors.list_bar = 0x0F;
  ui_colors.list_third = 0x0F;
  ui_colors.flag_fg_first = 0x00;
  ui_colors.flag_fg_second = 0x00;
  ui_colors.flag_fg_third = 0x00;
  ui_colors.header_label = 0x70;
}

int screen_last_row() {
  return rows() - 1;
}
int screen_last_col() {
  return kCols - 1;
}
int screen_rows() {
  return rows();
}
// Answers 0 while no backend is attached.
int screen_is_mono() {
  ScreenState& s = state();
  return s.backend && s.backend->mono() ? 1 : 0;
}
const Cell* screen_cells() {
  return state().cells.data();
}

void put_text(int row, int col, const char* text, Attribute attr) {
  // The converted -1 is the largest size_t, so the text's NUL or the end of the screen stops the
  // run.
  write_run(row, col, text, static_cast<size_t>(-1), attr);
}

void put_char(int row, int col, uint8_t ch, Attribute attr) {
  if (row < 0 || col < 0 || row >= rows() || col >= kCols) return;
  surface()[row * kCols + col] = Cell{cell_of_cp437(ch), attr};
}

// The count is of whole repetitions, not cells: "ab" three times fills six cells. A negative attr
// selects 0x07, and the run wraps into following rows.
void put_repeated(int row, int col, const char* text, int count, int attr) {
  if (!text || !*text || row < 0 || col < 0 || row >= rows() || col >= kCols) return;
  const Attribute a = attr < 0 ? 0x07 : static_cast<Attribute>(attr);
  const size_t len = std::strlen(text);
  const size_t end = static_cast<size_t>(rows()) * kCols;
  size_t pos = static_cast<size_t>(row) * kCols + col;
  Cell* cells = surface();
  for (int n = 0; n < count && pos < end; ++n)
    for (size_t i = 0; i < len && pos < end; ++i)
      cells[pos++] = Cell{cell_of_cp437(static_cast<uint8_t>(text[i])), a};
}

void put_field(int row, int col, const char* text, Attribute attr, int width) {
  if (width <= 0 || row < 0 || col < 0 || row >= rows() || col >= kCols) return;
  const size_t end = static_cast<size_t>(rows()) * kCols;
  size_t pos = static_cast<size_t>(row) * kCols + col;
  Cell* cells = surface();
  // Once the NUL is met this stays false, so the padding never reads beyond the end of the text. A
  // null text gives a blank field.
  bool in_text = text != nullptr;
  for (int i = 0; i < width && pos < end; ++i) {
    if (in_text && !text[i]) in_text = false;
    cells[pos++] = Cell{in_text ? cell_of_cp437(static_cast<uint8_t>(text[i])) : U' ', attr};
  }
}

// Takes a Unicode character as it is, without the code page 437 conversion that put_char makes.
void put_glyph(int row, int col, char32_t ch, Attribute attr) {
  if (row < 0 || col < 0 || row >= rows() || col >= kCols) return;
  surface()[row * kCols + col] = Cell{ch, attr};
}

// Returns the number of cells written. Unlike put_text it stops at the right edge instead of
// wrapping.
int write_utf8(int row, int col, std::string_view utf8, Attribute attr, int width) {
  if (width <= 0 || row < 0 || col < 0 || row >= rows() || col >= kCols) return 0;
  const int room = std::min(width, kCols - col);
  Cell* cells = surface() + row * kCols + col;
  int used = 0;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Char ch = next_utf8_char(utf8, pos);
    if (ch.columns > 0) {
      // Checked when the next spacing character arrives, not when the last cell fills, so
      // combining marks after the final letter can still join it.
      if (used == room) break;
      cells[used++] = Cell{ch.cell, attr};
    } else if (used > 0) {
      // a combining mark joins the letter before it, or is left out
      if (const char32_t joined = compose_mark(cells[used - 1].ch, ch.code))
        cells[used - 1].ch = joined;
    }
    pos += ch.length;
  }
  return used;
}

void write_utf8_field(int row, int col, std::string_view utf8, Attribute attr, int width) {
  const int used = write_utf8(row, col, utf8, attr, width);
  // With width 10 and 4 cells used, columns col + 4 to col + 9 are blanked. The fill clips
  // whatever lies beyond the edge.
  if (used < width) fill_region(row, col + used, row, col + width - 1, attr, ' ');
}

void fill_screen(Attribute attr, const char* text) {
  const char* pattern = text && *text ? text : " ";
  const size_t len = std::strlen(pattern);
  const size_t end = static_cast<size_t>(rows()) * kCols;
  Cell* cells = surface();
  // The pattern runs on across row ends, so a length that does not divide the row width shifts
  // from one row to the next.
  for (size_t pos = 0; pos < end; ++pos)
    cells[pos] = Cell{cell_of_cp437(static_cast<uint8_t>(pattern[pos % len])), attr};
}

void fill_region(int top, int left, int bottom, int right, Attribute attr, uint8_t ch) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  Cell* cells = surface();
  for (int row = r.top; row <= r.bottom; ++row)
    std::fill(cells + row * kCols + r.left, cells + row * kCols + r.right + 1,
              Cell{cell_of_cp437(ch), attr});
}

// Positive lines move the content up, negative ones down; the freed rows are filled. Zero, or a
// distance of at least the region's height, clears the whole region.
void scroll_region(int top, int left, int bottom, int right, int lines, Attribute attr,
                   uint8_t ch) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  const int height = r.height();
  if (lines == 0 || lines >= height || -lines >= height) {
    fill_region(r.top, r.left, r.bottom, r.right, attr, ch);
    return;
  }
  Cell* cells = surface();
  auto move_row = [&](int from, int to) {
    std::copy(cells + from * kCols + r.left, cells + from * kCols + r.right + 1,
              cells + to * kCols + r.left);
  };
  if (lines > 0) {
    for (int row = r.top; row + lines <= r.bottom; ++row) move_row(row + lines, row);
    fill_region(r.bottom - lines + 1, r.left, r.bottom, r.right, attr, ch);
  } else {
    const int n = -lines;
    // Moving down needs the opposite order. For the same rows and lines -2, row 8 goes to 10 first
    // and row 5 to 7 last, then 5 and 6 are filled.
    for (int row = r.bottom; row - n >= r.top; --row) move_row(row - n, row);
    fill_region(r.top, r.left, r.top + n - 1, r.right, attr, ch);
  }
}

// Changes colours in place and keeps the characters unless ch is nonzero. The map mode needs both
// tables, with 16 entries each, and does nothing if one is null.
void recolour_region(int top, int left, int bottom, int right, RecolourMode mode, Attribute value,
                     uint8_t ch, const uint8_t* fg_table, const uint8_t* bg_table) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty()) return;
  if (mode == kRecolourMap && (!fg_table || !bg_table)) return;
  Cell* cells = surface();
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int col = r.left; col <= r.right; ++col) {
      Cell& c = cells[row * kCols + col];
      const Attribute a = c.attr;
      switch (mode) {
        case kRecolourSet:
          c.attr = value;
          break;
        case kRecolourSwap:
          // Exchanges the two halves of the attribute: 0x4F becomes 0xF4, the cast dropping the
          // bits shifted above the byte.
          c.attr = static_cast<Attribute>((a << 4) | (a >> 4));
          break;
        case kRecolourAnd:
          c.attr = a & value;
          break;
        case kRecolourOr:
          c.attr = a | value;
          break;
        case kRecolourXor:
          c.attr = a ^ value;
          break;
        case kRecolourMap:
          // The halves are looked up separately: 0x4F takes its new high half from bg_table[4] and
          // its low half from fg_table[15].
          c.attr = static_cast<Attribute>(((bg_table[a >> 4] & 0x0F) << 4) |
                                          (fg_table[a & 0x0F] & 0x0F));
          break;
      }
      if (ch) c.ch = cell_of_cp437(ch);
    }
  }
}

// Packs the clipped rows without gaps, so out may receive fewer cells than the requested rectangle
// has. write_region clips alike, and the same coordinates put the cells back where they were while
// the screen size is unchanged.
void read_region(int top, int left, int bottom, int right, Cell* out) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty() || !out) return;
  ScreenState& s = state();
  // Chosen without surface(), since reading must not mark the screen as changed.
  const Cell* cells = s.target ? s.target : s.cells.data();
  for (int row = r.top; row <= r.bottom; ++row)
    out = std::copy(cells + row * kCols + r.left, cells + row * kCols + r.right + 1, out);
}

void write_region(int top, int left, int bottom, int right, const Cell* in) {
  Rect r = clip(top, left, bottom, right);
  if (r.empty() || !in) return;
  Cell* cells = surface();
  for (int row = r.top; row <= r.bottom; ++row) {
    std::copy(in, in + r.width(), cells + row * kCols + r.left);
    in += r.width();
  }
}

Cell read_cell(int row, int col) {
  if (row < 0 || col < 0 || row >= rows() || col >= kCols) return Cell{' ', 0x07};
  ScreenState& s = state();
  return (s.target ? s.target : s.cells.data())[row * kCols + col];
}

// Positions off the screen are moved to the nearest edge. The dirty flag is not needed here:
// screen_flush compares the cursor with the one last sent.
void set_cursor(int row, int col) {
  CursorState& c = state().cursor;
  c.row = std::clamp(row, 0, rows() - 1);
  c.col = std::clamp(col, 0, kCols - 1);
}

// Returns the previous visibility, so a caller can pass it back later to restore it.
int show_cursor(int on) {
  CursorState& c = state().cursor;
  const int before = c.visible ? 1 : 0;
  c.visible = on != 0;
  return before;
}

// Other values are ignored and the current shape stays.
void set_cursor_shape(int shape) {
  if (shape == 0 || shape == 1 || shape == 2 || shape == 4) state().cursor.shape = shape;
}

void get_cursor(int* row, int* col) {
  const CursorState& c = state().cursor;
  if (row) *row = c.row;
  if (col) *col = c.col;
}

int cursor_visible() {
  return state().cursor.visible ? 1 : 0;
}
int cursor_shape() {
  return state().cursor.shape;
}

// Null directs drawing back to the screen. The buffer stays the caller's; it must hold a full
// screen of cells, rows() * kCols, and outlive its use as target.
void set_draw_target(Cell* buffer) {
  state().target = buffer;
}
Cell* draw_target() {
  return state().target;
}

// A terminal bell has neither pitch nor length: it rings once and the program goes on.
void beep(int /*frequency*/, int /*ticks*/) {
  ScreenState& s = state();
  if (s.backend && !s.suspended) s.backend->bell();
}

void chime() {
  beep(220, 1);
}

void screen_flush() {
  ScreenState& s = state();
  if (!s.backend || !s.open || s.suspended) return;
  // Skips the backend when neither cells nor cursor changed. cursor_sent is false after an attach
  // or resume, when sent_cursor says nothing about the real display.
  if (!s.dirty && s.cursor_sent && s.cursor == s.sent_cursor) return;
  s.backend->present(s.cells.data(), s.cursor);
  s.dirty = false;
  s.sent_cursor = s.cursor;
  s.cursor_sent = true;
}

void screen_attach(std::unique_ptr<ScreenBackend> backend) {
  ScreenState& s = state();
  // The old backend is closed before the assignment destroys it.
  if (s.backend && s.open) s.backend->close();
  s.backend = std::move(backend);
  s.open = s.backend != nullptr;
  s.suspended = false;
  s.rows = s.backend ? s.backend->rows() : kMinScreenRows;
  // The row count has to be set first, as it gives the size of the cell array. Without a backend
  // the minimum height is used, so drawing still has cells to write to.
  s.cells.assign(static_cast<size_t>(s.rows) * kCols, Cell{' ', 0x07});
  s.target = nullptr;
  s.dirty = true;
  s.cursor = CursorState{};
  s.cursor_sent = false;
  s.saved.clear();
  s.del_as_esc = false;
  s.last_menu_key = 0;
  reset_box_settings(s);
  ui_colors = UiColors{};
}

ScreenBackend* screen_backend() {
  return state().backend.get();
}

// A repeated call succeeds without attaching again, which would wipe the screen and the saved
// regions. On failure the state is left as it was.
bool screen_open() {
  ScreenState& s = state();
  if (s.open) return true;
  // Tests drive the program through a key script instead of a terminal.
  const char* script = std::getenv("KELPO_SCRIPT");
  auto backend =
      script && *script ? open_scripted_screen_from_environment(script) : open_terminal_screen();
  if (!backend) return false;
  screen_attach(std::move(backend));
  return true;
}

void screen_close() {
  ScreenState& s = state();
  if (!s.open) return;
  // Resumed first because a flush does nothing while suspended, and the last picture would not be
  // shown.
  if (s.suspended) screen_resume();
  screen_flush();
  s.backend->close();
  s.open = false;
  s.target = nullptr;
  std::fill(s.cells.begin(), s.cells.end(), Cell{' ', 0x07});
  s.cursor.row = s.cursor.col = 0;
}

void screen_suspend() {
  ScreenState& s = state();
  if (!s.open || s.suspended) return;
  // Flushed before the flag is set, since afterwards drawing collects in the cells until the
  // resume.
  screen_flush();
  s.backend->suspend();
  s.suspended = true;
}

void screen_resume() {
  ScreenState& s = state();
  if (!s.open || !s.suspended) return;
  s.backend->resume();
  s.suspended = false;
  // Both marks force a full presentation, even if nothing was drawn in the meantime. The suspended
  // flag is cleared first, or the flush would return at once.
  s.dirty = true;
  s.cursor_sent = false;
  screen_flush();
}

}  // namespace kelpo
