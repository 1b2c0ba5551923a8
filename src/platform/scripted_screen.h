#pragma once
// The scripted screen: the grid lives in memory and keys come from a script, so that tests
// drive real screens and read what they show.
//
// Script syntax. Characters are typed as they are (UTF-8, mapped to code page 437); a blank is
// typed as a blank. Named keys are written in angle brackets:
//   <Enter> <Esc> <Tab> <Shift-Tab> <Bksp> <Space> <F1>..<F12> <Shift-F1> <Ctrl-F5> <Alt-F10>
//   <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <Ctrl-Left> <Ctrl-Right>
//   <Ctrl-Home> <Ctrl-End> <Ctrl-PgUp> <Ctrl-PgDn> <Ctrl-Up> <Alt-Up> ... <Alt-x> <Alt-3>
//   <Ctrl-x> <0x8011> (any key by its menu-set code)
// and <<> types "<", <#> types "#". Marks:
//   <snap NAME>  records a snapshot (text, attributes, cursor) under NAME just before the next
//                key is handed to the program, i.e. what the user sees when pressing it
//   <pending>    the next key is already typed: a timed wait or a look for a pending key gets it
// Line breaks are ignored and a line whose first character is "#" is a comment.
//
// Time: a wait without limit takes the next key at once. A timed wait (poll_key(n)) sees no
// key, unless the key is marked <pending> or the program has already waited 18 ticks (one
// second) for it since the last key. When the script has run out, a wait without limit, or
// timed waits adding up to one minute, end the script: the "script-end" snapshot is taken
// and the end handler runs.
//
// Programs select this backend with KELPO_SCRIPT=<file> (rows from KELPO_SCRIPT_ROWS, default
// 25; KELPO_SCRIPT_MONO=1 for a monochrome display). Snapshots go to KELPO_SCREEN_LOG=<file>,
// and closing the screen adds the snapshot "exit". There the end of the script prints
// "kelpo: key script ended while waiting for a key" on stderr and ends with status 3.
//
// Screen log format, one block per snapshot:
//   snapshot NAME
//   cursor ROW COL on|off SHAPE
//   text
//   ROWS lines of 80 characters in UTF-8, one a cell (NUL as a blank); code page 437 texts
//   appear as their glyphs
//   attributes
//   ROWS lines of 160 hex digits, two per cell
//   end

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_backend.h"

namespace kelpo {

// Thrown by the in-process end handler when the program waits for a key the script lacks.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("key script ended while waiting for a key") {}
};

// Thrown by start_scripted_screen for a script that cannot be read.
struct ScriptError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct ScreenSnapshot {
  std::string name;
  // The rows' characters as code page 437 bytes ("?" for a character it lacks), so that a
  // byte's index is its column.
  std::vector<std::string> cp437;
  std::vector<std::u32string> glyphs;         // the rows' characters, one a cell
  std::vector<std::vector<Attribute>> attrs;  // per row, per column
  CursorState cursor;

  int rows() const { return static_cast<int>(cp437.size()); }
  std::string row(int r) const;                    // 80 characters as UTF-8; "" outside
  std::string text_at(int r, int c, int n) const;  // n cells from column c as UTF-8
  Attribute attr(int r, int c) const;              // 0 outside
  bool contains(std::string_view utf8) const;      // anywhere in one row
  std::string text() const;                        // all rows, "\n" after each
};

struct ScriptItem {
  enum Kind { kKey, kSnap, kPending } kind;
  RawKey key = kNoKey;
  std::string name;
};
// Throws ScriptError with the position of the first bad token.
std::vector<ScriptItem> parse_key_script(std::string_view script);

// --- in-process use (unit tests) ---

// A scripted backend for in-process use: the end of the script throws ScriptEnded out of
// the key read. start_scripted_screen (tui/screen_script.h) attaches one to the screen.
std::unique_ptr<ScreenBackend> make_in_process_scripted_screen(const std::string& script, int rows,
                                                               bool mono);
// A snapshot of cells as the screen log records it.
ScreenSnapshot make_snapshot(const std::string& name, const Cell* cells, int rows,
                             const CursorState& cursor);
void append_script(const std::string& script);  // more keys for the running screen
// Replaces what the end of the script does; the handler throws or ends the process (if it
// returns, the process ends with status 3 as a program run from KELPO_SCRIPT does).
void set_script_end_handler(std::function<void()> handler);
bool script_exhausted();  // no keys are left

// Snapshots taken by <snap NAME> marks and the end of the script: the last of that name, or
// nullptr. The pointer stays valid until the next start_scripted_screen.
const ScreenSnapshot* find_snapshot(const std::string& name);
std::vector<ScreenSnapshot> snapshots();  // all, in the order taken

int screen_flushes();      // flushes of the scripted backend so far
long screen_cells_sent();  // cells that those flushes changed
int bell_count();
int suspend_count();

// --- the log ---
std::string format_snapshot(const ScreenSnapshot& snap);
std::vector<ScreenSnapshot> parse_screen_log(std::string_view log);

// The scripted backend from KELPO_SCRIPT and friends; nullptr (message printed) on errors.
std::unique_ptr<ScreenBackend> open_scripted_screen_from_environment(const char* script_path);

}  // namespace kelpo
