// Reply packing through the real program: an existing reply packet retained on entering the
// host and packed again at its end, and the program killed at several points of packing,
// after which the next start finds every reply in the reply packet.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "packetdir/reply_index.h"
#include "packets/reply_index_layout.h"
#include "settings/identity.h"
#include "support/record_bytes.h"
#include "support/scripted_session.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::KelpoHome;
using test::Session;

// A reply index with one record per text file, as the composer leaves it.
std::string reply_index(int kind, const std::vector<std::string>& texts) {
  const ReplyIndexHeader header = new_reply_index_header(kind, InfHeader{});
  std::array<uint8_t, kReplyIndexHeaderSize> h{};
  reply_index_header_to_bytes(header, h);
  std::string bytes(h.begin(), h.end());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    StoredReply r;
    u4ncpy(r.from, "John Doe", sizeof r.from);
    u4ncpy(r.to, "All", sizeof r.to);
    const std::string subject = "Reply " + std::to_string(i + 1);
    u4ncpy(r.subject, subject.c_str(), sizeof r.subject);
    u4ncpy(r.text_file, texts[i].c_str(), sizeof r.text_file);
    u4ncpy(r.area_tag, "1", sizeof r.area_tag);
    std::vector<uint8_t> record(kStoredReplySize);
    stored_reply_to_bytes(r, record);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

void set_zip_command(const KelpoHome& home, const std::string& command);

// The archiver the settings name: the home's zip adapter, except that once, at the point the
// file "kill-point" names, it kills the program that ran it.
void install_killer(const KelpoHome& home, const std::string& point) {
  home.write("kill-point", point);
  const std::string zip = home.file("kelpo-zip");
  home.write("killer-zip",
             "#!/bin/sh\n"
             "point=$(cat '" +
                 home.file("kill-point") +
                 "' 2>/dev/null)\n"
                 "rm -f '" +
                 home.file("kill-point") +
                 "'\n"
                 "die() { kill -KILL $PPID; while kill -0 $PPID 2>/dev/null; do sleep 0.05; done; "
                 "exit 0; }\n"
                 "case $point in\n"
                 "  before) die ;;\n"
                 "  middle) '" +
                 zip +
                 "' \"$1\" \"$2\"; die ;;\n"
                 "  after) '" +
                 zip +
                 "' \"$@\"; die ;;\n"
                 "esac\n"
                 "exec '" +
                 zip + "' \"$@\"\n");
  fs::permissions(home.file("killer-zip"), fs::perms::owner_all);
  set_zip_command(home, home.file("killer-zip"));
}

std::set<std::string> unzip_names(const KelpoHome& home, const std::string& archive) {
  fs::remove_all(home.file("unpacked"));
  fs::create_directories(home.file("unpacked"));
  const Session s = test::run_program_for_test(
      "/usr/bin/unzip", {"-q", archive, "-d", home.file("unpacked")}, {}, home.path(), 30);
  EXPECT_EQ(s.status, 0) << s.err;
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(home.file("unpacked")))
    names.insert(e.path().filename().string());
  return names;
}

// A Bluewave host MYBBS with its information file, whose last visit left a reply packet of two
// replies in the upload directory.
void make_bluewave_host(const KelpoHome& home) {
  fs::create_directories(home.file("HOST"));
  ASSERT_EQ(test::run_program_for_test(
                KELPO_PACKETGEN_BINARY,
                {"--kind", "bluewave", "--name", "MYBBS", "--personal", "0", "--out",
                 home.file("download"), "--host-file", home.file("HOST/MYBBS.INF")},
                {}, home.path(), 60)
                .status,
            0);
  fs::create_directories(home.file("old"));
  home.write("old/MYBBS.upl", reply_index(kPacketBluewave, {"KP000001", "KP000002"}));
  home.write("old/KP000001", "First reply\r\n");
  home.write("old/KP000002", "Second reply\r\n");
  ASSERT_EQ(test::run_program_for_test(
                "/usr/bin/zip",
                {"-jq", home.file("upload/MYBBS.NEW"), "MYBBS.upl", "KP000001", "KP000002"}, {},
                home.file("old"), 30)
                .status,
            0);
}

void set_zip_command(const KelpoHome& home, const std::string& command) {
  std::string ini = home.read("kelpo.ini");
  const std::size_t at = ini.find("\nZIP=");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = ini.find('\n', at + 1);
  ini.replace(at + 1, end - at - 1, "ZIP=\"" + command + "\"");
  home.write("kelpo.ini", ini);
}

// Open Host, MYBBS, retain; Options, Offline Configuration: select an area and save it (which
// opens the replies); leave the host.
const std::string kRetainAndChangeAreas =
    "<Down><Enter><Enter><snap retain>y<Right><Right><Enter><Down><Down><Space><Esc>y<Esc><Esc>";

// A Bluewave host whose last visit left a reply packet of two replies. The visit retains it,
// saves an offline configuration (which opens the replies) and leaves: the packing is killed.
// The next start finishes it: the packet holds the two replies and the new file.
TEST(ReplyPackingEndToEnd, KilledWhilePackingTheNextStartFinishesIt) {
  for (const char* point : {"before", "middle", "after"}) {
    SCOPED_TRACE(point);
    KelpoHome home;
    make_bluewave_host(home);
    install_killer(home, point);

    const Session killed = home.run(kRetainAndChangeAreas + "<Esc><Esc>");
    EXPECT_EQ(killed.status, -1) << killed.err << killed.snap_names();
    EXPECT_TRUE(killed.snap("retain").contains("Existing Reply Packet found. Retain"));
    EXPECT_TRUE(home.exists("works/reply/info"));

    // Nobody holds the lock of the killed run: no question, the replay runs at once.
    const Session next = home.run("<snap again><Esc><Esc>");
    EXPECT_EQ(next.status, 0) << next.err << next.snap_names();
    EXPECT_FALSE(next.snap("again").contains("another copy of Kelpo"));
    EXPECT_FALSE(home.exists("upload/MYBBS.NEW.tmp"));
    EXPECT_EQ(unzip_names(home, home.file("upload/MYBBS.NEW")),
              (std::set<std::string>{"MYBBS.upl", "KP000001", "KP000002", "MYBBS.pdq"}));
    EXPECT_EQ(home.read("unpacked/KP000002"), "Second reply\r\n");
    EXPECT_EQ(fs::file_size(home.file("unpacked/MYBBS.upl")), 256u + 2 * 320u);
    EXPECT_FALSE(home.exists("works/reply"));
  }
}

// An archiver that fails: leaving the host and the program keeps the replies with their note,
// and the next visit of the host takes them over and packs them with the archiver now set.
TEST(ReplyPackingEndToEnd, FailedPackingKeepsTheRepliesForTheNextVisit) {
  KelpoHome home;
  make_bluewave_host(home);
  const std::string old_packet = home.read("upload/MYBBS.NEW");
  const std::string working = home.file("kelpo-zip");
  set_zip_command(home, "/bin/false");
  const Session failed = home.run(kRetainAndChangeAreas + "<Enter><snap failed><Enter><Esc><Esc>");
  EXPECT_EQ(failed.status, 0) << failed.err << failed.snap_names();
  EXPECT_TRUE(failed.snap("failed").contains("could not be packed into"))
      << failed.snap("failed").text();
  EXPECT_EQ(home.read("upload/MYBBS.NEW"), old_packet);
  for (const char* f : {"MYBBS.upl", "KP000001", "KP000002", "MYBBS.pdq", "info"})
    EXPECT_TRUE(home.exists("works/reply/" + std::string(f))) << f;

  // The start cannot pack them either (the note names the failing command); the visit can.
  set_zip_command(home, working);
  const Session next =
      home.run("<snap replay><Enter><Down><Enter><Enter><snap visit><Esc><Esc><Esc><Esc>");
  EXPECT_EQ(next.status, 0) << next.err << next.snap_names();
  EXPECT_FALSE(next.snap("visit").contains("Retain")) << next.snap("visit").text();
  EXPECT_EQ(unzip_names(home, home.file("upload/MYBBS.NEW")),
            (std::set<std::string>{"MYBBS.upl", "KP000001", "KP000002", "MYBBS.pdq"}));
  EXPECT_FALSE(home.exists("works/reply"));
}

// QWK: a run killed while replies were open leaves the index, the texts and the note. The
// start-up replay turns them into the reply file and packs it; killed again at each point, the
// start after that finishes, and the packet holds the reply file alone with both replies.
TEST(ReplyPackingEndToEnd, QwkReplayKilledAtEachPointLosesNoReply) {
  for (const char* point : {"before", "middle", "after"}) {
    SCOPED_TRACE(point);
    KelpoHome home;
    home.write("works/reply/MYBBS.upl", reply_index(kPacketQwk, {"KP000001", "KP000002"}));
    home.write("works/reply/KP000001", "First reply\r\n");
    home.write("works/reply/KP000002", "Second reply\r\n");
    home.write("works/reply/info",
               home.file("killer-zip") + "\r\n" + home.file("upload/MYBBS.REP") + "\r\n");
    install_killer(home, point);

    const Session killed = home.run("<Esc><Esc>");
    EXPECT_EQ(killed.status, -1) << killed.err << killed.snap_names();
    EXPECT_TRUE(home.exists("works/reply/info"));
    const Session next = home.run("<Esc><Esc>");
    EXPECT_EQ(next.status, 0) << next.err << next.snap_names();

    ASSERT_EQ(unzip_names(home, home.file("upload/MYBBS.REP")),
              (std::set<std::string>{"MYBBS.MSG"}));
    const std::string msg = home.read("unpacked/MYBBS.MSG");
    ASSERT_EQ(msg.size(), 128u * 5);
    EXPECT_EQ(msg.substr(128 + 71, 7), "Reply 1");
    EXPECT_EQ(msg.substr(384 + 71, 7), "Reply 2");
    EXPECT_EQ(msg.substr(512, 12), "Second reply");
  }
}

}  // namespace
}  // namespace kelpo
