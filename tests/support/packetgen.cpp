#include "support/packetgen.h"

#include <gtest/gtest.h>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo::test {

bool packetgen(const std::vector<std::string>& args) {
  // The runner keeps the program's output next to it: a scratch directory of its own, so that
  // tests running at the same time do not share those files. Paths in `args` are absolute.
  TempDir scratch;
  Session s = run_program_for_test(KELPO_PACKETGEN_BINARY, args, {}, scratch.path(), 60);
  if (s.status == 0) return true;
  ADD_FAILURE() << "kelpo-packetgen ended with " << s.status << (s.timed_out ? " (timed out)" : "")
                << ": " << s.err << s.out;
  return false;
}

}  // namespace kelpo::test
