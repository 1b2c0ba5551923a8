#pragma once
// The ANSI renderer: plays text with the escape sequences of BBS art (cursor moves, clearing,
// colours, saving the cursor) onto the whole screen. It only draws; waiting for a key and
// putting the screen back are the caller's business. Its state (cursor, attribute, a sequence
// in progress) is program-wide and survives between calls, so a sequence may run on into the
// next block of a file.

#include <cstddef>

namespace kelpo {

// Clears the screen in 0x07 and plays the file from the top left, keeping the attribute the
// previous file ended with. Returns 0 (nothing drawn) when the file cannot be opened, else 1.
int render_ansi_file(const char* path);

// Plays `text` from where the renderer stopped; the cursor ends at the renderer's cursor.
// Returns the number of characters consumed.
int render_ansi_text(const char* text);

// Puts the renderer back in its start-up state (attribute 0x07, cursor top left, no sequence,
// nothing saved).
void reset_ansi_renderer();

// The plain text of a line with escape sequences, for lists that show such lines without
// colour. `output` (size bytes) is cleared and always terminated. A move to column 1
// ("ESC[row;1H") becomes a line feed, a cursor-forward ("ESC[nC") the blanks it skips; every
// other sequence is dropped.
void strip_ansi(const char* text, char* output, std::size_t size);

}  // namespace kelpo
