#pragma once
// The one way another program is started: find it, run it as a plain child or as a "swapped"
// one (on this system the same child with the spawner's result convention), optionally show
// its output in a framed window, and turn the outcome into the program's fixed messages.

#include <string>
#include <vector>

namespace kelpo {

// How a program is run; named at the call, e.g. {.swap = true, .title = "Unpacking"}.
struct RunOptions {
  bool swap = false;       // run "swapped": the spawner's result convention
  bool redirect = false;   // show the child's output in a window (not when swapping)
  const char* title = "";  // over that window
  bool quiet = false;      // a plain child's non-zero exit code goes unreported
};

// `program`: a command text whose first word names the program (resolved through PATH
// unless it holds a "/"); words after it go before the argument words. Empty: the command
// interpreter. `arguments`: split into words at blanks and commas, wildcards expanded.
// False exactly when the child or the spawner gave a non-zero result; true otherwise, also
// when the program was not found (that is reported and nothing runs). Every message waits
// for a key, so that the user sees it before the caller redraws.
bool run_program(const char* program, const char* arguments, const RunOptions& options = {});

// The words of an argument text: split at runs of blanks, tabs and commas.
std::vector<std::string> split_argument_words(const std::string& text);

// Each word holding "*" or "?" becomes the files it matches under the DOS mask rules (its
// own directory, else the current one), sorted by name; a word matching nothing, or naming
// an existing file itself, stays as it is. A matched name that begins with "-" is passed as
// "./name", so that a file name never reads as an option.
std::vector<std::string> expand_argument_words(const std::vector<std::string>& words);

// Shows a failure of this area in a message box and waits for a key (just draws the box
// when no display is open).
void show_failure(const std::string& text);

// The spawner's message for a non-zero result, by its high byte.
const char* spawner_message(int result);

}  // namespace kelpo
