#pragma once
// Start-up: the environment checks, the command line, the settings, the program's files and
// work directories and the lists that live for the whole run, in their fixed order.

#include <string>

#include "tui/screen.h"

namespace kelpo {

constexpr int kMinFreeMemoryKb = 545;
constexpr int kMinFileEntries = 35;

// Runs every start-up step. Returns when the main menu may run; every failing check ends the
// process itself (with its message).
void start_up(int argc, const char* const* argv);


// The lists that live for the whole run. Their owners register how to load and release them;
// start-up loads each at its place in the start-up order and shutdown releases them in the
// order of this enum. A list without hooks is skipped.
enum class RunList {
  kKeywords,
  kGroups,
  kHostFormats,
  kAddressBook,
  kMenus,  // both menu bars and their pull-downs; loading also draws the title and status bars
  kTaglines,
  kHelpFile,
};
constexpr int kRunListCount = 7;
struct RunListHooks {
  void (*load)() = nullptr;
  void (*release)() = nullptr;
};
void register_run_list(RunList which, RunListHooks hooks);
void load_run_list(RunList which);
void release_run_list(RunList which);

// Waiting for a key: the key wait blocks in poll(), so no time slice is ever spun away.
// ticks 0 waits for a key without limit; otherwise a timed poll (0 when no key came).
KeyCode wait_for_key(int ticks = 0);

}  // namespace kelpo
