#pragma once
// The fatal exits: abort_program, the out-of-memory hook and the file layer's retry hook.
// They skip the orderly shutdown, so the work directories stay for the next start to find.

#include <cstdint>

namespace kelpo {

// Offers the manual first when asked to, then gives the terminal back and ends with status 1.
[[noreturn]] void abort_program(bool offer_manual);

// The allocator's failure handler. Before the screen is up it writes "\n\rOut of Memory!" and
// ends with status 1; switched to its on-screen form it shows a message line, waits for a key
// and aborts.
void install_out_of_memory_hook();
void use_on_screen_out_of_memory_hook();

// Installed as the file layer's retry hook: too many open files (code 4) ends the program
// with "\nToo many files opened (%s)" and status 1; every other error returns 0.
int16_t too_many_files_hook(int operation, int16_t error_code, const char* path);
void install_file_layer_hook();

// Whether the cell screen is open; the fatal paths give the terminal back before they print.
void set_screen_up(bool up);
bool screen_up();

// Gives the terminal back when the screen is up; output to stdout reads cleanly afterwards.
void leave_screen();

}  // namespace kelpo
