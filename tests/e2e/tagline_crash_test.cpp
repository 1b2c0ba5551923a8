// A line captured as a tagline from a message being read: the real program is ended at each
// of its writes in turn (KELPO_FAULT_AFTER_WRITES), and the tagline file is found either as it
// was or with the new line, never half-written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

constexpr int kFaultStatus = 86;

TEST(TaglineCrash, TaglineFileIsOldOrCompleteAfterAKillAtAnyWrite) {
  test::TempDir made;
  ASSERT_EQ(test::run_program_for_test(
                KELPO_PACKETGEN_BINARY,
                {"--kind", "qwk", "--name", "MYBBS", "--personal", "0", "--areas", "1",
                 "--messages", "3", "--out", made.path(), "--host-file", made.file("MYBBS.QNF")},
                {}, made.path(), 60)
                .status,
            0);
  std::string old_file;
  for (int i = 0; i < 900; ++i) old_file += "Saying number " + std::to_string(i) + "\r\n";

  // The host, the packet, the area, the first message; T, the first line, from column 0.
  const std::string keys =
      "<Enter><Enter><Enter><Enter>t<Enter><Enter><Esc><Esc><Esc><Esc><Esc><Esc><Esc><Esc>";
  int kills = 0;
  bool finished = false;
  for (int n = 1; n < 400 && !finished; ++n) {
    KelpoHome home;
    fs::create_directories(home.file("HOST"));
    fs::copy_file(made.file("MYBBS.QNF"), home.file("HOST/MYBBS.QNF"));
    fs::copy_file(made.file("MYBBS.QWK"), home.file("download/MYBBS.QWK"));
    home.write("kelpo.tag", old_file);
    Session s = home.run(keys, {"/q"}, {.env = {{"KELPO_FAULT_AFTER_WRITES", std::to_string(n)}}});
    const std::string now = home.read("kelpo.tag");
    if (s.status == kFaultStatus) {
      ++kills;
      EXPECT_TRUE(now == old_file ||
                  (now.size() > old_file.size() && now.compare(0, old_file.size(), old_file) == 0 &&
                   now.substr(now.size() - 2) == "\r\n"))
          << "killed at write " << n << ": " << now.size() << " bytes";
      continue;
    }
    EXPECT_EQ(s.status, 0) << s.err;
    ASSERT_GT(now.size(), old_file.size()) << "the line was not captured";
    EXPECT_EQ(now.compare(0, old_file.size(), old_file), 0);
    finished = true;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(kills, 0);
}

}  // namespace
}  // namespace kelpo
