// The outbox over a Bluewave reply packet holding three replies: the list's rows, killing,
// viewing, changing a header, a spell checker run as a script, moving and cross-posting, the
// printed reply and writing it to a file; the row and text helpers on their own.

#include "packetdir/outbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "folders/visit_folders.h"
#include "packets/area_info_file.h"
#include "reader/area_config_list.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"
#include "writer/header_forms.h"
#include "writer/stored_reply.h"

#include "../reader/inf_fixture.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::snap;

// Both flag sets include kAreaPosting; the READONLY area in SetUp is given kAreaEcho alone, which
// is what makes a move into it fail.
constexpr uint16_t kNet = kAreaNetmail | kAreaPosting | kAreaAnyName;
constexpr uint16_t kEcho = kAreaEcho | kAreaPosting | kAreaAnyName;

// The code page 437 copy of a row has one byte per cell, so a screen column can be used directly
// as a string index. In UTF-8, a letter such as ü would shift everything to its right.
std::string cp437_at(const ScreenSnapshot& s, int row, int col, std::size_t n) {
  return s.cp437[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(col), n);
}

// Each test gets a fresh directory tree, a host with four areas and an open reply packet holding
// three replies. The tests queue keys, run the outbox until the script closes it, and only then
// compare the named snapshots, the stored replies and the files on disk. The configuration, the
// hooks, the area list and the current directory are shared by the whole process, so TearDown has
// to put each of them back.
class OutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    saved_config_ = config();
    saved_hooks_ = outbox_hooks();
    for (const char* d : {"HOST", "upload", "works/reply"}) fs::create_directories(dir_.file(d));
    derive_program_files(dir_.path() + "/");
    config() = default_config_record();
    config().packet_type = kPacketBluewave;
    u4ncpy(config().Address, "2:2/0", sizeof config().Address);
    dir_.write("HOST.INF", test::inf_file({{"1", "NETMAIL", "Private netmail", kNet},
                                           {"2", "ECHO2", "Echo Two", kEcho},
                                           {"3", "ECHO3", "Echo Three", kEcho},
                                           {"4", "READONLY", "Read only", kAreaEcho}}));
    ASSERT_EQ(host_area_list().open(dir_.file("HOST.INF").c_str(), nullptr, nullptr), 1);
    // From here on relative paths lead into works; the print hook and the spell checker script
    // both rely on that.
    fs::current_path(dir_.file("works"));

    // Starts from the saved hooks, so that only printing is replaced.
    OutboxHooks hooks = saved_hooks_;
    // Takes the contents while the hook runs, so the checks need not find the print file
    // afterwards. The lambda holds the fixture's address and must be withdrawn before the fixture
    // goes away, which TearDown does.
    hooks.print_file = [this](const char* path) {
      printed_ = dir_.read("works/" + std::string(path));
      return true;
    };
    set_outbox_hooks(hooks);

    ReplyPacketSetup s;
    s.kind = kPacketBluewave;
    s.up_load = dir_.file("upload");
    s.host_dir = dir_.file("HOST");
    s.reply_work_dir = dir_.file("works/reply");
    s.packet_id = "MYBBS";
    packet_ = std::make_unique<ReplyPacket>(s);
    ASSERT_TRUE(packet_->ensure_open());
    // The replies are appended in order, so reply n is stored at index n - 1.
    for (int n = 1; n <= 3; ++n) add(n);
  }
  // The packet is released first, while the directories, area list and configuration it was opened
  // with are still in place. The current directory is moved back before the temporary one is
  // destroyed along with the members.
  void TearDown() override {
    packet_.reset();
    set_outbox_hooks(saved_hooks_);
    host_area_list().close();
    fs::current_path(saved_cwd_);
    config() = saved_config_;
  }
  // Takes a single digit from 1, which keeps the text file's name at eight characters. The text is
  // written before the record that names it is appended.
  void add(int n) {
    const std::string name = "KP00000" + std::to_string(n);
    dir_.write("works/reply/" + name, "Text of reply " + std::to_string(n) + "\r\nteh end\r\n");
    StoredReply r;
    u4ncpy(r.from, "Ann Smith", sizeof r.from);
    u4ncpy(r.to, ("Reader " + std::to_string(n)).c_str(), sizeof r.to);
    u4ncpy(r.subject, ("Subject " + std::to_string(n)).c_str(), sizeof r.subject);
    u4ncpy(r.text_file, name.c_str(), sizeof r.text_file);
    u4ncpy(r.area_tag, "ECHO2", sizeof r.area_tag);
    r.area_flags = kEcho;
    r.time_stamp = 1700000000;
    // Cut to 16 bits, 70001 would come back as 4465, so a narrow field anywhere on the way shows
    // up in the checks.
    r.reply_to = 70000 + static_cast<uint32_t>(n);  // beyond 16 bits: a big QWK packet
    ASSERT_TRUE(packet_->append_reply(r));
  }
  // Counts from 0, unlike add(): reply(0) is the one made by add(1). It reads from the packet
  // again, so the checks see what was stored and not what the screen showed. A function that
  // returns a value cannot use ASSERT, hence EXPECT.
  StoredReply reply(int n) {
    StoredReply r;
    EXPECT_TRUE(packet_->read_reply(n, r));
    return r;
  }
  // Finds the file through the stored record, so it follows a reply to whatever text file it now
  // names.
  std::string text_of(int n) { return dir_.read("works/reply/" + std::string(reply(n).text_file)); }
  // The file needs its execute permission before it can be run as a program. The full path is
  // returned because the current directory is works, not the directory the script lies in.
  std::string script(const std::string& name, const std::string& body) {
    dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(dir_.file(name), fs::perms::owner_all);
    return dir_.file(name);
  }

  // First among the members, so it is destroyed last.
  test::TempDir dir_;
  fs::path saved_cwd_;
  ConfigRecord saved_config_;
  OutboxHooks saved_hooks_;
  std::unique_ptr<ReplyPacket> packet_;
  std::string printed_;
};

TEST_F(OutboxTest, KillChangeSpellMoveCrossPostPrintAndWrite) {
  // The doubled backslashes leave \r\n for the shell's printf, which appends one line to the file
  // passed as the first argument.
  u4ncpy(config().spell_checker, script("spell.sh", "printf 'Checked\\r\\n' >> \"$1\"\n").c_str(),
         sizeof config().spell_checker);
  u4ncpy(config().Outgoing_Export_File, dir_.file("written.txt").c_str(),
         sizeof config().Outgoing_Export_File);
  // The first reply's mark is switched three times: on in the list, off and on again in the
  // viewer, so it must end up killed. K in the list also moves the bar down, which is why Home
  // comes before Enter.
  const std::string keys =
      // The list: kill the first reply, the bar moves to the second.
      "<snap list><Home>k<snap killed>"
      // View the first: the kill mark shows; K in the viewer toggles it off and on again.
      "<Home><Enter><snap view1>k<snap unkilled>k"
      // Change its subject, not going on to the text.
      "c<Enter><Enter><Enter>Changed subject<Enter><snap proceed>n<snap changed>"
      // The second: spell check, then move it to the third area.
      "<Right><snap view2>s<snap spelled>"
      "m<snap pick><Down><Enter><Enter><Enter><Enter><Enter><snap moved><Enter>"
      // The third: cross-post it to the third area.
      "<Right>x<Down><Enter><Enter><Enter><Enter><Enter><snap crossed><Enter>"
      // Print it and write it to the export file, then view what was written.
      "pyw<snap ask><Enter><snap written>v<snap viewed><Esc>"
      // The cross-posted copy is the fourth; beyond it a beep ends viewing.
      "<Right><snap view4><Right><snap back><Esc>";
  start_scripted_screen(keys);
  Outbox box(*packet_);
  box.show();

  const ScreenSnapshot& list = snap("list");
  EXPECT_TRUE(list.contains("From"));
  // The row is searched for, not assumed, and then reused for the later snapshot of the same list.
  int first_row = -1;
  for (int r = 0; r < list.rows() && first_row < 0; ++r)
    if (list.row(r).find("Subject 1") != std::string::npos) first_row = r;
  ASSERT_GE(first_row, 0);
  const ScreenSnapshot& killed = snap("killed");
  // The kill mark is the list's leftmost column, so its position serves as the origin for the
  // others: sender at 3, addressee at 25, subject at 46, area at 69. If there is no mark, the
  // failed search turns into -1 and the next line stops the test.
  const int left = static_cast<int>(killed.cp437[static_cast<std::size_t>(first_row)].find("-"));
  ASSERT_GE(left, 0);
  EXPECT_EQ(cp437_at(killed, first_row, left + 3, 9), "Ann Smith");
  EXPECT_EQ(cp437_at(killed, first_row, left + 25, 8), "Reader 1");
  EXPECT_EQ(cp437_at(killed, first_row, left + 46, 9), "Subject 1");
  EXPECT_EQ(cp437_at(killed, first_row, left + 69, 5), "ECHO2");
  // The same cell before K was pressed, which shows that the dash is the mark and not part of the
  // frame.
  EXPECT_EQ(cp437_at(list, first_row, left, 1), " ");

  const ScreenSnapshot& view1 = snap("view1");
  EXPECT_EQ(cp437_at(view1, 0, 9, 8), "Echo Two");
  EXPECT_EQ(cp437_at(view1, 0, 72, 7), "(Reply)");
  EXPECT_EQ(cp437_at(view1, 1, 9, 6), "1 of 3");
  EXPECT_EQ(cp437_at(view1, 1, 29, 4), "-Pub");
  // Only the mark's cell changes; the word behind it stays where it was.
  EXPECT_EQ(cp437_at(snap("unkilled"), 1, 29, 4), " Pub");
  EXPECT_TRUE(view1.contains("Text of reply 1"));
  EXPECT_TRUE(view1.contains("C-Chg,S-Spell,M-Move,X-Cross,K-Kill,► Next,◄ Prev"));
  EXPECT_TRUE(snap("proceed").contains("Proceed to message text"));
  EXPECT_EQ(cp437_at(snap("changed"), 4, 9, 15), "Changed subject");

  EXPECT_EQ(cp437_at(snap("view2"), 1, 9, 6), "2 of 3");
  EXPECT_TRUE(snap("spelled").contains("Checked"));
  EXPECT_TRUE(snap("pick").contains("Echo Three"));
  EXPECT_TRUE(snap("moved").contains("This Message has been moved to area : 3"));
  EXPECT_TRUE(snap("crossed").contains("This Message has been cross-posted to area : 3"));
  EXPECT_TRUE(snap("viewed").contains("Subj:  Subject 3"));
  EXPECT_TRUE(snap("ask").contains("written.txt"));
  // The cross-posted copy is added at the end, so the total has grown from 3 to 4.
  EXPECT_EQ(cp437_at(snap("view4"), 1, 9, 6), "4 of 4");
  EXPECT_TRUE(snap("back").contains("Subject 3"));
  // The viewer shows "(Reply)" in its top line, so its absence proves that the step past the last
  // reply led back to the list.
  EXPECT_FALSE(snap("back").contains("(Reply)"));

  // Three replies plus the copy. The killed one still counts, because K only marks it.
  ASSERT_EQ(packet_->reply_count(), 4);
  EXPECT_TRUE(packet_->is_reply_marked(0));
  EXPECT_FALSE(packet_->is_reply_marked(1));
  EXPECT_STREQ(reply(0).subject, "Changed subject");
  EXPECT_STREQ(reply(0).area_tag, "ECHO2");
  // The spell checker's change stays; the line end it left is gone.
  EXPECT_EQ(text_of(1), "Text of reply 2\r\nteh end\r\nChecked");
  // Moving keeps the text file; cross-posting makes a second one with the same text.
  EXPECT_STREQ(reply(1).area_tag, "ECHO3");
  EXPECT_STREQ(reply(1).text_file, "KP000002");
  EXPECT_STREQ(reply(2).area_tag, "ECHO2");
  EXPECT_STREQ(reply(3).area_tag, "ECHO3");
  // With one shared file, editing either reply would change the other too.
  EXPECT_STRNE(reply(3).text_file, reply(2).text_file);
  EXPECT_EQ(text_of(3), text_of(2));
  EXPECT_STREQ(reply(3).subject, "Subject 3");
  // The answered message's number survives every change.
  EXPECT_EQ(reply(0).reply_to, 70001u);
  EXPECT_EQ(reply(1).reply_to, 70002u);
  // The copy carries the number of the reply it was made from, the third.
  EXPECT_EQ(reply(3).reply_to, 70003u);

  // The printed reply: the heading, then the text file unchanged.
  EXPECT_EQ(printed_.substr(0, 4), "\r\n\r\n");
  EXPECT_NE(printed_.find(" Area : Echo Two "), std::string::npos);
  // Printing came after the cross-posting, so the total already includes the copy.
  EXPECT_NE(printed_.find("Msg#:  3 of 4"), std::string::npos);
  EXPECT_NE(printed_.find("Public"), std::string::npos);
  EXPECT_NE(printed_.find("From:  Ann Smith"), std::string::npos);
  EXPECT_NE(printed_.find("  To:  Reader 3"), std::string::npos);
  // Compares as many bytes from the end as the text file has, so the heading may have any length
  // but nothing may follow the text.
  EXPECT_EQ(printed_.substr(printed_.size() - text_of(2).size()), text_of(2));
  EXPECT_EQ(dir_.read("written.txt"), printed_);
}

TEST_F(OutboxTest, GatewayReplyShowsItsInternetAddressAndPrintsKilledAsDel) {
  // A gateway reply is addressed to "UUCP" in its record; the real address stands in the "To:"
  // line that opens its text file.
  dir_.write("works/reply/KPGATE01", "To: bob@example.net\r\n\r\nBody\r\n");
  StoredReply r;
  u4ncpy(r.from, "Ann Smith", sizeof r.from);
  u4ncpy(r.to, "UUCP", sizeof r.to);
  u4ncpy(r.subject, "Via gateway", sizeof r.subject);
  u4ncpy(r.text_file, "KPGATE01", sizeof r.text_file);
  u4ncpy(r.area_tag, "NETMAIL", sizeof r.area_tag);
  r.dest_zone = 2;
  r.dest_net = 2;
  r.gateway = 1;
  r.flags = kReplyNetmail | kReplyPrivate;
  ASSERT_TRUE(packet_->append_reply(r));
  // Before adding its line, the script saves the first two bytes it was given to a file named seen
  // in the current directory. "Bo" means it got the body, while "To" would mean the address line
  // was still there.
  u4ncpy(config().spell_checker,
         script("spell.sh", "head -c 2 \"$1\" > seen; printf 'Checked\\r\\n' >> \"$1\"\n").c_str(),
         sizeof config().spell_checker);
  // End picks the gateway reply, the last one appended, and is pressed again after K in case the
  // bar has moved. In the viewer, "spy" is three keys: S for the spell checker, P to print and Y
  // to confirm.
  start_scripted_screen("<End><snap list>k<End><Enter><snap view>spy<Esc><Esc>");
  Outbox box(*packet_);
  box.show();
  const ScreenSnapshot& list = snap("list");
  int row = -1;
  for (int n = 0; n < list.rows() && row < 0; ++n)
    if (list.row(n).find("Via gateway") != std::string::npos) row = n;
  ASSERT_GE(row, 0);
  EXPECT_NE(list.cp437[static_cast<std::size_t>(row)].find(" I Ann Smith"), std::string::npos);
  EXPECT_TRUE(list.contains("bob@example.net"));
  const ScreenSnapshot& view = snap("view");
  EXPECT_TRUE(view.contains("(Internet, UUCP -> 2:2/0)"));
  EXPECT_EQ(cp437_at(view, 3, 9, 15), "bob@example.net");
  EXPECT_EQ(cp437_at(view, 1, 29, 8), "-Pvt Net");
  EXPECT_FALSE(view.contains("To: bob@example.net"));  // the "To:" lines are not shown
  EXPECT_TRUE(view.contains("Body"));
  EXPECT_NE(printed_.find("Del Private"), std::string::npos);
  EXPECT_NE(printed_.find("  To:  bob@example.net"), std::string::npos);
  // The spell checker sees the text without the "To:" lines; they are put back afterwards.
  EXPECT_EQ(dir_.read("works/seen"), "Bo");
  EXPECT_EQ(dir_.read("works/reply/KPGATE01"), "To: bob@example.net\r\n\r\nBody\r\nChecked");
}

TEST_F(OutboxTest, ReplyTextsShowInTheLettersTheEditorWrote) {
  // Editors write UTF-8; a code page 437 byte that is not UTF-8 still shows as it did.
  dir_.write("works/reply/" + std::string(reply(0).text_file), "Привет, Jürgen \xC4\xC4\r\n");
  // C4 C4 is not valid UTF-8, so it shows as two line-drawing cells in both passes. With decoding
  // off, the two bytes of ü, C3 BC, show as two separate characters.
  for (const int16_t on : {1, 0}) {
    config().Decode_Messages = on;
    start_scripted_screen("<Home><Enter><snap view><Esc><Esc>");
    Outbox box(*packet_);
    box.show();
    const ScreenSnapshot& view = snap("view");
    // The row is found by a J and a comma because both are plain ASCII and look the same in either
    // pass, which the Cyrillic letters do not.
    int row = -1;
    for (int r = 0; r < view.rows() && row < 0; ++r)
      if (view.row(r).find("J") != std::string::npos && view.row(r).find(",") != std::string::npos)
        row = r;
    ASSERT_GE(row, 0) << view.text();
    EXPECT_NE(view.row(row).find(on ? "Привет, Jürgen ──" : "╨ƒ╤Ç╨╕╨▓╨╡╤é, J├╝rgen ──"),
              std::string::npos)
        << view.row(row);
  }
}

TEST_F(OutboxTest, SpellCheckerMissingAndReadOnlyTarget) {
  // The area list opens on the reply's own area, the second, so two steps down reach the fourth,
  // READONLY. The Enter after each snapshot dismisses the message.
  start_scripted_screen(
      "<Home><Enter>s<snap nospell><Enter>m<Down><Down><Enter><snap readonly><Enter><Esc><Esc>");
  Outbox box(*packet_);
  box.show();
  EXPECT_TRUE(
      snap("nospell").contains("Spell Checker not yet defined, pls update Kelpo.ini first"));
  EXPECT_TRUE(snap("readonly").contains("This is a read only area"));
  // The refused move must leave the stored area as it was.
  EXPECT_STREQ(reply(0).area_tag, "ECHO2");
}

TEST_F(OutboxTest, AltFSavesTheReplyToTheMailSentFolder) {
  fs::create_directories(dir_.file("folders"));
  const std::string folder = dir_.file("folders/MYBBS");
  // Must come before the outbox is shown, since Alt-F saves into the folder opened here.
  open_visit_folders({.sent = folder, .local_received = folder, .global_received = folder});
  // Alt-F is pressed twice on the second reply, answered once with Y and once with N, so exactly
  // one record is expected.
  start_scripted_screen("<Home><Down><Enter><Alt-f><snap ask>y<Alt-f>n<Esc><Esc>");
  Outbox box(*packet_);
  box.show();
  EXPECT_TRUE(snap("ask").contains("Save this reply to mail-sent folder"));
  RecordFile* sent = visit_sent_folder();
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->record_count(), 1u);
  char text[512] = {};
  // The record has to be read first: rf_read_text takes no record number and works on the one last
  // read.
  ASSERT_GT(rf_read(*sent, 0), 0);
  rf_read_text(*sent, text, sizeof text);
  EXPECT_NE(std::string(text).find("Text of reply 2"), std::string::npos) << text;
  close_visit_folders();
}

// SOUP: a mail and a news article, told apart in the rows and in the header block.
TEST_F(OutboxTest, SoupRowsAndHeaderShowMailAndNews) {
  // The configured packet type has to agree with the kind of the packet opened below.
  config().packet_type = kPacketSoup;
  ReplyPacketSetup setup;
  setup.kind = kPacketSoup;
  setup.up_load = dir_.file("upload");
  setup.host_dir = dir_.file("HOST");
  // A working directory of its own keeps this packet's files apart from those of the fixture's
  // packet, which is still open.
  setup.reply_work_dir = dir_.file("works/soup");
  setup.packet_id = "SOUPID";
  fs::create_directories(setup.reply_work_dir);
  ReplyPacket soup(setup);
  ASSERT_TRUE(soup.ensure_open());
  // Both replies get a name and an address, and only the second gets newsgroups. The news row must
  // therefore show comp.misc even though a "Bob" is there to be shown.
  for (const bool news : {false, true}) {
    ReplyRecord r;
    u4ncpy(r.from, "Ann Smith", sizeof r.from);
    u4ncpy(r.to, "Bob", sizeof r.to);
    u4ncpy(r.subject, news ? "An article" : "A letter", sizeof r.subject);
    u4ncpy(r.internet_address, "bob@example.org", sizeof r.internet_address);
    if (news) u4ncpy(r.newsgroups, "comp.misc", sizeof r.newsgroups);
    u4ncpy(r.text_file, news ? "KPNEWS01" : "KPMAIL01", sizeof r.text_file);
    u4ncpy(r.area_tag, "ECHO2", sizeof r.area_tag);
    dir_.write("works/soup/" + std::string(r.text_file), "Body\r\n");
    ASSERT_TRUE(soup.append_reply(stored_reply_of(r, kPacketSoup)));
  }
  start_scripted_screen("<Home><snap list><Enter><snap mail><Right><snap news><Esc><Esc>");
  Outbox(soup).show();
  const ScreenSnapshot& list = snap("list");
  int row = -1;
  for (int n = 0; n < list.rows() && row < 0; ++n)
    if (list.row(n).find("A letter") != std::string::npos) row = n;
  ASSERT_GE(row, 0);
  const std::string mail_row = list.cp437[static_cast<std::size_t>(row)];
  const std::string news_row = list.cp437[static_cast<std::size_t>(row + 1)];
  // The sender's name stands three cells into the row, so stepping back from it gives the same
  // origin that the other columns are measured from.
  const std::size_t left = mail_row.find("Ann Smith") - 3;
  EXPECT_EQ(mail_row.substr(left + 25, 3), "Bob");
  EXPECT_EQ(mail_row.substr(left + 69, 4), "mail");
  EXPECT_EQ(news_row.substr(left + 25, 9), "comp.misc");
  EXPECT_EQ(news_row.substr(left + 69, 4), "news");

  const ScreenSnapshot& mail = snap("mail");
  EXPECT_EQ(cp437_at(mail, 0, 9, 6), "E-mail");
  // The blanks are part of the check: no further word may follow "mail" in these cells.
  EXPECT_EQ(cp437_at(mail, 1, 30, 9), "mail     ");
  EXPECT_EQ(cp437_at(mail, 3, 9, 21), "Bob <bob@example.org>");
  const ScreenSnapshot& news = snap("news");
  EXPECT_EQ(cp437_at(news, 0, 9, 9), "comp.misc");
  EXPECT_EQ(cp437_at(news, 1, 30, 4), "news");
  EXPECT_EQ(cp437_at(news, 3, 9, 9), "comp.misc");
}

// An empty outbox starts a new message; without one stored it does not open.
TEST_F(OutboxTest, EmptyOutboxStartsANewMessageFirst) {
  ReplyPacketSetup setup;
  setup.kind = kPacketBluewave;
  setup.up_load = dir_.file("upload");
  setup.host_dir = dir_.file("HOST");
  setup.reply_work_dir = dir_.file("works/other");
  setup.packet_id = "OTHER";
  fs::create_directories(setup.reply_work_dir);
  ReplyPacket empty(setup);
  // Counts how often the outbox asks for a new message: once, and not again after the editor gave
  // nothing back.
  int composed = 0;
  OutboxHooks hooks = outbox_hooks();
  // The hooks refer to this test's local variables, so they may only be called while the test body
  // is running.
  hooks.compose_new = [&] {
    ++composed;
    return false;  // the editor did not save
  };
  set_outbox_hooks(hooks);
  start_scripted_screen("");  // no list may wait for a key
  Outbox(empty).show();
  EXPECT_EQ(composed, 1);

  // This time a reply is stored and success is reported, so the list opens with it. No KPFRESH1
  // text is written, since the test looks only at the row.
  hooks.compose_new = [&] {
    StoredReply r;
    u4ncpy(r.subject, "Fresh", sizeof r.subject);
    u4ncpy(r.text_file, "KPFRESH1", sizeof r.text_file);
    return empty.append_reply(r);
  };
  set_outbox_hooks(hooks);
  start_scripted_screen("<snap list><Esc>");
  Outbox(empty).show();
  EXPECT_TRUE(snap("list").contains("Fresh"));
}

// These helpers need no packet or screen, so the test does without the fixture.
TEST(OutboxText, GatewayLinesSplitAndJoined) {
  const ReplyText t = split_reply_text("To: bob@example.net\r\n\r\nBody\r\n", true);
  EXPECT_EQ(t.gateway_address, "bob@example.net");
  EXPECT_EQ(t.body, "Body\r\n");
  // Joining must give back exactly the bytes that were split, otherwise a spell check would alter
  // the address lines.
  EXPECT_EQ(joined_reply_text(t), "To: bob@example.net\r\n\r\nBody\r\n");
  // With the flag off, a leading "To:" line is ordinary text and stays in the body.
  EXPECT_EQ(split_reply_text("To: x\r\n\r\nBody", false).body, "To: x\r\n\r\nBody");
  EXPECT_EQ(split_reply_text("Body", true).gateway_address, "");
  // An address of 100 characters is cut to 72, and one without any line end behind it is still
  // accepted.
  EXPECT_EQ(split_reply_text("To: " + std::string(100, 'a'), true).gateway_address.size(), 72u);
  // Names from a damaged index never leave the reply directory.
  EXPECT_EQ(reply_text_path("../etc"), "");
  EXPECT_EQ(reply_text_path(".."), "");
  EXPECT_EQ(reply_text_path(""), "");
}

}  // namespace
}  // namespace kelpo
