#pragma once
// The command line: the packet kind, another settings file, and the usage text.

#include <string>

namespace kelpo {

// Set when the command line holds any option at all; the main menu then takes its first
// choices once without waiting for a key.
extern bool auto_open;

struct CommandLine {
  int packet_type = 0;      // Bluewave unless an option chose another kind; the last one wins
  bool any_option = false;  // what `auto_open` is set from
  std::string ini_path;     // empty: the default settings file
  bool show_usage = false;  // a bad argument, /? or /h: print the usage text and end
};

// argv[0] is the program's own name and is skipped.
CommandLine parse_command_line(int argc, const char* const* argv);

// The usage text exactly as printed, every line followed by CR LF.
std::string usage_text();

}  // namespace kelpo
