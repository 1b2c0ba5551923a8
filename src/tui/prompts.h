#pragma once
// Short conversations with the user: the centred message box (";" breaks lines), the prompt
// that waits for one of a set of keys, the yes/no and letter-choice questions, the one-line
// input box, the status line on the last row and the busy indicator of long loops. Every
// prompt draws on the screen itself, whatever the draw target, and puts back what it covers,
// the target and the cursor state.

#include <functional>
#include <string>
#include <vector>

#include "tui/screen.h"

namespace kelpo {

// Warnings, questions and errors; neutral notices; information boxes.
constexpr Attribute kAlertAttr = 0x4F;
constexpr Attribute kNoticeAttr = 0x70;
constexpr Attribute kInfoAttr = 0x1F;

// A message box (";" breaks lines) in the warning colour that stays until a key is pressed.
void show_message(const char* text);

// The one place where a feature that is not built yet answers the user.
void not_available_yet();

// The lines of a message text: the pieces between runs of ";" (no empty lines).
std::vector<std::string> message_lines(const char* message);

// Draws the box and returns at once; no key is awaited, nothing is saved.
void message_box(const char* message, Attribute attr);

// The row every prompt of the program is placed on.
int prompt_row();  // screen_last_row() / 2 - 1

// Shows the message box and waits for a key found in `allowed` (a blank, empty or null text
// allows every key); returns the key, letters upper-cased.
KeyCode ask_key(int row, const char* message, const char* allowed, Attribute attr);

// 1 for Enter, Y or y; 0 for N or n; no other key (Esc included) answers.
int ask_yes_no(const char* message, Attribute attr);

// One of `letters` (upper case, at most 19 used) upper-cased, or Esc (27); with no letters
// (null or empty) the first key of any kind.
KeyCode ask_choice(const char* message, const char* letters, Attribute attr);

// The F1/F9 handler of the input box: gets the key.
using AskLineHelp = std::function<void(KeyCode key)>;

// Edits `buffer` (at least width + 1 bytes) in a one-field box; the picture defaults to "@!".
// Returns 27 (Esc), 13 (Enter or Tab) or 24 (Down); the buffer gets the field's text in
// every case.
KeyCode ask_line(int row, const char* label, char* buffer, int width, const char* picture = nullptr,
                 const AskLineHelp& help = nullptr);

// The text with markup on the last row, 80 cells wide, hot characters red (black on a
// monochrome display).
void status_line(const char* text, Attribute attr);

// The turning bar shown inside a "please wait" message.
struct BusyIndicator {
  int row = 0;
  int col = 0;
  Attribute attr = 0;
  int phase = 0;  // 0-3
};
// Placed for the message box showing `message`: just after its first "[" (between the
// brackets of "please wait [ ]"), else on the prompt row before the centred text.
BusyIndicator busy_create(const char* message, Attribute attr);
void busy_step(BusyIndicator& busy);

}  // namespace kelpo
