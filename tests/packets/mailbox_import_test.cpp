/*
 * Imports mailboxes built as strings and checks the files that result: the index of messages, the
 * list of areas and the INF with their titles. The fixture writes the mailbox and a fresh INF,
 * runs import_mailbox on them and decodes the files from disk into one structure. Messages come
 * out grouped by area, private mail first and then the lists by name, so many checks expect
 * another order than that of the mailbox. Further tests cover the INF header, the reading of names
 * and addresses, and the group rules on their own.
 */
#include "packets/mailbox_import.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "packets/bluewave_records.h"
#include "packets/group_rules.h"
#include "packets/message_base.h"
#include "packets/rfc_names.h"
#include "settings/identity.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

// Points into the string itself, without a check of `at`. The string has to outlive the pointer,
// and callers make sure first that a whole record follows.
const uint8_t* bytes_of(const std::string& s, std::size_t at = 0) {
  return reinterpret_cast<const uint8_t*>(s.data()) + at;
}

// The separator is followed at once by From:, which confirms it. `extra` comes after the To: line
// and needs its own line feed.
std::string message(const std::string& from, const std::string& subject, const std::string& body,
                    const std::string& extra = "") {
  return "From " + from + " Mon Jan  1 10:00:00 1996\nFrom: " + from + "\nTo: demo@example.org\n" +
         extra + "Subject: " + subject + "\nDate: Fri, 5 Mar 1996 10:00:00 +0000\n\n" + body;
}

// The files of one import, decoded. `mix` stays empty for a news import, for which run() reads no
// such file.
struct Imported {
  ImportResult result;
  std::vector<FtiRecord> fti;
  std::vector<AreaEntry> mix;
  std::vector<AreaInfo> areas;
  std::string text;  // the mailbox as it is after the import

  // The text of message n as the viewer gets it: from the text offset, without the header.
  std::string body(std::size_t n) const {
    // at() throws for a number too high, so a missing record fails the test instead of reading
    // stray memory.
    const FtiRecord& r = fti.at(n);
    // origin_zone is the header's length: with a header of 100 bytes in a message of 110, the body
    // is the last 10.
    return text.substr(r.text_offset + r.origin_zone, r.text_length - r.origin_zone);
  }
};

// Each test gets a new directory, rules and notices. Within one test run() may be called again: it
// writes the mailbox and INF anew, while the notices go on adding up.
class MailboxImportTest : public ::testing::Test {
 protected:
  Imported run(const std::string& mailbox, int type = kMailboxAny, bool news = false) {
    dir.write("BOX.dat", mailbox);
    // Comes before the import, which adds its list areas behind the one area written here. Writing
    // it anew also removes the areas of an earlier run.
    EXPECT_EQ(write_internet_inf(dir.file("BOX.inf").c_str(), kPacketInternet, "Demo User"), 1);
    MailboxImport job;
    job.type = type;
    job.news = news;
    job.inf_path = dir.file("BOX.inf");
    job.base_name = "BOX";
    job.file_path = dir.file("BOX.dat");
    // Points at the fixture's own rules, so a test has to fill them in before it calls run().
    job.rules = &rules;
    job.notice = [this](const char* text) { notices.push_back(text); };
    Imported out;
    out.result = import_mailbox(job);
    out.text = dir.read("BOX.dat");
    const std::string fti = dir.read("BOX.fti");
    // Steps through records of 186 bytes and stops when less than a whole one is left.
    for (std::size_t at = 0; at + 186 <= fti.size(); at += 186)
      out.fti.push_back(fti_record_from_bytes(std::span<const uint8_t>(bytes_of(fti, at), 186)));
    const std::string mix = news ? std::string() : dir.read("BOX.mix");
    for (std::size_t at = 0; at + 33 <= mix.size(); at += 33)
      out.mix.push_back(area_entry_from_bytes(bytes_of(mix, at), 33));
    const std::string inf = dir.read("BOX.inf");
    // The header takes 1230 bytes and each area 80, so an INF with three areas is 1470 bytes long.
    for (std::size_t at = 1230; at + 80 <= inf.size(); at += 80)
      out.areas.push_back(area_info_from_bytes(std::span<const uint8_t>(bytes_of(inf, at), 80)));
    return out;
  }

  test::TempDir dir;
  std::vector<GroupRule> rules;
  std::vector<std::string> notices;
};

TEST_F(MailboxImportTest, InternetInfHeaderAndItsOneArea) {
  ASSERT_EQ(write_internet_inf(dir.file("PK.inf").c_str(), kPacketSoup, "Pat Example"), 1);
  const std::string inf = dir.read("PK.inf");
  // 1230 bytes of header and one area of 80.
  ASSERT_EQ(inf.size(), 1310u);
  const InfHeader h = inf_header_from_bytes(std::span<const uint8_t>(bytes_of(inf), 1230));
  EXPECT_STREQ(h.system_name, "Internet");
  EXPECT_STREQ(h.sysop_name, "SOUP");
  EXPECT_STREQ(h.login_name, "Pat Example");
  // The packet's id comes from the file's name, PK.inf, as it is not among the arguments.
  EXPECT_STREQ(h.packet_id, "PK");
  EXPECT_EQ(h.mix_record_length, 33);
  EXPECT_EQ(h.longest_from_to, 35);
  EXPECT_EQ(h.longest_subject, 71);
  const AreaInfo a = area_info_from_bytes(std::span<const uint8_t>(bytes_of(inf, 1230), 80));
  EXPECT_STREQ(a.area_number, "1");
  EXPECT_STREQ(a.title, "Email");
  EXPECT_EQ(a.area_flags, 44);
  EXPECT_EQ(a.network_type, 2);
}

TEST_F(MailboxImportTest, OnlyConfirmedSeparatorsStartMessages) {
  // Text before the first separator belongs to no message. In the first body, "From the start"
  // begins like a separator, but the line after it is no header, so it stays text.
  const std::string box = "junk before the first message\n" +
                          message("pat@example.org", "First",
                                  "hello\nFrom the start, this line is text\nnot a header\n\n") +
                          message("sam@example.org", "Second", "bye\n");
  const Imported r = run(box);
  ASSERT_EQ(r.result.count, 2);
  ASSERT_EQ(r.fti.size(), 2u);
  EXPECT_STREQ(r.fti[0].subject, "First");
  EXPECT_EQ(r.body(0), "hello\nFrom the start, this line is text\nnot a header\n\n");
  EXPECT_STREQ(r.fti[1].subject, "Second");
  EXPECT_EQ(r.body(1), "bye\n");
  // The offset is that of the separator line, not of the From: header, so the separator counts as
  // part of the header's length.
  EXPECT_EQ(r.fti[0].text_offset, box.find("From pat"));
  EXPECT_EQ(r.fti[0].flags, kFtiPrivate);
  EXPECT_EQ(r.text, box);  // the mailbox is never changed
}

TEST_F(MailboxImportTest, HeaderRules) {
  // Three messages, each for other rules: a quoted name with a folded subject, a bounce with a
  // short date, and list mail whose list is named in the To: line.
  const std::string box =
      "From a@b Mon Jan 1 1996\nFrom: \"Pat Example\" <pat@example.org>\n"
      "Subject: a subject folded\n   over two lines\nDate: Tue, 5 Mar 1996 10:11:12 +0100\n"
      "Mime-Version: 1.0\n\nbody\n"
      "From c@d Mon Jan 1 1996\nFrom: Mail Delivery System <MAILER-DAEMON@host>\n"
      "To: pat@example.org\nSubject: Returned mail\nDate: 7 Dec 2001 1:02\n\nbounced\n"
      "From e@f Mon Jan 1 1996\nReceived: by host\nFrom: sam@example.org (Sam Sender)\n"
      "To: Multiple recipients of list KELPO-L <kelpo-l@lists.org>\n"
      "Subject: on the list\n\nlisted\n";
  const Imported r = run(box);
  ASSERT_EQ(r.fti.size(), 3u);
  // Private mail first (area 1), then the lists in name order.
  EXPECT_STREQ(r.fti[0].from, "Pat Example");
  // Unfolded with its white space: the words on either side of the fold stay apart.
  EXPECT_STREQ(r.fti[0].subject, "a subject folded   over two lines");
  EXPECT_STREQ(r.fti[0].date, "05 Mar 96");
  // Expected of the message with the Mime-Version header.
  EXPECT_EQ(r.fti[0].origin_net & 8, 8);
  EXPECT_STREQ(r.fti[1].subject, "on the list");
  EXPECT_STREQ(r.fti[1].from, "Sam Sender");
  // The list's name is taken out of "Multiple recipients of list KELPO-L <...>", without the words
  // before it or the address after it.
  EXPECT_STREQ(r.fti[1].to, "KELPO-L");
  EXPECT_EQ(r.fti[1].flags, 0);
  EXPECT_EQ(r.fti[1].origin_net & 1, 1);
  EXPECT_STREQ(r.fti[2].subject, "Returned mail");
  // A date without weekday, seconds or zone is still read, and its day is filled up to two digits:
  // 7 Dec 2001 gives "07 Dec 01".
  EXPECT_STREQ(r.fti[2].date, "07 Dec 01");
  ASSERT_EQ(r.areas.size(), 3u);
  EXPECT_STREQ(r.areas[1].title, "List: KELPO-L");
  // The bounce is filed like list mail, under its sender's mailbox name. As K comes before M, it
  // ends up last although it was second in the mailbox.
  EXPECT_STREQ(r.areas[2].title, "List: MAILER-DAEMON");
  EXPECT_EQ(r.areas[2].area_flags, 104);
}

TEST(RfcNames, DisplayNamesAndAddresses) {
  // The name is looked for in quotes, in brackets after the address, or before "<"; failing those,
  // the part before "@" serves. Where nothing usable remains, as with an empty quoted name or a
  // lone "@", the value comes back as it is.
  const struct {
    const char* value;
    const char* name;
  } cases[] = {
      {"  \"Pat Example\" <pat@example.org>", "Pat Example"},
      {"pat@example.org (Pat Example)", "Pat Example"},
      {"pat@example.org", "pat"},
      {"<pat@example.org>", "pat"},
      {"Pat Example <pat@example.org>", "Pat Example"},
      {"\"\" <x@y>", "\"\" <x@y>"},
      {"@", "@"},
      {"Pat<pat@example.org>", "Pat"},  // no blank before "<": the name keeps its last letter
  };
  for (const auto& c : cases) EXPECT_EQ(rfc_display_name(c.value, 40), c.name) << c.value;
  EXPECT_EQ(rfc_bare_address("Pat <pat@example.org>"), "pat@example.org");
  // Both the name in brackets and the blanks around the address are dropped.
  EXPECT_EQ(rfc_bare_address(" pat@example.org (Pat) "), "pat@example.org");
  EXPECT_EQ(rfc_bare_address("Pat <pat@example.org"), "pat@example.org");  // ">" lost
  EXPECT_EQ(rfc_bare_address("  pat@example.org  "), "pat@example.org");
}

TEST_F(MailboxImportTest, ListsAndGroupRulesMakeAreas) {
  GroupRule urgent;
  std::strcpy(urgent.name, "Urgent");
  // The header is named with its colon, and the slot found is the one that the keyword is looked
  // for in.
  urgent.header_slot = header_slot_of("subject:");
  std::strcpy(urgent.keyword, "urgent");
  rules.push_back(urgent);
  // Five messages for four areas. The fourth has no list header and would be private, but its
  // subject meets the rule, whose keyword matches whatever the case: "urgent" finds "THIS IS
  // URGENT".
  const std::string box =
      message("a@x", "one", "1\n", "X-Mailing-List: linux-kernel@vger.kernel.org\n") +
      message("b@x", "private", "2\n") +
      message("c@x", "two", "3\n", "X-Loop: debian-user@lists.debian.org\n") +
      message("d@x", "THIS IS URGENT", "4\n") +
      message("e@x", "three", "5\n", "X-Mailing-List: linux-kernel@vger.kernel.org\n");
  const Imported r = run(box);
  ASSERT_EQ(r.fti.size(), 5u);
  ASSERT_EQ(r.mix.size(), 4u);
  EXPECT_STREQ(r.mix[0].area_number, "1");
  EXPECT_EQ(r.mix[0].total, 1);
  EXPECT_STREQ(r.mix[1].area_number, "2");
  EXPECT_EQ(r.mix[1].total, 1);  // debian-user
  EXPECT_STREQ(r.mix[2].area_number, "3");
  EXPECT_EQ(r.mix[2].total, 2);  // linux-kernel, in mailbox order
  // Two records come before this area, one private and one of debian-user, so it begins at 2 * 186
  // = 372.
  EXPECT_EQ(r.mix[2].fti_offset, 2u * 186);
  EXPECT_STREQ(r.mix[3].area_number, "4");
  for (const AreaEntry& e : r.mix) {
    EXPECT_STREQ(e.prefix, "BOX");
    EXPECT_STREQ(e.mode, "b");
    EXPECT_EQ(e.counted, 1);
    // Unlike `total`, this is the count of the whole mailbox and the same in all the entries.
    EXPECT_EQ(e.message_count, 5);
  }
  ASSERT_EQ(r.areas.size(), 4u);
  EXPECT_STREQ(r.areas[1].title, "List: debian-user");
  EXPECT_STREQ(r.areas[2].title, "List: linux-kernel");
  // Not plain byte order, in which a capital U would come before both d and l.
  EXPECT_STREQ(r.areas[3].title, "List: Urgent");
  EXPECT_STREQ(r.fti[2].subject, "one");
  EXPECT_STREQ(r.fti[3].subject, "three");
  // Messages are numbered after the grouping, so a number is the record's place in the index and
  // not in the mailbox.
  for (std::size_t i = 0; i < r.fti.size(); ++i) EXPECT_EQ(r.fti[i].message_number, i);
}

// Area 1 is kept for private mail even with none to hold, so the first list is still number 2.
TEST_F(MailboxImportTest, AllListMailLeavesAnEmptyPlainArea) {
  const Imported r = run(message("a@x", "one", "1\n", "X-Listname: kelpo\n") +
                         message("b@x", "two", "2\n", "X-Listname: kelpo\n"));
  ASSERT_EQ(r.mix.size(), 2u);
  EXPECT_STREQ(r.mix[0].area_number, "1");
  EXPECT_EQ(r.mix[0].total, 0);
  EXPECT_EQ(r.mix[1].total, 2);
}

TEST_F(MailboxImportTest, MimeDigestIsCutIntoItsParts) {
  // Ends just before the number, which is added for each part.
  const std::string part = "From: p@x\nSubject: part ";
  // The digest becomes four messages, its head and three parts, and "after" makes five. The head
  // has two To: lines, one from message() and one from `extra`; the names expected below come from
  // the second. "Multipart/Digest" is recognised despite its capitals.
  const std::string box =
      message("list@x", "kelpo digest V1 #3",
              "head text\n--XyZ\n\n" + part + "1\n\none\n--XyZ\n\n" + part + "2\n\ntwo\n--XyZ\n\n" +
                  part + "3\n\nthree\n--XyZ--\ntrailer\n",
              "To: Recipients of kelpo-digest <kelpo@x>\n"
              "Content-Type: Multipart/Digest; boundary=\"XyZ\"\n") +
      message("b@x", "after", "tail\n");
  const Imported r = run(box);
  ASSERT_EQ(r.fti.size(), 5u);
  // "after" is private: area 1 first; then the digest's area.
  EXPECT_STREQ(r.fti[0].subject, "after");
  EXPECT_EQ(r.body(0), "tail\n");
  // The head of a digest is marked with "!" before its subject.
  EXPECT_STREQ(r.fti[1].subject, "!kelpo digest V1 #3");
  EXPECT_STREQ(r.fti[1].to, "kelpo-digest");
  EXPECT_EQ(r.fti[1].origin_net & 6, 6);
  // The head's text ends where the first boundary begins.
  EXPECT_EQ(r.body(1), "head text\n");
  for (int i = 1; i <= 3; ++i) {
    // Record 0 is "after" and record 1 the head, so part i is record i + 1.
    const FtiRecord& p = r.fti[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(std::string(p.subject), "part " + std::to_string(i));
    EXPECT_EQ(p.origin_node, 1) << i;  // the head's new number
    EXPECT_EQ(p.origin_net & 3, 3);
    // The parts have no To: line of their own and take over the head's name.
    EXPECT_STREQ(p.to, "kelpo-digest");
  }
  EXPECT_EQ(r.body(2), "one\n");
  // The closing "--XyZ--" ends the last part, so the trailer does not reach its body.
  EXPECT_EQ(r.body(4), "three\n");
  ASSERT_EQ(r.areas.size(), 2u);
  EXPECT_STREQ(r.areas[1].title, "Priv: kelpo-digest");
}

TEST_F(MailboxImportTest, ClassicDigestAndListing) {
  // Digests without MIME are cut at ruled lines: 70 dashes before the first part and 30 between
  // parts, or 73 equals signs in a listing.
  const std::string dashes70(70, '-'), dashes30(30, '-'), equals73(73, '=');
  // Gives three messages, the head and two parts. What follows the last dashes is the closing "End
  // of" text and makes no message.
  const std::string classic =
      message("l@x", "KELPO-L Digest Volume 2",
              "contents\n" + dashes70 + "\n\nFrom: a@x\nSubject: first\n\nA\n\n" + dashes30 +
                  "\n\nFrom: b@x\nSubject: second\n\nB\n\n" + dashes30 +
                  "\n\nEnd of KELPO-L Digest\n******\n");
  // Gives four messages, the head and three parts. The "footer" line between C and D appears in
  // the body of neither.
  const std::string listing =
      message("f@x", "FILE: kelpo LOG 1996",
              "index\n" + equals73 + "\nFrom: c@x\nDate: today\n\nC text\n" + dashes30 +
                  "\nfooter\nDate: later\nFrom: d@x\n\nD text\n" + equals73 + "\nFrom: e@x\n\nE\n");
  const Imported r = run(classic + listing);
  ASSERT_EQ(r.fti.size(), 7u);
  // Sorted by name: the listing's subject ("FILE: ...") before "KELPO-L".
  EXPECT_STREQ(r.fti[0].subject, "!FILE: kelpo LOG 1996");
  EXPECT_EQ(r.body(1), "C text\n");
  EXPECT_EQ(r.body(2), "D text\n");
  EXPECT_EQ(r.body(3), "E\n");
  EXPECT_STREQ(r.fti[4].subject, "!KELPO-L Digest Volume 2");
  EXPECT_STREQ(r.fti[4].to, "KELPO-L");
  EXPECT_EQ(r.body(4), "contents\n");
  EXPECT_STREQ(r.fti[5].subject, "first");
  // The blank line before the dashes stays part of the body.
  EXPECT_EQ(r.body(5), "A\n\n");
  EXPECT_STREQ(r.fti[6].subject, "second");
  EXPECT_EQ(r.body(6), "B\n\n");
  EXPECT_EQ(r.fti[6].message_number, 6);
  // The number of the digest's head after sorting: the listing's four messages take 0 to 3, so the
  // head is 4 and its parts point to it.
  EXPECT_EQ(r.fti[5].origin_node, 4);
}

TEST_F(MailboxImportTest, SoupEncodings) {
  const std::string a = "From: a@x\nNewsgroups: comp.mail\nSubject: first\n\nnews one\n";
  const std::string b = "From: b@x\nNewsgroups: comp.mail\nSubject: second\n\nnews two\n";
  {
    // The counts are taken from the articles themselves, so the second "#! rnews" line begins
    // exactly where the first article ends.
    const Imported r = run("#! rnews " + std::to_string(a.size()) + "\n" + a + "#! rnews " +
                               std::to_string(b.size()) + "\n" + b,
                           kMailboxRnews, true);
    ASSERT_EQ(r.fti.size(), 2u);
    EXPECT_EQ(r.body(0), "news one\n");
    EXPECT_EQ(r.body(1), "news two\n");
    // News has no To: line here, so the newsgroup stands in its place.
    EXPECT_STREQ(r.fti[1].to, "comp.mail");
    EXPECT_EQ(r.fti[0].origin_net & 16, 16);
  }
  {
    auto prefixed = [](const std::string& m) {
      const uint32_t n = static_cast<uint32_t>(m.size());
      return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 8), static_cast<char>(n)} +
             m;
    };
    // The last prefix claims more bytes than the file has: the message ends with the file.
    const std::string file =
        prefixed(a) + prefixed("Subject: no blank line") + std::string("\0\0\x7f\xff", 4) + b;
    // The middle message has neither a blank line nor a line feed. Its prefix alone ends it, and
    // its subject must still be read.
    const Imported r = run(file, kMailboxLength, false);
    ASSERT_EQ(r.fti.size(), 3u);
    // The message starts behind its four-byte prefix, and the length checked next leaves the
    // prefix out as well.
    EXPECT_EQ(r.fti[0].text_offset, 4u);
    EXPECT_EQ(r.fti[0].text_length, a.size());
    EXPECT_EQ(r.fti[0].message_number, 0);
    // These two are looked up by subject, so the test does not depend on their order.
    std::vector<std::string> subjects;
    for (const FtiRecord& f : r.fti) subjects.push_back(f.subject);
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "no blank line"), subjects.end());
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "second"), subjects.end());
  }
  {
    // Messages start with four bytes of value 1. The escapes are octal, so "\1f" is that byte and
    // then the letter f; a hexadecimal escape would take the f as a digit.
    const std::string mmdf = std::string("\1\1\1\1from x\nFrom: a@x\nSubject: m1\n\nbody\n") +
                             "\1\1\1\1from y\nReceived: by z\nSubject: m2\n\nbody2\n";
    const Imported r = run(mmdf, kMailboxMmdf, false);
    ASSERT_EQ(r.fti.size(), 2u);
    // Points behind the four marker bytes, at the "from x" line.
    EXPECT_EQ(r.fti[0].text_offset, 4u);
    EXPECT_EQ(r.body(0), "body\n");
  }
}

TEST_F(MailboxImportTest, BadInputGetsAClearResult) {
  // No separator at all: nothing is indexed.
  EXPECT_EQ(run("Subject: hello\n\nno mail here\n").result.count, 0);
  // An empty file.
  EXPECT_EQ(run("").result.count, 0);
  // A 100 KB header line, NUL bytes in the body, a digest boundary that never closes.
  const std::string huge = "X-Huge: " + std::string(100 * 1024, 'x') + "\n";
  // The length is given because the text holds NULs and would otherwise end at the first. The 12
  // bytes include a "From x" line that must not start a message: a separator follows it, not a
  // header.
  const std::string nul_body = std::string("a\0b\0\nFrom x\n", 12);
  const std::string open_digest =
      message("l@x", "open digest", "head\n--B\n\nFrom: p@x\nSubject: p1\n\nnever closed\n",
              "Content-Type: multipart/digest; boundary=\"B\"\n");
  const std::string box = message("a@x", "huge", "x\n", huge) + message("b@x", "nul", nul_body) +
                          open_digest + message("c@x", "last", "end\n");
  const Imported r = run(box);
  EXPECT_EQ(r.text, box);
  // The digest counts twice, for its head and its unclosed part; the other three messages count
  // once each.
  ASSERT_EQ(r.fti.size(), 5u);
  std::vector<std::string> subjects;
  for (const FtiRecord& f : r.fti) subjects.push_back(f.subject);
  for (const char* s : {"huge", "nul", "!open digest", "p1", "last"})
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), s), subjects.end()) << s;
  for (const FtiRecord& f : r.fti) EXPECT_LE(f.text_offset + f.text_length, box.size());
}

TEST(GroupRules, LoadAndFile) {
  test::TempDir dir;
  // The lines end in CR LF, as in an INI file from DOS or Windows, and the values checked below
  // must come out without the CR.
  dir.write("groups.ini",
            "[Urgent]\r\nHeader=subject:\r\nKeyword=urgent\r\nAddress=boss@example.org\r\n"
            "[Nowhere]\r\nHeader=X-Other:\r\nKeyword=x\r\n[Family]\r\nHeader=From:\r\nKeyword="
            "example.org\r\n");
  const std::vector<GroupRule> rules = load_group_rules(dir.file("groups.ini"));
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_STREQ(rules[0].name, "Urgent");
  EXPECT_EQ(rules[0].header_slot, kSlotSubject);
  EXPECT_STREQ(rules[0].address, "boss@example.org");
  // A rule for an unknown header is kept in its place with slot -1, not dropped, so the list still
  // has three rules.
  EXPECT_EQ(rules[1].header_slot, -1);
  HeaderValues v;
  std::strcpy(v.slot[kSlotSubject], "THIS IS URGENT");
  std::strcpy(v.slot[kSlotFrom], "pat@example.org");
  // Has to stop the test on failure, as the next line reads through the pointer.
  ASSERT_NE(file_by_groups(rules, v), nullptr);
  EXPECT_STREQ(file_by_groups(rules, v)->name, "Urgent");  // the first rule wins
  // A zero as first character empties the slot. The first rule no longer matches, and the sender's
  // example.org brings in the third.
  v.slot[kSlotSubject][0] = 0;
  EXPECT_STREQ(file_by_groups(rules, v)->name, "Family");
  v.slot[kSlotFrom][0] = 0;
  // With both slots empty nothing matches, and the rule with slot -1 does not match by accident
  // either.
  EXPECT_EQ(file_by_groups(rules, v), nullptr);
  // A missing file is no error: it means that there are no rules.
  EXPECT_TRUE(load_group_rules(dir.file("missing.ini")).empty());
}

}  // namespace
}  // namespace kelpo
