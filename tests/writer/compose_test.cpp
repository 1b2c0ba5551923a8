// Composing in-process: the stored record a ReplyRecord becomes, the message file's steps (tear
// line, gateway lines, the editor run and its saving test with scripts as editors) and whole
// compositions over a scripted screen, stored into a store that records what it gets.

#include "writer/compose.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packets/area_info_file.h"
#include "reader/area_config_list.h"
#include "reader/rfc_header_reader.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "support/record_bytes.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"
#include "writer/batch_import.h"
#include "writer/compose_steps.h"
#include "writer/message_file.h"
#include "writer/stored_reply.h"

#include "../reader/inf_fixture.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::snap;

// --- the stored record ---

TEST(StoredReply, FidonetDestinationPrivateAndGatewayMarks) {
  // The record has both a Fidonet address and an Internet address. For a Bluewave packet that pair
  // means mail through a gateway, which is what sets the gateway mark below.
  ReplyRecord r;
  u4ncpy(r.from, "Ann Smith", sizeof r.from);
  u4ncpy(r.to, "UUCP", sizeof r.to);
  // Eighty letters do not fit: the stored field has 72 bytes including its terminating zero, so 71
  // remain.
  u4ncpy(r.subject, std::string(80, 's').c_str(), sizeof r.subject);
  u4ncpy(r.fido_address, "2:250/1.3", sizeof r.fido_address);
  u4ncpy(r.internet_address, "bob@example.com", sizeof r.internet_address);
  u4ncpy(r.text_file, "KPABC123", sizeof r.text_file);
  u4ncpy(r.area_tag, "NETMAIL", sizeof r.area_tag);
  r.is_private = 1;
  r.time_stamp = 0x01020304;
  r.source_number = 513;
  r.area_flags = 0x31;

  // The checks go by byte offset, not by struct member, because the stored layout is what must
  // stay fixed. Numbers are little-endian, and the values with unequal bytes, such as 513, would
  // show a swapped order.
  std::vector<uint8_t> bytes(kStoredReplySize);
  stored_reply_to_bytes(stored_reply_of(r, kPacketBluewave), bytes);
  EXPECT_EQ(test::text_at(&bytes[0], 36), "Ann Smith");
  EXPECT_EQ(test::text_at(&bytes[72], 72), std::string(71, 's'));
  // The address text is split into four 16-bit words, zone, net, node and point, so "2:250/1.3"
  // becomes 2, 250, 1 and 3.
  EXPECT_EQ(test::le16(&bytes[144]), 2);
  EXPECT_EQ(test::le16(&bytes[146]), 250);
  EXPECT_EQ(test::le16(&bytes[148]), 1);
  EXPECT_EQ(test::le16(&bytes[150]), 3);
  EXPECT_EQ(test::le16(&bytes[152]), kReplyPrivate | kReplyNetmail);
  EXPECT_EQ(test::le16(&bytes[154]), kReplyNetmailMore);
  EXPECT_EQ(test::le32(&bytes[156]), 0x01020304u);
  EXPECT_EQ(test::le32(&bytes[160]), 513u);
  EXPECT_EQ(test::text_at(&bytes[164], 13), "KPABC123");
  EXPECT_EQ(test::text_at(&bytes[177], 21), "NETMAIL");
  EXPECT_EQ(test::le16(&bytes[198]), 0x31);
  // An odd offset: the record is packed, with no padding bytes before its numbers.
  EXPECT_EQ(test::le16(&bytes[213]), 1);           // gateway
  EXPECT_EQ(test::text_at(&bytes[220], 100), "");  // the address travels in the text

  // Echo mail: no destination, no marks. Back again, the destination reads as text.
  ReplyRecord echo = r;
  // The net mail and gateway marks come from the two addresses, so both must be emptied as well as
  // the private flag for the flags to be 0.
  echo.fido_address[0] = echo.internet_address[0] = '\0';
  echo.is_private = 0;
  const StoredReply e = stored_reply_of(echo, kPacketQwk);
  EXPECT_EQ(e.flags, 0);
  EXPECT_EQ(e.more_flags, 0);
  EXPECT_EQ(e.gateway, 0);
  EXPECT_STREQ(reply_record_of(stored_reply_of(r, kPacketBluewave), kPacketBluewave).fido_address,
               "2:250/1.3");
}

TEST(StoredReply, InternetRecordsKeepTheAddressAndTheHeaderTexts) {
  ReplyRecord r;
  u4ncpy(r.internet_address, "bob@example.com", sizeof r.internet_address);
  // A Fidonet address left in the record must not turn Internet mail into net mail: the zone word
  // and the flags are checked to be 0 below.
  u4ncpy(r.fido_address, "2:250/1", sizeof r.fido_address);  // no meaning for Internet mail
  u4ncpy(r.cc, "cc@example.com", sizeof r.cc);
  u4ncpy(r.newsgroups, "comp.misc", sizeof r.newsgroups);
  std::vector<uint8_t> bytes(kStoredReplyInternetSize);
  stored_reply_to_bytes(stored_reply_of(r, kPacketSoup), bytes);
  // Here the address is kept in the record itself, while for the gateway reply above the same
  // bytes were empty.
  EXPECT_EQ(test::text_at(&bytes[220], 100), "bob@example.com");
  EXPECT_EQ(test::le16(&bytes[144]), 0);
  EXPECT_EQ(test::le16(&bytes[152]), 0);
  EXPECT_EQ(test::text_at(&bytes[320], 81), "cc@example.com");
  // The offset comes to 900, beyond the end of the Cc field, so it needs the longer Internet
  // record.
  EXPECT_EQ(test::text_at(&bytes[320 + 892 - 312], 50), "comp.misc");
  // Goes back through the bytes rather than the struct, so that reading and writing are tested
  // against each other.
  const ReplyRecord back = reply_record_of(stored_reply_from_bytes(bytes), kPacketSoup);
  EXPECT_STREQ(back.cc, "cc@example.com");
  EXPECT_STREQ(back.newsgroups, "comp.misc");
}

TEST(FollowUp, ReferencesFoldedAndIncompleteIdentifiersDropped) {
  // 244 characters long. With the fold of two characters and the 41 of the Message-Id this would
  // make 287, too many for a 256-byte field. Half an identifier would match no message, so the
  // earlier references stay alone.
  const std::string long_refs = "<" + std::string(240, 'r') + "@x>";
  const struct {
    std::string refs, id, expected;
  } cases[] = {
      {"", "<a@b>", "<a@b>"},
      {"<x@y>", "<a@b>", "<x@y>\n <a@b>"},
      {"<x@y>", "", "<x@y>"},
      // The Message-Id does not fit the 256-byte field: it is dropped, not cut.
      {long_refs, "<an-id-too-long-for-the-rest@example.com>", long_refs},
  };
  for (const auto& c : cases)
    EXPECT_EQ(follow_up_references(c.refs, c.id, 256), c.expected) << c.refs << " " << c.id;
}

TEST(MailKind, QuestionsByPacketAndArea) {
  // This is a plain TEST without a fixture, so the settings are put back by hand at the end. The
  // loop uses EXPECT, which goes on after a failure, so that line is still reached.
  const ConfigRecord saved = config();
  AreaInfo echo, net;
  echo.area_flags = kAreaEcho | kAreaPosting;
  net.area_flags = kAreaNetmail | kAreaPosting;
  // QWK asks for the kind and, for "n" and "i", a second question, where "n" gives up. Esc depends
  // on the packet: it quits for QWK, but means net mail in a Bluewave net mail area. An Internet
  // packet asks nothing, even for the net mail area.
  const struct {
    int kind;
    const AreaInfo* area;
    const char* keys;
    MailKind expected;
  } cases[] = {
      {kPacketQwk, &echo, "e", MailKind::kEcho},
      {kPacketQwk, &echo, "ny", MailKind::kNetmail},
      {kPacketQwk, &echo, "nn", MailKind::kQuit},
      {kPacketQwk, &echo, "iy", MailKind::kInternet},
      {kPacketQwk, &echo, "<Esc>", MailKind::kQuit},
      {kPacketBluewave, &echo, "", MailKind::kEcho},  // nothing asked
      {kPacketBluewave, &net, "i", MailKind::kInternet},
      {kPacketBluewave, &net, "q", MailKind::kQuit},
      {kPacketBluewave, &net, "<Esc>", MailKind::kNetmail},
      {kPacketInternet, &net, "", MailKind::kEcho},
  };
  // In expert mode the QWK questions are skipped, and the rows with keys would have nothing to
  // answer.
  config().qwk_expert_mode = 0;
  for (const auto& c : cases) {
    start_scripted_screen(c.keys);
    EXPECT_EQ(choose_mail_kind(*c.area, c.kind), c.expected) << c.kind << " " << c.keys;
    // Keys left over would mean that fewer questions were asked than the row expects, even if the
    // result happened to be right.
    EXPECT_TRUE(script_exhausted()) << c.keys;
  }
  config() = saved;
}

// --- the message file ---

class MessageFileTest : public ::testing::Test {
 protected:
  // A script standing in for the editor.
  std::string editor(const std::string& name, const std::string& body) {
    // The full path is returned so that it can serve as the editor command; the script has to be
    // made executable before it can run.
    const std::string path = dir_.file(name);
    dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  test::TempDir dir_;
};

TEST_F(MessageFileTest, UniqueNamesInTheReplyDirectory) {
  // Creating the file claims its name, so the second call has to find another one even within the
  // same moment.
  MessageFile a = create_message_file(dir_.path());
  MessageFile b = create_message_file(dir_.path());
  ASSERT_TRUE(a.file && b.file);
  EXPECT_EQ(a.name.size(), 8u);
  EXPECT_EQ(a.name.substr(0, 2), "KP");
  EXPECT_NE(a.name, b.name);
  EXPECT_EQ(a.path, dir_.file(a.name));
  EXPECT_TRUE(fs::exists(b.path));
  // A directory that does not exist gives an empty file handle, which callers have to test before
  // writing.
  EXPECT_FALSE(create_message_file(dir_.file("missing")).file);
}

TEST_F(MessageFileTest, TearLineReplacesOneTrailingEnd) {
  const std::string tear = tear_line(kPacketBluewave);
  // One line end or a 0x1A at the end of the text is taken off, then "\r\n" and the tear line are
  // added. So "Hi" and "Hi\r\n" give the same result, while a blank line the user left at the end
  // stays. An empty file gets the "\r\n" too.
  const std::pair<std::string, std::string> cases[] = {
      {"Hi\r\n", "Hi\r\n" + tear}, {"Hi\r\n\r\n", "Hi\r\n\r\n" + tear},
      {"Hi\x1A", "Hi\r\n" + tear}, {"Hi", "Hi\r\n" + tear},
      {"", "\r\n" + tear},
  };
  for (const auto& [before, after] : cases) {
    dir_.write("m", before);
    ASSERT_TRUE(append_tear_line(dir_.file("m"), tear.c_str()));
    EXPECT_EQ(dir_.read("m"), after) << before;
  }
  dir_.write("g", "Body\r\n");
  // The lines go in front of the existing text, and the blank line after them separates the
  // address from the body.
  ASSERT_TRUE(insert_gateway_lines(dir_.file("g"), "bob@example.com"));
  EXPECT_EQ(dir_.read("g"), "To: bob@example.com\r\n\r\nBody\r\n");
  EXPECT_FALSE(append_tear_line(dir_.file("none"), tear.c_str()));
}

// The archive attribute tells whether the editor wrote the file, whatever its exit status.
TEST_F(MessageFileTest, EditorSavingIsToldByTheArchiveAttribute) {
  // "$1" is the message file. "fails" and "quits" both leave it alone and give the same result, so
  // the exit status plays no part. "replaces" moves a new file over the old name, as some editors
  // do when saving, and this too counts as saved.
  const struct {
    const char* name;
    std::string body;
    EditResult expected;
  } cases[] = {
      {"saves", "printf 'typed\\r\\n' >> \"$1\"\n", EditResult::kSaved},
      {"quits", "exit 0\n", EditResult::kNotSaved},
      {"fails", "exit 3\n", EditResult::kNotSaved},
      {"replaces", "printf 'new' > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"\n", EditResult::kSaved},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh message, so one script's output cannot count for the next.
    dir_.write("msg", "Hello\r\n");
    const std::string command = editor(c.name, c.body);
    start_scripted_screen("");
    EXPECT_EQ(edit_message_file(dir_.file("msg"), {.command = command.c_str()}), c.expected)
        << c.name;
  }
  // Reads what the last row left behind, so "replaces" has to stay the last of the cases.
  EXPECT_EQ(dir_.read("msg"), "new");

  // "@f" places the file name; without a command nothing runs.
  const std::string args = editor("args", "printf '%s' \"$2\" > \"$1\"\n");
  // With "@f" the file becomes the script's first argument and "second" its next. The script
  // writes "$2" into "$1", so the message text proves that both arrived in their places.
  const std::string command = args + " @f second";
  EXPECT_EQ(edit_message_file(dir_.file("msg"), {.command = command.c_str()}), EditResult::kSaved);
  EXPECT_EQ(dir_.read("msg"), "second");
  start_scripted_screen("<snap none><Enter>");
  // A command of blanks counts as no command at all: a message is shown and the file keeps its
  // text.
  EXPECT_EQ(edit_message_file(dir_.file("msg"), {.command = "  "}), EditResult::kNoEditor);
  EXPECT_TRUE(snap("none").contains("Editor not yet defined, pls update Kelpo.ini first"));
}

TEST_F(MessageFileTest, AnEditorThatCannotStartIsReportedAndNothingIsSaved) {
  dir_.write("msg", "Hello\r\n");
  start_scripted_screen("<snap missing><Enter><Enter>");
  // The failure to start is shown on the screen, but the caller sees the same result as when the
  // user leaves the editor without saving.
  EXPECT_EQ(edit_message_file(dir_.file("msg"), {.command = "/no/such/editor"}),
            EditResult::kNotSaved);
  EXPECT_FALSE(snap("missing").text().empty());
  EXPECT_EQ(dir_.read("msg"), "Hello\r\n");
}

// --- whole compositions ---

constexpr uint16_t kNet = kAreaNetmail | kAreaPosting | kAreaAnyName;
// The read-only area of the fixture has kAreaEcho without kAreaPosting, and that missing flag is
// what refuses new messages there.
constexpr uint16_t kEcho = kAreaEcho | kAreaPosting | kAreaAnyName;

// Sets up a small installation in a temporary directory: three areas, a script as editor and a
// store that keeps replies in memory. The message texts are still real files in works/reply, so
// tests compare both the stored records and the files.
class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings and the store are global; both are saved before anything below changes them, so
    // TearDown can put them back.
    saved_config_ = config();
    saved_store_ = reply_store();
    // The reply directory has to exist beforehand, since creating a message file in a missing
    // directory fails.
    fs::create_directories(dir_.file("works/reply"));
    derive_program_files(dir_.path() + "/");
    set_start_dir(dir_.path());
    // The order gives the numbers used by area(): 0 is NETMAIL, 1 is ECHO2 and 2 is READONLY. The
    // list shows them in the same order, which is what the Up, Down, Home and End keys in the
    // scripts rely on.
    std::string inf = test::inf_file({{"1", "NETMAIL", "Private netmail", kNet},
                                      {"2", "ECHO2", "Echo Two", kEcho},
                                      {"3", "READONLY", "Read only echo", kAreaEcho}});
    u4ncpy(inf.data() + 76, "Ann Smith", 43);  // the login name
    dir_.write("HOST.INF", inf);
    // Without an open area list no test here can work, so a failure ends the set-up.
    ASSERT_EQ(host_area_list().open(dir_.file("HOST.INF").c_str(), nullptr, nullptr), 1);

    config() = default_config_record();
    config().packet_type = kPacketBluewave;
    config().is_re_4_reply = 1;
    // The gateway's name and address. They become the destination of Internet mail sent from a net
    // mail area.
    u4ncpy(config().To, "UUCP", sizeof config().To);
    u4ncpy(config().Address, "2:2/0", sizeof config().Address);
    // The macro stands for the initials of the person quoted, so Bob Brown's lines start with "
    // BB> ".
    u4ncpy(config().Quote_Fido, " @mFinitial.> ", sizeof config().Quote_Fido);
    // The usual editor adds one line to the message. Its text shows that the editor ran and that
    // its change reached the stored file.
    use_editor("printf 'Typed\\r\\n' >> \"$1\"\n");

    // Opening and adding always succeed, and each record is kept in stored_. The function holds
    // `this`, so it must be taken out of the global store before the fixture goes away; TearDown
    // does that.
    set_reply_store({.open = [] { return true; },
                     .append =
                         [this](const StoredReply& r) {
                           stored_.push_back(r);
                           return true;
                         },
                     .write = {}});

    u4ncpy(source_.from, "Bob Brown", sizeof source_.from);
    u4ncpy(source_.to, "Ann Smith", sizeof source_.to);
    u4ncpy(source_.subject, "Lunch", sizeof source_.subject);
    source_.message_number = 7;
    source_.flags = 1;  // private
    // The sender's address is 1:234/6, which becomes the destination when a reply goes out as net
    // mail.
    source_.origin_zone = 1;
    source_.origin_net = 234;
    source_.origin_node = 6;
  }
  void TearDown() override {
    set_reply_store(saved_store_);
    config() = saved_config_;
    host_area_list().close();
  }

  // Replaces the editor for the compositions that follow, so a test may switch to one that does
  // not save halfway through.
  void use_editor(const std::string& body) {
    dir_.write("editor.sh", "#!/bin/sh\n" + body);
    fs::permissions(dir_.file("editor.sh"), fs::perms::owner_all);
    u4ncpy(config().editor, dir_.file("editor.sh").c_str(), sizeof config().editor);
  }
  AreaInfo area(int n) { return host_area_list().info().record(n); }
  // The result points to the fixture's header and text and to the area passed in, so the area must
  // live as long as the source is used. The tests keep it in a local variable for this reason.
  ReplySource reply_source(const AreaInfo& a) {
    ReplySource s;
    s.header = &source_;
    s.area = &a;
    s.text = text_.c_str();
    s.length = text_.size();
    return s;
  }
  // The text of the only stored reply.
  std::string stored_text() {
    // An EXPECT, because ASSERT cannot be used in a function that returns a value. The test below
    // it then keeps an empty list from being indexed.
    EXPECT_EQ(stored_.size(), 1u);
    if (stored_.empty()) return "";
    return dir_.read(std::string("works/reply/") + stored_[0].text_file);
  }
  // Lists what is in the reply directory, so tests can see files left behind by compositions that
  // were given up. The order of the names is not fixed.
  std::vector<std::string> reply_files() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.file("works/reply")))
      names.push_back(e.path().filename().string());
    return names;
  }

  test::TempDir dir_;
  ConfigRecord saved_config_;
  ReplyStore saved_store_;
  std::vector<StoredReply> stored_;
  FtiRecord source_;
  // Has one line of each kind that quoting treats in its own way: plain text, a line already
  // quoted, a tear line and an origin line.
  std::string text_ =
      "Can we meet at noon on Friday?\r\n"
      " AS> an old quote\r\n"
      "--- SomeTosser 1.0\r\n"
      " * Origin: Bob's board (1:234/6)\r\n";
};

// A reply moved from the echo into net mail: the originating-area line, Esc at the kind
// question giving net mail, the quote with the sender's initials, the editor's text.
TEST_F(ComposeTest, NetmailReplyFromAnEchoWithEscAtTheKindQuestion) {
  const AreaInfo echo = area(1);
  // The bar starts on the source's area, so Up moves from ECHO2 to NETMAIL. After Esc the "y"
  // accepts quoting, and five Enters go through the net mail form with its address field.
  start_scripted_screen(
      "<Up><Enter><snap kind><Esc>y<snap form><Enter><Enter><Enter><Enter><Enter>");
  ASSERT_TRUE(prepare_reply(reply_source(echo)));
  EXPECT_TRUE(snap("kind").contains("Please choose : N) net mail, I) internet, Q) quit"));
  EXPECT_TRUE(snap("form").contains("Addr :"));
  ASSERT_EQ(stored_.size(), 1u);
  const StoredReply& r = stored_[0];
  EXPECT_STREQ(r.to, "Bob Brown");
  EXPECT_STREQ(r.subject, "Re: Lunch");
  EXPECT_STREQ(r.area_tag, "NETMAIL");
  EXPECT_EQ(r.reply_to, 7u);
  EXPECT_EQ(r.flags, kReplyPrivate | kReplyNetmail);
  EXPECT_EQ(r.dest_zone, 1);
  EXPECT_EQ(r.dest_net, 234);
  EXPECT_EQ(r.dest_node, 6);
  const std::string text = stored_text();
  // rfind with position 0 can match at the start alone, so this tests that the text begins with
  // the line. It names the area the message came from, since the reply now leaves it.
  EXPECT_EQ(text.rfind(">>> Originating Area: Echo Two\r\n", 0), 0u) << text;
  EXPECT_NE(text.find(" BB> Can we meet at noon on Friday?\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" AS> an old quote"), std::string::npos) << text;
  // The quoted tear and origin lines are altered, "---" to "-!-" and "*" to "!", so they cannot be
  // taken for those of the reply itself.
  EXPECT_NE(text.find(" BB> -!- SomeTosser"), std::string::npos) << text;
  EXPECT_NE(text.find(" BB> ! Origin"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 7), "Typed\r\n");
}

// The reply stays in its area: no originating line. The tear line follows the user's text.
TEST_F(ComposeTest, EchoReplyInPlaceGetsTheTearLine) {
  config().add_tear_line = 1;
  const AreaInfo echo = area(1);
  // Enter keeps the source's area, "n" declines quoting, and four Enters go through the echo form.
  // No kind question is asked for an echo in a Bluewave packet.
  start_scripted_screen("<Enter>n<Enter><Enter><Enter><Enter>");
  ASSERT_TRUE(prepare_reply(reply_source(echo)));
  ASSERT_EQ(stored_.size(), 1u);
  // The private mark is taken over from the source, whose flags are 1, and stays although the
  // reply goes to an echo.
  EXPECT_EQ(stored_[0].flags, kReplyPrivate);  // the echo form clears the destination
  EXPECT_EQ(stored_[0].dest_zone, 0);
  const std::string text = stored_text();
  EXPECT_EQ(text.find("Originating"), std::string::npos);
  EXPECT_EQ(text.find("BB>"), std::string::npos);  // quoting declined
  // The editor's line ends with "\r\n", so the tear line follows it directly without a blank line
  // between.
  const std::string end = std::string("Typed\r\n") + tear_line();
  EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
}

// Internet mail through the gateway: the gateway's name and address in the record, the
// recipient's address in the text's first lines.
TEST_F(ComposeTest, GatewayReplyStartsWithTheToLines) {
  const AreaInfo net = area(0);
  // At the kind question "i" chooses Internet, and "n" declines quoting. The address is typed in
  // the third of the form's four fields.
  start_scripted_screen("<Enter>in<Enter><Enter>bob@example.com<Enter><Enter>");
  ASSERT_TRUE(prepare_reply(reply_source(net)));
  ASSERT_EQ(stored_.size(), 1u);
  // To and the zone are the gateway's, "UUCP" and 2:2/0 from the settings, not those of Bob, who
  // wrote the source. His typed address is found in the text instead.
  EXPECT_STREQ(stored_[0].to, "UUCP");
  EXPECT_EQ(stored_[0].dest_zone, 2);
  EXPECT_EQ(stored_[0].gateway, 1);
  EXPECT_EQ(stored_text().rfind("To: bob@example.com\r\n\r\n", 0), 0u) << stored_text();
}

TEST_F(ComposeTest, QwkExpertModeGoesStraightToTheFormAsEcho) {
  config().packet_type = kPacketQwk;
  config().qwk_expert_mode = 1;
  const AreaInfo a = area(0);
  ReplySource s = reply_source(a);
  s.text = nullptr;  // a new message to the sender (E in the viewer)
  // The script starts in the form: no area list, kind question or quoting question comes first.
  // The area is the net mail one, yet the form has no address field and the net mail flag stays
  // off.
  start_scripted_screen("<snap form><Enter><Enter><Enter><Enter>");
  ASSERT_TRUE(prepare_reply(s));
  EXPECT_FALSE(snap("form").contains("Addr :"));
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_STREQ(stored_[0].to, "Bob Brown");
  EXPECT_EQ(stored_[0].flags & kReplyNetmail, 0);
}

TEST_F(ComposeTest, ForwardNotEditedIsStoredAsWritten) {
  // This editor would leave "edited" in the text, so its absence at the end proves that answering
  // "n" to the proceed question skipped the editor and still stored the message.
  use_editor("echo edited >> \"$1\"\n");
  config().packet_type = kPacketQwk;
  config().qwk_expert_mode = 1;
  u4ncpy(config().Fwd_start, "* Forwarded from @mFname.", sizeof config().Fwd_start);
  const AreaInfo a = area(1);
  start_scripted_screen("<Enter><Enter><Enter><Enter><Enter><snap proceed>n");
  ASSERT_TRUE(prepare_reply(reply_source(a), {.forward = true}));
  EXPECT_TRUE(snap("proceed").contains("Proceed to message text"));
  const std::string text = stored_text();
  EXPECT_EQ(text.rfind("* Forwarded from Bob Brown\r\n", 0), 0u) << text;
  // A forwarded text keeps its lines as they were, without initials in front, unlike a quoted
  // reply.
  EXPECT_NE(text.find("\r\nCan we meet at noon on Friday?\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("edited"), std::string::npos);
}

// New messages: in a read-only area nothing is written; in an echo to "ALL"; an editor that
// does not save stores nothing and leaves no file.
TEST_F(ComposeTest, NewMessagesReadOnlyEchoAndUnsaved) {
  // End goes to READONLY, the last area. The refusal comes before any form is shown, and the last
  // Enter answers the message.
  start_scripted_screen("<End><Enter><snap ro><Enter>");
  EXPECT_FALSE(compose(nullptr));
  EXPECT_TRUE(snap("ro").contains("This is a read only area"));

  // Home and Down reach ECHO2 wherever the bar stood before. Three Enters keep the preset fields,
  // and the subject is typed in the fourth.
  start_scripted_screen("<Home><Down><Enter><snap form><Enter><Enter><Enter>Hello all<Enter>");
  ASSERT_TRUE(compose(nullptr));
  EXPECT_TRUE(snap("form").contains("To   : ALL"));
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_STREQ(stored_[0].subject, "Hello all");
  EXPECT_STREQ(stored_[0].from, "Ann Smith");

  // From here on the editor ends without touching the file, which counts as not saved.
  use_editor("exit 1\n");
  start_scripted_screen("<Home><Down><Enter><Enter><Enter><Enter>x<Enter><snap unsaved><Enter>");
  EXPECT_FALSE(compose(nullptr));
  EXPECT_TRUE(snap("unsaved").contains("not saved"));
  // Still the one reply from the step before. The directory must hold just its file too, so the
  // file of the unsaved message has been removed.
  EXPECT_EQ(stored_.size(), 1u);
  EXPECT_EQ(reply_files(), std::vector<std::string>{stored_[0].text_file});
}

// Esc in the form and Q at the kind question end composing without a file left behind.
TEST_F(ComposeTest, LeavingBeforeTheEditorLeavesNoFile) {
  const AreaInfo net = area(0);
  // The first script quits at the kind question. The second chooses net mail, accepts quoting and
  // leaves the form with Esc, so it gets further before giving up.
  for (const char* script : {"<Enter>q", "<Enter>ny<Esc>"}) {
    start_scripted_screen(script);
    EXPECT_FALSE(prepare_reply(reply_source(net))) << script;
    EXPECT_TRUE(reply_files().empty()) << script;
  }
  EXPECT_TRUE(stored_.empty());
}

// I: the body is the picked file, taken from the start directory; the editor never runs.
TEST_F(ComposeTest, ImportCopiesThePickedFile) {
  // If the editor ran after all, "edited" would be added and the comparison of the whole text at
  // the end would fail.
  use_editor("echo edited >> \"$1\"\n");
  fs::create_directories(dir_.file("start"));
  dir_.write("start/body.txt", "Imported body\r\n");
  // Set after SetUp chose the temporary directory itself, so that the file picker opens on a
  // directory holding body.txt and End lands on that file.
  set_start_dir(dir_.file("start"));
  start_scripted_screen(
      "<Home><Down><Enter><Enter><Enter><Enter>Imp<Enter><snap pick><End><Enter>");
  ASSERT_TRUE(compose(nullptr, {.import = true}));
  EXPECT_TRUE(snap("pick").contains("body")) << snap("pick").text();
  EXPECT_EQ(stored_text(), "Imported body\r\n");
}

// Internet mail answers the reply address with the source's Cc; a SOUP news follow-up takes
// its newsgroups and references. Both are stored with their header texts.
TEST_F(ComposeTest, InternetReplyAndSoupFollowUpTakeTheirHeaders) {
  const std::string text =
      "From: Bob Brown <bob@example.com>\n"
      "Reply-To: list@example.com\n"
      "CC: carol@example.com\n"
      "Message-Id: <m1@example.com>\n"
      "Newsgroups: comp.misc\n"
      "References: <r0@example.com>\n"
      "\n"
      "Can we meet at noon?\n";
  const AreaInfo first = area(0);
  for (int kind : {kPacketInternet, kPacketSoup}) {
    SCOPED_TRACE(kind);
    // Both passes share one fixture, and the checks expect a single stored reply in each.
    stored_.clear();
    config().packet_type = static_cast<int16_t>(kind);
    // For these packets the zone field holds the place where the body starts, just after the blank
    // line, and not a Fidonet zone. The header reader gets the same number as the length of the
    // header part.
    source_.origin_zone = static_cast<uint16_t>(text.find("\n\n") + 2);
    // The net field is reused in the same way: kRfcNews marks the source as a news article, which
    // leads the SOUP pass to the news form.
    source_.origin_net = kind == kPacketSoup ? kRfcNews : 0;
    RfcHeaderReader headers;
    headers.set(text.data(), text.size(), source_.origin_zone);
    ReplySource s = reply_source(first);
    s.text = text.c_str();
    s.length = text.size();
    s.headers = &headers;
    // Internet: no area list; quoting declined; the mail form's seven fields. SOUP: News;
    // the news form's six fields.
    start_scripted_screen(kind == kPacketInternet
                              ? "n<Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
                              : "ny<Enter><Enter><Enter><Enter><Enter><Enter>");
    ASSERT_TRUE(prepare_reply(s));
    ASSERT_EQ(stored_.size(), 1u);
    const ReplyRecord r = reply_record_of(stored_[0], kind);
    EXPECT_STREQ(r.subject, "Re: Lunch");
    if (kind == kPacketInternet) {
      EXPECT_STREQ(r.internet_address, "bob@example.com");
      EXPECT_STREQ(r.cc, "carol@example.com");
      // Mail names the message it answers in In-Reply-To, taken from the source's Message-Id. The
      // source's newsgroups are not taken over.
      EXPECT_STREQ(r.in_reply_to, "<m1@example.com>");
      EXPECT_STREQ(r.newsgroups, "");
    } else {
      EXPECT_STREQ(r.newsgroups, "comp.misc");
      // The source's own references come first, then its Message-Id on a folded line, as
      // follow_up_references builds them. In-Reply-To stays empty for news.
      EXPECT_STREQ(r.references, "<r0@example.com>\n <m1@example.com>");
      EXPECT_STREQ(r.in_reply_to, "");
    }
  }
}

TEST(BatchImport, MessagesSplitAtSubjectLines) {
  // The mark is found in any case and after leading blanks, and blanks before the subject are
  // dropped. Text before the first mark belongs to the first message, and the "#to:" line is left
  // out of it. Each line comes out ending in "\r\n", including the last, which had no end.
  const std::vector<BatchMessage> m = split_batch_messages(
      "Before the first\r\n"
      "  #SUBJ:   One\r\n"
      "#to: Somebody\r\n"
      "first body\n"
      "#subj:Two\n"
      "#Subj: Three\n"
      "third body\n"
      "last line without end");
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0].subject, "One");
  EXPECT_EQ(m[0].text, "Before the first\r\nfirst body\r\n");
  EXPECT_EQ(m[1].subject, "Two");
  // A mark followed at once by the next one still makes a message, with an empty text.
  EXPECT_EQ(m[1].text, "");
  EXPECT_EQ(m[2].subject, "Three");
  EXPECT_EQ(m[2].text, "third body\r\nlast line without end\r\n");
  // Empty input gives no message at all, while text without a mark gives one with an empty
  // subject. A subject is cut at 89 characters.
  EXPECT_TRUE(split_batch_messages("").empty());
  EXPECT_EQ(split_batch_messages("#subj: " + std::string(100, 'x'))[0].subject.size(), 89u);
  EXPECT_EQ(split_batch_messages("no subject at all\n")[0].subject, "");
}

// Three "#subj:" messages become three replies with the form's header and their own subjects;
// a message without one takes the form's.
TEST_F(ComposeTest, BatchImportAddsOneReplyPerMessage) {
  fs::create_directories(dir_.file("start"));
  dir_.write("start/batch.txt",
             "Intro\r\n#subj: First\r\nOne\r\n#subj: Second\r\nTwo\r\n#subj: Third\r\nThree\r\n");
  set_start_dir(dir_.file("start"));
  // The form is filled in once for the whole batch, with "Batch" as its subject; the file is
  // picked after it.
  start_scripted_screen("<Home><Down><Enter><Enter><Enter><Enter>Batch<Enter><End><Enter>");
  EXPECT_EQ(batch_import(), 3);
  ASSERT_EQ(stored_.size(), 3u);
  const char* subjects[] = {"First", "Second", "Third"};
  const char* texts[] = {"Intro\r\nOne\r\n", "Two\r\n", "Three\r\n"};
  // Replies are stored in the order of the file, and each has a text file of its own. The
  // recipient and the area come from the shared form.
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(stored_[i].subject, subjects[i]);
    EXPECT_STREQ(stored_[i].to, "ALL");
    EXPECT_STREQ(stored_[i].area_tag, "ECHO2");
    EXPECT_EQ(dir_.read(std::string("works/reply/") + stored_[i].text_file), texts[i]);
  }

  // The same file now has no mark, so its one message has no subject and takes "Batch" from the
  // form. It is added after the three earlier replies, hence the check of the last one.
  dir_.write("start/batch.txt", "No subject here\r\n");
  start_scripted_screen("<Home><Down><Enter><Enter><Enter><Enter>Batch<Enter><End><Enter>");
  EXPECT_EQ(batch_import(), 1);
  EXPECT_STREQ(stored_.back().subject, "Batch");
  start_scripted_screen("<Esc>");
  // Leaving at the first step returns 0, the number of replies added.
  EXPECT_EQ(batch_import(), 0);
}

}  // namespace
}  // namespace kelpo
