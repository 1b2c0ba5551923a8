#pragma once
// Starting another program: never through a shell, with an argument vector, waiting for it to
// end. Its output either goes to the terminal it shares with us (the caller hands the screen
// over first) or through a pipe to a callback as it is written.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

struct ChildOutcome {
  bool started = false;   // false: the program could not be started at all
  int16_t dos_error = 0;  // why not: 2 no such file, 5 access denied, 8 no memory, ...
  int exit_code = 0;      // 0-255; a child ended by a signal reads as 128 + its number
};

// Receives the child's standard output and error, merged, in the pieces they arrive in.
using ChildOutput = std::function<void(std::string_view bytes)>;

// Runs the program file `path` with `argv` (argv[0] included) in the current directory and
// waits for it. With `output`, the child's standard input is /dev/null and it runs in a
// session of its own, so it cannot reach the terminal behind the screen; without, it
// inherits our standard streams. Interrupt and quit keys reach only the child meanwhile.
ChildOutcome run_child(const std::string& path, const std::vector<std::string>& argv,
                       const ChildOutput& output = nullptr);

// The words of a command text: the runs between any of the `separators` (no quoting, no
// other meaning of any character).
std::vector<std::string> split_words(std::string_view text, std::string_view separators);

// The program `name` would start: `name` itself when it holds a "/", else the first
// executable file of that name in a PATH directory; "" when there is none.
std::string find_program(const std::string& name);

// Gives a file the permissions of a program (rwxr-xr-x); false when that fails.
bool make_executable(const std::string& path);

}  // namespace kelpo
