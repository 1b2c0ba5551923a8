#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "packets/reply_index_layout.h"
#include "packets/rfc_writer.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

// A reply's text file is named by its index record: only a plain name of the reply directory
// is read into the message, never a file elsewhere.
TEST(ReplyTextNames, OnlyPlainNamesOfTheDirectoryAreRead) {
  test::TempDir dir;
  dir.write("secret", "outside text\r\n");
  std::filesystem::create_directories(dir.file("reply"));
  dir.write("reply/KP000001", "the reply\r\n");
  const std::string reply_dir = dir.file("reply");
  const RfcIdentity identity{
      .address = "me@example.org", .name = "Me", .kind = kPacketQwk, .attaching = {}};
  struct Case {
    const char* name;
    bool read;
  };
  for (const Case& c : {Case{"KP000001", true}, Case{"../secret", false},
                        Case{"/etc/passwd", false}, Case{"..\\secret", false}}) {
    StoredReply reply;
    u4ncpy(reply.to, "All", sizeof reply.to);
    u4ncpy(reply.text_file, c.name, sizeof reply.text_file);
    for (const bool folder_form : {false, true}) {
      const std::string text =
          prefixed_message_text(reply_dir, reply, identity, nullptr, folder_form);
      EXPECT_EQ(text.find("the reply") != std::string::npos, c.read) << c.name;
      EXPECT_EQ(text.find("outside text"), std::string::npos) << c.name;
      EXPECT_EQ(text.find("root:"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace kelpo
