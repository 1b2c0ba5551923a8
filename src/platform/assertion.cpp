/*
 * Prints the failed condition to stderr and ends the process with status 1, running no exit
 * handlers or static destructors.
 */
#include "platform/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace kelpo {

void assertion_failed(const char* condition, const char* module, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, module, line);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace kelpo
