// Opening Internet mailboxes and SOUP packets through the real opening, as the host visit does.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packetdir/open_packet.h"
#include "packets/area_info_file.h"
#include "packets/message_base.h"
#include "packets/open_packet_fixture.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

using test::PacketHome;
using test::path_exists;

// Builds one mailbox message: the "From " separator line, a From: header straight after it, then
// `extra`, the subject, a blank line and the body. `extra` goes in as it stands, so it needs its
// own closing line feed, or it would run into "Subject: ". The body needs one too when another
// message follows, because a separator has to begin a line.
std::string mail(const std::string& from, const std::string& subject, const std::string& extra,
                 const std::string& body) {
  return "From " + from + " Mon Jan  1 00:00:00 1996\nFrom: " + from + "\n" + extra +
         "Subject: " + subject + "\n\n" + body;
}

// Titles are collected in the order of the base's areas, so comparing the result checks the
// numbering order as well as the names.
std::vector<std::string> titles(const MessageBase& base) {
  std::vector<std::string> out;
  for (const AreaEntry& e : base.areas()) out.push_back(area_info_of_entry(base, e).title);
  return out;
}

TEST(InternetOpen, MailboxOpensWithItsListsAsAreas) {
  PacketHome h(kPacketInternet);
  config().List_Empty_Area = 1;
  // One private message and two for the same list: three messages in all, but two areas, the plain
  // one with one message and the list with two.
  const std::string box = mail("a@x", "private one", "", "hi\n") +
                          mail("b@x", "on the list", "X-Mailing-List: kelpo-l@x\n", "list\n") +
                          mail("c@x", "again", "X-Mailing-List: kelpo-l@x\n", "list 2\n");
  test::write_file(h.download() + "/DEMO.MBX", box);
  MessageBase base;
  start_scripted_screen("");
  ASSERT_EQ(open_message_base(base, h.download().c_str(), h.work("MBX").c_str(), "DEMO.MBX", false),
            1);
  EXPECT_EQ(base.message_count(), 3);
  // The list's name is the X-Mailing-List address without its host: kelpo-l@x gives "List:
  // kelpo-l".
  EXPECT_EQ(titles(base), (std::vector<std::string>{"Email", "List: kelpo-l"}));
  EXPECT_EQ(base.areas()[1].total, 2);
  EXPECT_STREQ(base.header().sysop_name, "Internet");
  // The packet file in the download directory is left as it was.
  std::ifstream in(h.download() + "/DEMO.MBX", std::ios::binary);
  // Read in binary mode, so that a changed line end would show up as well.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), box);
  // Entering the list area reads its own messages.
  ASSERT_EQ(open_area(base, "DEMO", base.areas()[1]), 1);
  FtiRecord fti;
  // fti_offset is where the area's first record lies in the index. The private message takes
  // record 0, so the list area begins one record further on, and the read yields "on the list" and
  // not "private one".
  ASSERT_EQ(
      read_fti_record(base.fti_handle(), static_cast<int32_t>(base.areas()[1].fti_offset), fti), 1);
  EXPECT_STREQ(fti.subject, "on the list");
  close_area(base);
}

// A Subject: header alone does not make a mailbox. Without a "From " separator there is no message
// to index, the opening fails with a text for the user, and no work directory stays behind.
TEST(InternetOpen, TextWithoutMailIsRefused) {
  PacketHome h(kPacketInternet);
  test::write_file(h.download() + "/DEMO.MBX", "Subject: no separator\n\nnothing\n");
  // The script has to be started before the opening, which draws on this screen. The name
  // "refused" is the one that find_snapshot asks for below.
  start_scripted_screen("<snap refused>x");
  MessageBase base;
  EXPECT_EQ(open_message_base(base, h.download().c_str(), h.work("MBX").c_str(), "DEMO.MBX", false),
            kOpenFailed);
  ASSERT_NE(find_snapshot("refused"), nullptr);
  EXPECT_TRUE(
      find_snapshot("refused")->contains("This text file does not seem to be an Internet file"));
  EXPECT_FALSE(path_exists(h.work("MBX")));
}

// An archive holding one file alone holds the mailbox, whatever its name; one holding other
// files but no NAME.dat is no Internet packet.
TEST(InternetOpen, AnArchiveOfOneMailboxOpensUnderAnyName) {
  PacketHome h(kPacketInternet);
  test::TempDir u;
  u.write("mbox", mail("a@x", "zipped", "", "hi\n"));
  u.write("other", "not mail\n");
  ASSERT_TRUE(h.zip("DEMO.ZIP", u.path(), {"mbox"}));
  // The same mailbox with a second file beside it, so the extra file alone decides between opening
  // and refusal.
  ASSERT_TRUE(h.zip("TWO.ZIP", u.path(), {"mbox", "other"}));
  start_scripted_screen("<snap refused>x");
  MessageBase base;
  ASSERT_EQ(open_message_base(base, h.download().c_str(), h.work("ZIP").c_str(), "DEMO.ZIP", false),
            1);
  EXPECT_EQ(base.message_count(), 1);
  close_message_base(base);
  MessageBase two;
  // A work directory of its own, so nothing unpacked from the first archive lies in the way of the
  // second.
  EXPECT_EQ(open_message_base(two, h.download().c_str(), h.work("ZP2").c_str(), "TWO.ZIP", false),
            kOpenFailed);
  ASSERT_NE(find_snapshot("refused"), nullptr);
  EXPECT_TRUE(find_snapshot("refused")->contains("does not seem to be an Internet mail packet"));
}

// Puts a count line before each article, as in "#! rnews 5" before an article of five bytes. The
// count covers the article alone, not its own line, and the next count line follows straight after
// the article's last byte.
std::string rnews(const std::vector<std::string>& articles) {
  std::string out;
  for (const std::string& a : articles) out += "#! rnews " + std::to_string(a.size()) + "\n" + a;
  return out;
}

TEST(SoupOpen, AreasAreNumberedAndTheMailAreaIsSplitIntoLists) {
  PacketHome h(kPacketSoup);
  config().List_Empty_Area = 1;
  test::TempDir u;
  // Fields are separated by tabs, and a run of tabs counts as one, so the last line still gives
  // the title news.software. "only two" lacks the third field and makes no area; the line with
  // "../../evil" is refused for its path. Three of the five lines remain.
  u.write("AREAS",
          "0000001\tcomp.mail.misc\tu\n0000002\tEmail\tm\nonly\ttwo\n"
          "../../evil\tescape\tu\n0000003\t\t\tnews.software\t\tu\n");
  u.write("0000001.MSG", rnews({"From: a@x\nNewsgroups: comp.mail.misc\nSubject: n1\n\none\n",
                                "From: b@x\nNewsgroups: comp.mail.misc\nSubject: n2\n\ntwo\n"}));
  // This area is a plain mailbox, not rnews. Its X-Listname message moves to an area of its own,
  // which is why three AREAS lines end up as four areas.
  u.write("0000002.MSG",
          mail("p@x", "private", "", "p\n") + mail("l@x", "listed", "X-Listname: kelpo\n", "l\n"));
  u.write("0000003.MSG", rnews({"From: c@x\nSubject: n3\n\nthree\n"}));
  ASSERT_TRUE(h.zip("DEMO.SOP", u.path(), {"AREAS", "0000001.MSG", "0000002.MSG", "0000003.MSG"}));
  MessageBase base;
  start_scripted_screen("<snap refused>x");
  ASSERT_EQ(open_message_base(base, h.download().c_str(), h.work("SOP").c_str(), "DEMO.SOP", false),
            1);
  // News areas 1 and 2 in their order, the mail area last as 3, split: its plain mail and the
  // list "kelpo" as area 4.
  ASSERT_EQ(base.area_count(), 4);
  EXPECT_EQ(titles(base),
            (std::vector<std::string>{"comp.mail.misc", "news.software", "Email", "List: kelpo"}));
  std::vector<std::string> numbers;
  for (const AreaEntry& e : base.areas()) numbers.push_back(e.area_number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(path_exists(h.works() + "/evil.fti"));
  // The user is told of the area left out.
  ASSERT_NE(find_snapshot("refused"), nullptr);
  EXPECT_TRUE(find_snapshot("refused")->contains("../../evil")) << find_snapshot("refused")->text();
  // A news area counts its messages only once entered.
  AreaEntry& news = base.areas()[0];
  EXPECT_EQ(news.counted, 0);
  EXPECT_EQ(news.total, 0);
  // Mail areas have their totals right after the opening, since splitting off the lists means
  // reading the mailbox.
  EXPECT_EQ(base.areas()[2].total, 1);
  EXPECT_EQ(base.areas()[3].total, 1);
  ASSERT_EQ(open_area(base, "DEMO", news), 1);
  EXPECT_EQ(news.counted, 1);
  EXPECT_EQ(news.total, 2);
  EXPECT_EQ(base.message_count(), 2);
  FtiRecord fti;
  // A record takes 186 bytes, so offset 186 is the second one, article n2.
  ASSERT_EQ(read_fti_record(base.fti_handle(), 186, fti), 1);
  EXPECT_STREQ(fti.subject, "n2");
  close_area(base);
}

TEST(SoupOpen, ASecondMailAreaStaysInItsPlace) {
  PacketHome h(kPacketSoup);
  config().List_Empty_Area = 1;
  test::TempDir u;
  // The case of the third field matters: "b" and "m" are mail here, while "B" is news. The first
  // mail area, M1, goes to the end and the others keep their order, so M1, N1, M2 becomes N1, M2,
  // M1.
  u.write("AREAS", "M1\tfirst mail\tb\nN1\tnews\tB\nM2\tsecond mail\tm\n");
  u.write("M1.MSG", "");
  u.write("N1.MSG", "");
  u.write("M2.MSG",
          mail("p@x", "private", "", "p\n") + mail("l@x", "listed", "X-Listname: kelpo\n", "l\n"));
  ASSERT_TRUE(h.zip("DEMO.SOP", u.path(), {"AREAS", "M1.MSG", "N1.MSG", "M2.MSG"}));
  MessageBase base;
  start_scripted_screen("");
  ASSERT_EQ(open_message_base(base, h.download().c_str(), h.work("SOP").c_str(), "DEMO.SOP", false),
            1);
  EXPECT_EQ(titles(base), (std::vector<std::string>{"news", "second mail", "first mail"}));
  // Entered, the second mail area holds all its messages, lists and private mail, and adds no
  // area to NAME.inf, however often it is indexed.
  const std::string inf = h.works() + "/SOP/DEMO.inf";
  const auto inf_size = std::filesystem::file_size(inf);
  // An area added to the INF would lengthen it, so an unchanged size after both visits shows that
  // none was written.
  for (int visit = 0; visit < 2; ++visit) {
    // A copy, so both rounds hand in an entry of their own, and the total checked is the one
    // filled in by that round's open_area.
    AreaEntry second = base.areas()[1];
    ASSERT_EQ(open_area(base, "DEMO", second), 1);
    EXPECT_EQ(second.total, 2);
    EXPECT_EQ(base.message_count(), 2);
    close_area(base);
    EXPECT_EQ(std::filesystem::file_size(inf), inf_size);
  }
}

}  // namespace
}  // namespace kelpo
