// Options, File Request from the packet menu on a Bluewave host: the requests are edited as
// freq.txt with the editor and go back into the reply packet's request file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "external/archiver_defaults.h"
#include "external/archivers.h"
#include "packets/file_requests.h"
#include "platform/scripted_screen.h"
#include "reader/area_config_list.h"
#include "reader/inf_fixture.h"
#include "reader/packet_new_files.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/command_line.h"
#include "shell/main_menu.h"
#include "shell/menu_sets.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/menu_bar.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

class FileRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_config_ = config();
    saved_cwd_ = fs::current_path();
    derive_program_files(home_.path() + "/");
    for (const char* d : {"download", "upload", "folders", "HOST", "works/reply"})
      fs::create_directories(home_.file(d));
    config() = default_config_record();
    u4ncpy(config().down_load, home_.file("download").c_str(), 70);
    u4ncpy(config().up_load, home_.file("upload").c_str(), 70);
    u4ncpy(config().folder_dir, home_.file("folders").c_str(), 70);
    u4ncpy(config().editor, home_.file("editor").c_str(), sizeof config().editor);
    // The requests are packed into the reply packet at the end of the visit.
    ASSERT_TRUE(install_archiver_adapters(home_.path() + "/"));
    for (const auto& [key, value] : default_archiver_settings(home_.path() + "/")) {
      if (key == "ZIP") u4ncpy(config().ZIP, value.c_str(), sizeof config().ZIP);
      if (key == "UNZIP") u4ncpy(config().UNZIP, value.c_str(), sizeof config().UNZIP);
    }
    archivers_take_settings(config());
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    config() = saved_config_;
  }

  void host(int limit) {
    std::string inf =
        test::inf_file({{"1", "NETMAIL", "Fidonet netmail", 16 | 1}}, {1230, 80, "BBSID"});
    inf[300] = static_cast<char>(limit);
    home_.write("HOST/MYBBS.INF", inf);
  }
  // The editor: a script run on freq.txt.
  void editor(const std::string& body) {
    home_.write("editor", "#!/bin/sh\n" + body + "\n");
    fs::permissions(home_.file("editor"), fs::perms::owner_all);
  }
  // The requests of an earlier visit, in the reply packet kept in the upload directory.
  void retained_requests(const std::string& records) {
    home_.write("BBSID.req", records);
    const test::Session z = test::run_program_for_test(
        "/usr/bin/zip", {"-jq", home_.file("upload/BBSID.NEW"), home_.file("BBSID.req")}, {},
        home_.path(), 30);
    ASSERT_EQ(z.status, 0) << z.err;
    fs::remove(home_.file("BBSID.req"));
  }
  // Open Host, MYBBS (retaining a reply packet when there is one), Options, File Request, then
  // `keys`, and out of the visit and the program.
  void run(const std::string& keys) {
    load_formats();
    auto_open = false;
    set_menu_request(kMenuRequestNone);
    const std::string retain = fs::exists(home_.file("upload/BBSID.NEW")) ? "y" : "";
    start_scripted_screen("<Down><Enter><Enter>" + retain + "<Right><Right><Down><Enter>" + keys +
                          "<Esc><Esc><Esc><Esc>");
    build_menu_sets();
    install_menu_key_hook();
    run_main_menu();
    install_key_hook({});
    close_host_area_list();
    free_formats();
  }
  // The request file the visit packed into the reply packet; "" when it holds none.
  std::string request() const {
    fs::remove_all(home_.file("unpacked"));
    fs::create_directories(home_.file("unpacked"));
    if (!fs::exists(home_.file("upload/BBSID.NEW"))) return {};
    test::run_program_for_test("/usr/bin/unzip",
                               {"-q", home_.file("upload/BBSID.NEW"), "-d", home_.file("unpacked")},
                               {}, home_.path(), 30);
    return fs::exists(home_.file("unpacked/BBSID.req")) ? home_.read("unpacked/BBSID.req") : "";
  }
  bool exists(const std::string& name) const { return fs::exists(home_.file(name)); }

  test::TempDir home_;
  ConfigRecord saved_config_{};
  fs::path saved_cwd_;
};

TEST_F(FileRequestTest, TheRequestsAreEditedAsText) {
  host(3);
  retained_requests(encode_request_record("old.arj"));
  editor("cp \"$1\" '" + home_.file("seen.txt") + "'; printf '  new.zip \\r\\n\\r\\n' >> \"$1\"");
  run("<snap told><Enter>");
  EXPECT_TRUE(script_exhausted());
  EXPECT_TRUE(find_snapshot("told")->contains("Please enter one file name per line, max freq for"));
  EXPECT_TRUE(find_snapshot("told")->contains("is 3"));
  EXPECT_EQ(home_.read("seen.txt"), "old.arj\r\n");
  EXPECT_EQ(request(), encode_request_record("old.arj") + encode_request_record("new.zip"));
  EXPECT_FALSE(exists("works/reply/freq.txt"));
}

TEST_F(FileRequestTest, AnEmptiedListRemovesTheRequestFile) {
  host(3);
  retained_requests(encode_request_record("old.arj"));
  editor(": > \"$1\"");
  run("<Enter>");
  EXPECT_EQ(request(), "");
  EXPECT_FALSE(exists("works/reply/BBSID.req"));
  EXPECT_FALSE(exists("works/reply/freq.txt"));
}

// Requests made before any reply are packed at the end of the visit.
TEST_F(FileRequestTest, RequestsAloneReachTheReplyPacket) {
  host(3);
  editor("printf 'first.zip\\r\\n' >> \"$1\"");
  run("<Enter>");
  EXPECT_EQ(request(), encode_request_record("first.zip"));
}

TEST_F(FileRequestTest, AHostWithoutRequestsSaysSo) {
  host(0);
  editor("echo ran > '" + home_.file("ran") + "'");
  run("<snap limit><Enter>");
  EXPECT_TRUE(find_snapshot("limit")->contains("The Freq limit in"));
  EXPECT_TRUE(find_snapshot("limit")->contains("has been set to 0,"));
  EXPECT_FALSE(exists("ran"));
}

TEST(FileRequestPath, ThePacketIdNamesOnlyAFileInTheReplyDirectory) {
  test::TempDir home;
  derive_program_files(home.path() + "/");
  const std::string dir = program_files().reply_work_dir + "/";
  EXPECT_EQ(request_file_path("BBSID", "host"), dir + "BBSID.req");
  EXPECT_EQ(request_file_path("", "host"), dir + "host.req");
  EXPECT_EQ(request_file_path("../../x", "host").find(".."), std::string::npos);
  EXPECT_EQ(request_file_path("../../x", "host").rfind('/'), dir.size() - 1);
}

}  // namespace
}  // namespace kelpo
