#include "writer/message_template.h"

#include <gtest/gtest.h>

#include "settings/config_record.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

// The recipient's, the area's and the host's sections come before the kind's and the common
// one; the settings fill only what the file leaves empty.
TEST(MessageTemplate, SectionsInTurnThenTheSettings) {
  test::TempDir dir;
  dir.write("format.ini",
            "[I-John Public]\nHELLO=Hi John\n"
            "[A-Cooking]\nHELLO=Hi cooks\nSignoff=Bon appetit\n"
            "[H-MYBBS]\nReply=Host reply\n"
            "[INTERNET]\nReply=Net reply\nReply_4_usenet=News reply\n"
            "[COMMON]\nHELLO=Hello\nSignoff=Bye\nReply=Common reply\nEditor=\n");
  load_formats(dir.file("format.ini"));
  ConfigRecord settings{};
  u4ncpy(settings.host_id, "MYBBS", sizeof settings.host_id);
  u4ncpy(settings.Signature, "kelpo.sig", sizeof settings.Signature);
  u4ncpy(settings.editor, "vi @f", sizeof settings.editor);
  settings.packet_type = kPacketInternet;

  ReplyTemplate t = message_template("John Public", "Cooking", settings);
  EXPECT_STREQ(t[kTemplateHello], "Hi John");
  EXPECT_STREQ(t[kTemplateSignoff], "Bon appetit");
  EXPECT_STREQ(t[kTemplateReply], "Host reply");
  EXPECT_STREQ(t[kTemplateReplyUsenet], "News reply");
  EXPECT_STREQ(t[kTemplateSignature], "kelpo.sig");
  EXPECT_STREQ(t[kTemplateEditor], "vi @f");

  // Another recipient and area; a Bluewave host takes no signature from the settings.
  settings.packet_type = kPacketBluewave;
  t = message_template("Ann", "Other", settings);
  EXPECT_STREQ(t[kTemplateHello], "Hello");
  EXPECT_STREQ(t[kTemplateSignoff], "Bye");
  EXPECT_STREQ(t[kTemplateReply], "Host reply");
  EXPECT_STREQ(t[kTemplateReplyUsenet], "");
  EXPECT_STREQ(t[kTemplateSignature], "");
  EXPECT_STREQ(t[kTemplateEditor], "vi @f");
  free_formats();
}

}  // namespace
}  // namespace kelpo
