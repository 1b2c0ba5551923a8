// Personal mail saved into the host's Mail-Received folder as a packet of each kind is opened
// (as the host visit opens it), and read back from the folder as a self-contained article.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "folders/folder_entry.h"
#include "folders/received_folder.h"
#include "folders/visit_folders.h"
#include "packetdir/open_packet.h"
#include "packets/message_base.h"
#include "packets/open_packet_fixture.h"
#include "settings/identity.h"
#include "storage/record_layout.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

using test::PacketHome;

// Builds one mailbox message, beginning with the "From " separator line. The body must end in a
// line feed, or the separator of a message appended after it would not start a line. The subject
// also makes up the Message-ID, so "third" gives <third@x>.
std::string mail(const std::string& to, const std::string& subject, const std::string& body) {
  return "From a@x Mon Jan  1 00:00:00 1996\nFrom: Ann <a@x>\nTo: " + to + "\nSubject: " + subject +
         "\nMessage-ID: <" + subject + "@x>\n\n" + body;
}

// Holds copies of what was read, so a test can look at them after the folder is closed. entries[n]
// and kinds[n] belong to the same record.
struct Saved {
  uint32_t count = 0;
  std::vector<std::string> entries;
  std::vector<int> kinds;
};

// Opens download/`packet` with the folders of a visit open and `use_bookmark` on, then
// reads the host's folder back after the visit closed it.
Saved open_and_read_back(PacketHome& h, const char* packet, int expected_personal) {
  // The order matters: name and bookmark setting are in place before the packet is opened, the
  // visit folders are open before it as well, and they are closed before the folder file is opened
  // again for reading.
  Saved out;
  ConfigRecord& c = config();
  c.use_bookmark = 1;
  // Mail counts as personal by this name; the packets built below address their personal messages
  // to the same "Demo User".
  u4ncpy(c.name, "Demo User", sizeof c.name);
  const std::string folders = h.home().file("folders");
  std::filesystem::create_directories(folders);
  start_scripted_screen("");
  open_visit_folders({folders + "/DEMO", folders + "/DEMO", folders + "/_kelpo_"});
  {
    MessageBase base;
    // No call in this function saves a message: opening the packet does it, while the visit
    // folders are open.
    EXPECT_EQ(open_message_base(base, h.download().c_str(), h.work("PKT").c_str(), packet, false),
              1);
    EXPECT_EQ(base.personal_count(), expected_personal);
    close_message_base(base);
  }
  close_visit_folders();
  RecordFile folder(FolderLayout::kReceived);
  if (rf_open(folder, folders + "/DEMO", entry_check_for(FolderLayout::kReceived)) != 1) {
    // ASSERT macros return without a value and cannot be used in a function that returns one, so
    // the failure is recorded by hand and the empty result handed back.
    ADD_FAILURE() << "no folder";
    return out;
  }
  EXPECT_EQ(folder.unsound_records(), 0u);
  out.count = folder.record_count();
  for (uint32_t n = 0; n < out.count; ++n) {
    EXPECT_EQ(rf_read(folder, n), kReceivedRecordSize);
    // The 16-bit number at byte 164 counts the saved messages from 1, in the order of the records.
    EXPECT_EQ(get_le16(folder.record() + 164), n + 1);
    out.kinds.push_back(get_le16(folder.record() + kReceivedKindAt));
    // load_entry() takes the record that rf_read() has just made current, so the two calls belong
    // together in this order.
    out.entries.push_back(load_entry(folder, 32767, 31742).text);
  }
  return out;
}

TEST(FolderKinds, PersonalMailOfEveryKindIsSavedOnOpeningAndReadsBack) {
  for (const int kind : {kPacketBluewave, kPacketQwk}) {
    SCOPED_TRACE(kind_long_name(kind));
    PacketHome h(kind);
    const bool bw = kind == kPacketBluewave;
    // Two areas with --personal 1 come to the two personal messages expected below.
    ASSERT_TRUE(h.generate({"--kind", bw ? "bluewave" : "qwk", "--name", "DEMO", "--areas", "2",
                            "--messages", "4", "--personal", "1", "--user", "Demo User"}));
    const Saved s = open_and_read_back(h, bw ? "DEMO.MO1" : "DEMO.QWK", 2);
    // Stops here if the count is wrong, since the checks after it would otherwise pass on an empty
    // list.
    ASSERT_EQ(s.count, 2u);
    for (const std::string& e : s.entries) {
      // "#! rnews N": N counts the article after the line.
      const std::size_t line = e.find('\n') + 1;
      EXPECT_EQ(e.substr(0, line), "#! rnews " + std::to_string(e.size() - line) + "\n");
      // The line feed in front makes sure that the text found starts a header line.
      EXPECT_NE(e.find(std::string("\nX-Format:") + kind_long_name(kind) + "\n"), std::string::npos)
          << e;
      EXPECT_NE(e.find("\nX-Board:DEMO\nFrom:"), std::string::npos) << e;
      EXPECT_NE(e.find("\nTo:Demo User\n"), std::string::npos) << e;
      // Line-feed lines only, no trailing blanks before the end.
      EXPECT_EQ(e.find('\r'), std::string::npos);
      // Looks for what the packet's own text form would leave behind: in Blue Wave a blank at the
      // start of the body, in QWK the byte E3 that ends its lines.
      EXPECT_EQ(e.find(bw ? "\x0a\x0a " : "\xe3"), std::string::npos);
      EXPECT_NE(e.back(), ' ');
    }
    EXPECT_EQ(s.kinds, (std::vector<int>{kind, kind}));
  }

  {
    SCOPED_TRACE("Internet");
    PacketHome h(kPacketInternet);
    // The message to Other stands between the two personal ones, so the second saved entry must be
    // the third message of the mailbox.
    const std::string box = mail("Demo User <demo@x>", "first", "to me\n") +
                            mail("Other <o@x>", "second", "not to me\n") +
                            mail("Demo User <demo@x>", "third", "again to me\n");
    test::write_file(h.download() + "/DEMO.MBX", box);
    const Saved s = open_and_read_back(h, "DEMO.MBX", 2);
    ASSERT_EQ(s.count, 2u);
    // The message exactly as the mailbox holds it, its separator line included.
    EXPECT_NE(s.entries[0].find("X-Format:Internet\nX-Title:Email\nX-Board:DEMO\nFrom a@x "),
              std::string::npos)
        << s.entries[0];
    EXPECT_NE(s.entries[0].find("Subject: first\n"), std::string::npos);
    // The blank line before the text shows that the body follows its header directly, without any
    // change to the line ends.
    EXPECT_NE(s.entries[1].find("\n\nagain to me\n"), std::string::npos) << s.entries[1];
    EXPECT_EQ(s.kinds, (std::vector<int>{kPacketInternet, kPacketInternet}));
  }

  {
    SCOPED_TRACE("SOUP");
    PacketHome h(kPacketSoup);
    test::TempDir u;
    // Each line gives the name of a .MSG file, the area and a letter for the form of that file:
    // the "u" area holds news behind "#! rnews" lines, the "m" area a mailbox.
    u.write("AREAS", "0000001\tcomp.mail.misc\tu\n0000002\tEmail\tm\n");
    u.write("0000001.MSG", "#! rnews 44\nFrom: b@x\nNewsgroups: comp.mail.misc\n\nnews\n");
    u.write("0000002.MSG", mail("Demo User <demo@x>", "soup mail", "for me\n") +
                               mail("Other <o@x>", "not mine", "no\n"));
    ASSERT_TRUE(h.zip("DEMO.SOP", u.path(), {"AREAS", "0000001.MSG", "0000002.MSG"}));
    // One is expected out of three messages: the news article and the mail to Other are not
    // personal and stay out of the folder.
    const Saved s = open_and_read_back(h, "DEMO.SOP", 1);
    ASSERT_EQ(s.count, 1u);
    EXPECT_NE(s.entries[0].find("X-Format:SOUP\nX-Title:Email\nX-Board:DEMO\n"), std::string::npos)
        << s.entries[0];
    EXPECT_NE(s.entries[0].find("\n\nfor me\n"), std::string::npos) << s.entries[0];
  }
}

}  // namespace
}  // namespace kelpo
