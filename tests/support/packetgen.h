#pragma once
// Generated mail packets for tests: runs the real kelpo-packetgen (KELPO_PACKETGEN_BINARY).
//
//   kelpo::test::TempDir dir;
//   ASSERT_TRUE(kelpo::test::packetgen({"--kind", "qwk", "--no-zip", "--out", dir.path()}));

#include <string>
#include <vector>

namespace kelpo::test {

// Runs the generator with `args` (paths in them absolute); on a non-zero status or a time-out the
// test fails with the generator's messages and false is returned.
bool packetgen(const std::vector<std::string>& args);

}  // namespace kelpo::test
