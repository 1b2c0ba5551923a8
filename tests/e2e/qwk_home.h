#pragma once
// A program home with one QWK host MYBBS and its generated packet in the download directory,
// read through the real program.
//
//   kelpo::test::QwkHome q;
//   const Session run = q.read("<snap areas><Enter><snap list><Esc>");

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/scripted_session.h"

namespace kelpo::test {

class QwkHome {
 public:
  explicit QwkHome(const std::string& areas = "2", const std::string& messages = "40") {
    std::filesystem::create_directories(home.file("HOST"));
    const Session made = run_program_for_test(
        KELPO_PACKETGEN_BINARY,
        {"--kind", "qwk", "--name", "MYBBS", "--areas", areas, "--messages", messages, "--personal",
         "2", "--out", home.file("download"), "--host-file", home.file("HOST/MYBBS.QNF")},
        {}, home.path(), 60);
    EXPECT_EQ(made.status, 0) << made.err;
  }
  // /q opens the host list and the packet list at once; Enter takes the host, Enter opens
  // the packet, "n" declines the personal mail. `keys` start in the area list; the Esc keys
  // after them leave whatever is open and the program.
  Session read(const std::string& keys, const std::map<std::string, std::string>& env = {}) const {
    return home.run("<Enter><Enter>n" + keys + "<Esc><Esc><Esc><Esc><Esc><Esc>", {"/q"},
                    {.env = env});
  }

  KelpoHome home;
};

}  // namespace kelpo::test
