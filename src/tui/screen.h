#pragma once
// The cell screen every window draws on: geometry, colours, rectangles, boxes with titles and
// shadows, the save stack, the off-screen target, the cursor, the beep and the two key readers.
// Coordinates are 0-based (row, column); rectangles are top, left, bottom, right, inclusive.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/cell.h"

namespace kelpo {

// Built-in interface colours; start-up replaces them by their monochrome forms.
struct UiColors {
  Attribute menu_separator = 0x70;
  Attribute menu_item = 0x70;
  Attribute menu_bar = 0x20;
  Attribute list_text = 0x1B;
  Attribute list_text_reply = 0x3F;
  Attribute list_bar = 0x70;
  Attribute list_third = 0x0C;
  Attribute flag_fg_first = 0x07;
  Attribute flag_fg_second = 0x0C;
  Attribute flag_fg_third = 0x0E;
  Attribute header_label = 0x74;
};
extern UiColors ui_colors;
void use_mono_colors();  // replaces ui_colors by the monochrome column

// foreground of `a` with the background of `b`
inline Attribute fg_with_bg(Attribute a, Attribute b) {
  return static_cast<Attribute>((b & 0xF0) | (a & 0x0F));
}

int screen_last_row();
int screen_last_col();
int screen_is_mono();

void put_text(int row, int col, const char* text, Attribute attr);
void put_char(int row, int col, uint8_t ch, Attribute attr);
void put_repeated(int row, int col, const char* text, int count, int attr);  // attr < 0: 0x07
void put_field(int row, int col, const char* text, Attribute attr, int width);
// Unicode cells, for texts shown in the characters they were written in (mail): the code page
// 437 calls above map their bytes, these take characters as they are (platform/cell_text.h
// says how UTF-8 becomes one-column cells; invalid bytes show through code page 437).
void put_glyph(int row, int col, char32_t ch, Attribute attr);  // one one-column character
// Writes at most `width` columns of the row (never past its end); returns the columns written.
int write_utf8(int row, int col, std::string_view utf8, Attribute attr, int width);
// The same, with blanks in the attribute up to the width (like put_field).
void write_utf8_field(int row, int col, std::string_view utf8, Attribute attr, int width);
void fill_screen(Attribute attr, const char* text);
void fill_region(int top, int left, int bottom, int right, Attribute attr, uint8_t ch);
void scroll_region(int top, int left, int bottom, int right, int lines, Attribute attr, uint8_t ch);

enum RecolourMode {
  kRecolourSet,
  kRecolourSwap,
  kRecolourAnd,
  kRecolourOr,
  kRecolourXor,
  kRecolourMap
};
// ch == 0 keeps characters; kRecolourMap uses fg_table/bg_table (16 entries each)
void recolour_region(int top, int left, int bottom, int right, RecolourMode mode, Attribute value,
                     uint8_t ch, const uint8_t* fg_table = nullptr,
                     const uint8_t* bg_table = nullptr);
void read_region(int top, int left, int bottom, int right, Cell* out);
void write_region(int top, int left, int bottom, int right, const Cell* cells);
Cell read_cell(int row, int col);

void draw_box(int top, int left, int bottom, int right, const char* frame, Attribute attr);
void draw_box_centred(int top, int bottom, int width, const char* frame, Attribute attr);
void set_box_title(const char* text, int position, Attribute attr);
void set_shadow(int position, const uint8_t* fg_table, const uint8_t* bg_table, uint8_t ch);
void shadows_enabled(int on);
// Casts the shadow a box of that rectangle would cast (when shadows are on), leaving the
// rectangle itself alone: for windows that draw their own frame or none.
void cast_box_shadow(int top, int left, int bottom, int right);

int save_region(int top, int left, int bottom, int right);
int restore_region();
int save_depth();

void set_cursor(int row, int col);
int show_cursor(int on);
void set_cursor_shape(int shape);
void get_cursor(int* row, int* col);

void set_draw_target(Cell* buffer);
Cell* draw_target();

void beep(int frequency, int ticks);
void chime();  // the program's short beep

// Key readers. The menu set returns 0x8000 + scan code for keys without a character.
KeyCode read_menu_key();
KeyCode read_key();
KeyCode poll_key(int ticks);
KeyCode menu_key_to_translated(KeyCode menu_key);

// Key codes of the translated set.
namespace key {
constexpr KeyCode kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9, kSpace = 32;
constexpr KeyCode kF1 = 28, kF2 = -1, kF3 = -2, kF4 = -3, kF5 = -4, kF6 = -5, kF7 = -6, kF8 = -7,
                  kF9 = -8, kF10 = -9;
constexpr KeyCode kShiftF1 = -10, kCtrlF1 = -20, kAltF1 = -30;  // F1..F10 run downwards
constexpr KeyCode kF11 = -40, kF12 = -41, kShiftF11 = -42, kShiftF12 = -43, kCtrlF11 = -44,
                  kCtrlF12 = -45, kAltF11 = -46, kAltF12 = -47;
constexpr KeyCode kHome = 1, kUp = 5, kPgUp = 18, kLeft = 19, kRight = 4, kEnd = 6, kDown = 24,
                  kPgDn = 3, kIns = 22, kDel = 7;
constexpr KeyCode kCtrlLeft = 26, kCtrlRight = 2, kCtrlEnd = 23, kCtrlPgDn = 30, kCtrlHome = 29,
                  kCtrlPgUp = 31;
constexpr KeyCode kAltBase = 256;  // 256 + scan code
constexpr KeyCode kAltW = 273, kAltP = 281, kAltA = 286, kAltS = 287, kAltF = 289, kAltG = 290,
                  kAltJ = 292;
}  // namespace key

// Menu-set codes.
namespace menu_key {
constexpr KeyCode kF1 = static_cast<KeyCode>(0x803B);
constexpr KeyCode kF10 = static_cast<KeyCode>(0x8044);
constexpr KeyCode kHome = static_cast<KeyCode>(0x8047), kUp = static_cast<KeyCode>(0x8048),
                  kPgUp = static_cast<KeyCode>(0x8049), kLeft = static_cast<KeyCode>(0x804B),
                  kRight = static_cast<KeyCode>(0x804D), kEnd = static_cast<KeyCode>(0x804F),
                  kDown = static_cast<KeyCode>(0x8050), kPgDn = static_cast<KeyCode>(0x8051),
                  kIns = static_cast<KeyCode>(0x8052), kDel = static_cast<KeyCode>(0x8053);
}  // namespace menu_key

// Start-up and shutdown of the display (the backend is chosen by the platform layer).
bool screen_open();     // false when the terminal is refused (message already printed)
void screen_close();    // blanks in 0x07, cursor at 0,0, terminal given back
void screen_suspend();  // hand the terminal to a child program
void screen_resume();   // take it back and repaint
void screen_flush();    // send the changed cells (done by every key wait)

}  // namespace kelpo

namespace kelpo {
// Del is read as Esc by read_key while this is on (the `Use_Del_As_Esc` setting).
void set_use_del_as_esc(bool on);
}  // namespace kelpo

namespace kelpo {
// Output reaches the display at every key wait and at screen_flush(); a long loop that shows
// progress without reading keys calls screen_flush() itself.

int screen_rows();           // rows of the grid (screen_last_row() + 1)
const Cell* screen_cells();  // the screen's own cells, rows x 80, whatever the draw target
int cursor_visible();        // 1 while the cursor is shown
int cursor_shape();

// A key that is already typed, in the translated set, or 0; never waits.
KeyCode take_pending_key();
// The last key any reader returned, in the menu set (F11 and F12 forms included).
KeyCode last_menu_key();

class ScreenBackend;
// Puts the screen module in its start-up state on `backend` (used by screen_open and by the
// scripted screen of the tests).
void screen_attach(std::unique_ptr<ScreenBackend> backend);
ScreenBackend* screen_backend();  // nullptr before the first screen_open
}  // namespace kelpo
