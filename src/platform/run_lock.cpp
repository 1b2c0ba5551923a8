#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace kelpo {

RunLock take_run_lock(const std::string& path) {
  // Close-on-exec: an editor or shell still running after Kelpo was killed must not keep
  // the lock, or every later start would take it for a second copy.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return RunLock::kFailed;
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return RunLock::kTaken;  // the descriptor stays open for the whole run
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return held ? RunLock::kHeldElsewhere : RunLock::kFailed;
}

}  // namespace kelpo
