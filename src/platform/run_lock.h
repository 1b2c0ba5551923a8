#pragma once
// An advisory lock on one file, held by the process until it ends: how a running program
// tells a second copy of itself that it is there. The lock goes with the process, so a copy
// that was killed leaves no lock behind, only the file.

#include <string>

namespace kelpo {

enum class RunLock {
  kTaken,          // this process holds the lock now
  kHeldElsewhere,  // another running process holds it
  kFailed,         // the file cannot be made or opened
};

// Creates `path` when it is missing and locks it without waiting. On kTaken the lock stays
// until the process ends; programs started later do not inherit it.
RunLock take_run_lock(const std::string& path);

}  // namespace kelpo
