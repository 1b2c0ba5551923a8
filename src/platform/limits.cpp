/*
 * Reads and raises the process's soft limit on open descriptors through getrlimit and setrlimit,
 * with 0 as the answer on failure.
 */
#include "platform/limits.h"

#include <sys/resource.h>

#include <climits>

namespace kelpo {

int system_file_count() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur > static_cast<rlim_t>(INT_MAX)) return INT_MAX;
  return static_cast<int>(rl.rlim_cur);
}

int raise_handle_limit(int wanted) {
  if (wanted < 21 || wanted > 255) return 0;
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return 0;
  if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < static_cast<rlim_t>(wanted)) {
    rlim_t target = static_cast<rlim_t>(wanted);
    if (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < target) target = rl.rlim_max;
    rl.rlim_cur = target;
    // The outcome shows in the read-back below: wanted 200 under a hard limit of 100 raises the
    // soft limit to 100 and still returns 0.
    setrlimit(RLIMIT_NOFILE, &rl);
  }
  return system_file_count() >= wanted ? 1 : 0;
}

}  // namespace kelpo
