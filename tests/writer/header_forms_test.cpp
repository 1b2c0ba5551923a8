/*
 * Drives the Fidonet, Internet mail and news header forms with scripted keys and checks what they
 * draw, which key they return and what they leave in the reply record. The script must be started
 * before the form is called, as the form takes its keys from it. A <snap name> mark in the script
 * keeps the screen of that moment, which the test reads by name after the form has returned. Where
 * a test passes hooks, they answer for the address book and the help; otherwise F9 uses the
 * address book shared by the whole run, which has to be loaded first and released afterwards.
 */
#include "writer/header_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "packets/area_info_file.h"
#include "platform/scripted_screen.h"
#include "settings/identity.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"
#include "writer/address_book.h"

namespace kelpo {
namespace {

using test::snap;

// Only the flags and the title vary between callers. The default title has ten characters, so
// centred on 80 columns it starts at (80 - 10) / 2 = 35, the column the layout test looks at.
AreaInfo area(uint16_t flags, const char* title = "Local Chat") {
  AreaInfo a;
  u4ncpy(a.area_number, "7", sizeof a.area_number);
  u4ncpy(a.echo_tag, "CHAT", sizeof a.echo_tag);
  u4ncpy(a.title, title, sizeof a.title);
  a.area_flags = flags;
  return a;
}

// Fills the Fidonet, Internet, copy and newsgroup fields together, so that a test can tell which
// of them a form clears on acceptance and which it leaves alone.
ReplyRecord record() {
  ReplyRecord r;
  u4ncpy(r.from, "Ann Smith", sizeof r.from);
  u4ncpy(r.to, "John Public", sizeof r.to);
  u4ncpy(r.subject, "Lunch", sizeof r.subject);
  u4ncpy(r.fido_address, "2:250/1", sizeof r.fido_address);
  u4ncpy(r.internet_address, "john@example.com", sizeof r.internet_address);
  u4ncpy(r.cc, "cc@example.com", sizeof r.cc);
  u4ncpy(r.newsgroups, "comp.misc", sizeof r.newsgroups);
  return r;
}

// The any-name flag lets an edited From be kept. The QWK case builds its flags without it to see
// the old name stay.
constexpr uint16_t kEchoArea = kAreaEcho | kAreaPosting | kAreaAnyName;
constexpr uint16_t kNetArea = kAreaNetmail | kAreaPosting | kAreaAnyName;

// Text of a snapshot row from a column (code page 437), trailing blanks cut.
std::string at(const ScreenSnapshot& s, int row, int col, int n) {
  std::string text = s.cp437[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(col),
                                                                   static_cast<std::size_t>(n));
  // For a blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(HeaderForms, FidonetEchoFormLayoutAndAcceptance) {
  ReplyRecord r = record();
  // The fields run Pvt, From, To, Subject. Two Enters pass the first two, the typed name replaces
  // the old To as a whole, and the Enter on Subject, the last field, accepts the form.
  start_scripted_screen("<snap form><Enter><Enter>Bob Brown<Enter><Enter>");
  FidonetFormOptions options;
  EXPECT_EQ(fidonet_form(r, area(kEchoArea), options), key::kEnter);
  const ScreenSnapshot& s = snap("form");
  // The corners put the frame on rows 8 to 13 and columns 1 to 78, which leaves rows 9 to 12 for
  // the four lines of fields.
  EXPECT_EQ(at(s, 8, 1, 1), "\xDA");
  EXPECT_EQ(at(s, 13, 78, 1), "\xD9");
  EXPECT_EQ(at(s, 8, 35, 10), "Local Chat");  // centred on the frame's top row
  EXPECT_EQ(at(s, 9, 3, 6), "Pvt  :");
  EXPECT_EQ(at(s, 11, 3, 6), "To   :");
  EXPECT_EQ(at(s, 9, 10, 1), "N");
  EXPECT_EQ(at(s, 10, 10, 35), "Ann Smith");
  EXPECT_EQ(s.attr(10, 10), 0x3B);
  EXPECT_EQ(s.attr(10, 60), 0x35);
  EXPECT_EQ(s.attr(11, 3), 0x70);
  EXPECT_EQ(s.cursor.row, 9);  // editing starts on the private field
  EXPECT_EQ(at(s, 24, 0, 30), " F1 - Help, Enter - Accept, \x18,");
  // Accepted: the edited fields, the area's flags and a time stamp; echo mail has no address.
  EXPECT_STREQ(r.to, "Bob Brown");
  EXPECT_STREQ(r.subject, "Lunch");
  EXPECT_STREQ(r.fido_address, "");
  EXPECT_STREQ(r.internet_address, "");
  EXPECT_EQ(r.is_private, 0);
  EXPECT_EQ(r.area_flags, kEchoArea);
  // The stamp differs from run to run, so only a lower bound can be checked.
  EXPECT_GT(r.time_stamp, 1700000000u);

  // A monochrome display shows the fields in 0x3E and edits them in 0x70.
  start_scripted_screen("<Enter><snap mono><Esc>", 25, true);
  // The snapshot is taken after one Enter, so row 10 (From) is being edited while row 9 (Pvt) is
  // merely shown.
  fidonet_form(r, area(kEchoArea), options);
  EXPECT_EQ(snap("mono").attr(9, 10), 0x3E);
  EXPECT_EQ(snap("mono").attr(10, 10), 0x70);
}

// Esc leaves the record exactly as it was, whatever the form had put in its copy.
TEST(HeaderForms, EscLeavesTheRecordUntouched) {
  const ReplyRecord before = record();
  // Comparing the raw bytes also catches a change in a field that the form never shows.
  const auto bytes = reply_record_bytes(before);
  FidonetFormOptions gateway;
  gateway.gateway = true;
  gateway.gateway_name = "UUCP";
  gateway.gateway_address = "2:2/0";
  struct Case {
    const char* what;
    std::function<KeyCode(ReplyRecord&)> run;
  };
  const Case cases[] = {
      {"echo", [](ReplyRecord& r) { return fidonet_form(r, area(kEchoArea), {}); }},
      {"net mail", [](ReplyRecord& r) { return fidonet_form(r, area(kNetArea), {}); }},
      {"gateway", [&](ReplyRecord& r) { return fidonet_form(r, area(kNetArea), gateway); }},
      {"internet", [](ReplyRecord& r) { return internet_mail_form(r, area(kAreaPosting)); }},
      {"news", [](ReplyRecord& r) { return news_form(r, area(kAreaPosting)); }},
  };
  for (const Case& c : cases) {
    ReplyRecord r = before;
    // One script serves all five forms: Y goes to whichever field comes first, the private flag in
    // a Fidonet form or the newsgroup in the news form. Later keys change more fields before Esc.
    start_scripted_screen("Y<Enter>Someone else<Down>x<Esc>");
    EXPECT_EQ(c.run(r), key::kEsc) << c.what;
    EXPECT_EQ(reply_record_bytes(r), bytes) << c.what;
  }
}

TEST(HeaderForms, FidonetChecksWhenAFieldIsLeft) {
  ReplyRecord r = record();
  // To emptied: the message, and the cursor stays; then a blank subject: no keeps it, yes
  // lets it stay empty.
  start_scripted_screen(
      "<Enter><Enter>x<Bksp><Enter><snap to>x<snap still>"
      "Bob<Enter>x<Bksp><Enter><snap subject>N<snap kept><Enter>Y");
  // Typing x and deleting it is how the script empties a field, since the first key replaces the
  // old text. The x after the message only closes it, which is why To ends as "Bob". After N the
  // cursor is still on Subject, so the next Enter asks again and Y accepts.
  EXPECT_EQ(fidonet_form(r, area(kEchoArea), {}), key::kEnter);
  EXPECT_TRUE(snap("to").contains("To: field should not be left blank"));
  EXPECT_EQ(snap("still").cursor.row, 11);
  EXPECT_TRUE(snap("subject").contains("Do you really want to leave the subject blank"));
  EXPECT_EQ(snap("kept").cursor.row, 12);
  EXPECT_STREQ(r.to, "Bob");
  EXPECT_STREQ(r.subject, "");
}

TEST(HeaderForms, NetmailPrivateOnlyAndQwkWidths) {
  // Private only: the field shows Y and editing starts on From; the address field is there.
  ReplyRecord r = record();
  start_scripted_screen("<snap form><Enter><Enter>3:633/2<Enter><Enter>");
  EXPECT_EQ(fidonet_form(r, area(kNetArea | kAreaPrivateOnly), {}), key::kEnter);
  EXPECT_EQ(at(snap("form"), 9, 10, 1), "Y");
  EXPECT_EQ(snap("form").cursor.row, 10);
  EXPECT_EQ(at(snap("form"), 11, 48, 7), "Addr :");
  // The address shares row 11 with To, its label at column 48 and its text from column 56.
  EXPECT_EQ(at(snap("form"), 11, 56, 20), "2:250/1");
  EXPECT_EQ(r.is_private, 1);
  EXPECT_STREQ(r.fido_address, "3:633/2");
  EXPECT_STREQ(r.internet_address, "");

  // QWK: names and subject take 25 characters; without the any-name flag From is not kept.
  r = record();
  const std::string thirty(30, 'z');
  start_scripted_screen("<Enter>" + thirty + "<Enter>" + thirty + "<Enter>" + thirty + "<Enter>");
  FidonetFormOptions qwk;
  qwk.packet_kind = kPacketQwk;
  EXPECT_EQ(fidonet_form(r, area(kAreaEcho | kAreaPosting), qwk), key::kEnter);
  EXPECT_STREQ(r.from, "Ann Smith");
  EXPECT_EQ(std::string(r.to), std::string(25, 'z'));
  EXPECT_EQ(std::string(r.subject), std::string(25, 'z'));
}

TEST(HeaderForms, GatewayVariantAndTheAddressBook) {
  ReplyRecord r = record();
  // The record's own address would fill the Inter field, and the blank-field message could not
  // appear.
  r.internet_address[0] = '\0';
  FidonetFormOptions gateway;
  gateway.gateway = true;
  gateway.gateway_name = "UUCP";
  gateway.gateway_address = "2:2/0";
  // Counts the calls so that the first choice lacks an Internet address, which the form must
  // refuse, and the second has one.
  int asked = 0;
  HeaderFormHooks hooks;
  std::string topic;
  hooks.help = [&](const char* t) { topic = t; };
  hooks.address_book = [&]() -> std::optional<AddressChoice> {
    ++asked;
    if (asked == 1) return AddressChoice{"Bob", "1:1/1", ""};
    return AddressChoice{"Bob", "1:1/1", "bob@example.net"};
  };
  // F1 asks for help, then two Enters reach the Inter field. Enter there brings the blank-field
  // message, the first F9 the message about the missing address, and the second F9 fills the
  // field. The last two Enters leave Inter and Subject.
  start_scripted_screen(
      "<F1><Enter><Enter><snap form><Enter><snap blank><Esc><F9><snap none><Esc><F9><Enter>"
      "<Enter>");
  EXPECT_EQ(fidonet_form(r, area(kNetArea), gateway, hooks), key::kEnter);
  EXPECT_EQ(topic, "helpget.new");
  EXPECT_EQ(at(snap("form"), 11, 3, 6), "Inter:");
  EXPECT_TRUE(snap("blank").contains("Internet address field should not be left blank"));
  EXPECT_TRUE(snap("none").contains("No Internet address found for this record"));
  EXPECT_STREQ(r.internet_address, "bob@example.net");
  // To and the Fidonet address are those of the gateway. "Bob" and 1:1/1 from the chosen entry are
  // not used.
  EXPECT_STREQ(r.to, "UUCP");
  EXPECT_STREQ(r.fido_address, "2:2/0");

  // Without a hook F9 opens the run's address book.
  test::TempDir dir;
  dir.write("book.adr", "Pat Example               *1:2/3\r\n");
  ASSERT_TRUE(run_address_book().load(dir.file("book.adr")));
  r = record();
  // F9 is pressed on To. Of the four Enters after the snapshot the first picks the entry and the
  // others leave To, Addr and Subject.
  start_scripted_screen("<Enter><Enter><F9><snap book><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(fidonet_form(r, area(kNetArea), {}), key::kEnter);
  // The book is shared by the run, so it is released here to keep its entries out of later tests.
  release_run_address_book();
  EXPECT_TRUE(snap("book").contains(" << Address Book >> "));
  EXPECT_STREQ(r.to, "Pat Example");
  EXPECT_STREQ(r.fido_address, "1:2/3");
}

// Used after <Home> to empty a field that holds a text of n characters.
std::string del_keys(std::size_t n) {
  std::string keys;
  for (std::size_t i = 0; i < n; ++i) keys += "<Del>";
  return keys;
}

TEST(HeaderForms, InternetMailForm) {
  test::TempDir dir;
  dir.write("friends.lst", "a@b\n");
  ReplyRecord r = record();
  HeaderFormHooks hooks;
  hooks.address_book = [] { return std::optional<AddressChoice>({"Bob", "", "bob@example.net"}); };
  // In the Bcc field a "#" followed by a wildcard opens a file picker. The picked path replaces
  // the mask and keeps the "#".
  const std::string mask = "#" + dir.path() + "/*.lst";
  const std::string missing = dir.path() + "/gone.txt";
  // F9 on To fills the name and the address together. The address is then emptied to get its
  // message and filled again by F9. Two Enters lead on to Cc, where F9 adds to the text already
  // there. After the picker the keys go to the F/A field, which refuses a missing file until the
  // path is deleted.
  start_scripted_screen(
      "<snap form><Enter><F9><Enter>x<Bksp><Enter><snap address><Esc>"
      "<F9><Enter><Enter><F9><Enter>" +
      mask + "<Enter><snap picker><Enter><snap picked>" + missing +
      "<Enter><snap attach><Esc><Home>" + del_keys(missing.size()) + "<Enter>");
  EXPECT_EQ(internet_mail_form(r, area(kAreaPosting), 9, hooks), key::kEnter);
  const ScreenSnapshot& s = snap("form");
  // Seven fields take rows 9 to 15, so the frame closes on row 16.
  EXPECT_EQ(at(s, 16, 78, 1), "\xD9");
  EXPECT_EQ(at(s, 15, 3, 6), "F/A  :");
  EXPECT_EQ(at(s, 11, 10, 68), "john@example.com");
  EXPECT_EQ(at(s, 13, 10, 68), "cc@example.com");
  EXPECT_TRUE(snap("address").contains("Internet address should not be left blank"));
  // The picker pads the seven letters of "friends" to eight before the extension.
  EXPECT_TRUE(snap("picker").contains("friends .lst"));
  EXPECT_EQ(at(snap("picked"), 14, 10, 68), "#" + dir.file("friends.lst"));
  EXPECT_TRUE(snap("attach").contains(missing + " does not exist"));
  EXPECT_STREQ(r.to, "Bob");
  EXPECT_STREQ(r.internet_address, "bob@example.net");
  // On Cc the chosen address is appended after a comma, where on To it replaced the old one.
  EXPECT_STREQ(r.cc, "cc@example.com,bob@example.net");
  EXPECT_EQ(std::string(r.bcc), "#" + dir.file("friends.lst"));
  EXPECT_STREQ(r.attach_file, "");
  EXPECT_STREQ(r.fido_address, "");
}

TEST(HeaderForms, NewsForm) {
  ReplyRecord r = record();
  HeaderFormHooks hooks;
  hooks.address_book = [] { return std::optional<AddressChoice>({"Bob", "", "bob@example.net"}); };
  // The newsgroup and then the subject are emptied, refused and typed anew. After the keywords two
  // Enters pass fields left as they are, and F9 on Reply-to takes only the Internet address of the
  // entry.
  start_scripted_screen(
      "<snap form>x<Bksp><Enter><snap groups><Esc>news.misc<Enter>x<Bksp><Enter>"
      "<snap subject><Esc>Hello<Enter>kw<Enter><Enter><Enter><F9><Enter>");
  EXPECT_EQ(news_form(r, area(kAreaPosting), 8, hooks), key::kEnter);
  const ScreenSnapshot& s = snap("form");
  EXPECT_EQ(at(s, 8, 1, 1), "\xDA");
  EXPECT_EQ(at(s, 15, 78, 1), "\xD9");
  EXPECT_EQ(at(s, 9, 3, 13), "Newsgroup   :");
  EXPECT_EQ(at(s, 14, 3, 13), "Reply-to    :");
  EXPECT_EQ(at(s, 9, 17, 60), "comp.misc");
  EXPECT_EQ(s.attr(9, 16), 0x35);
  EXPECT_TRUE(snap("groups").contains("Newsgroup field should not be left blank"));
  EXPECT_TRUE(snap("subject").contains("Subject field should not be left blank"));
  EXPECT_STREQ(r.newsgroups, "news.misc");
  EXPECT_STREQ(r.subject, "Hello");
  EXPECT_STREQ(r.keywords, "kw");
  EXPECT_STREQ(r.reply_to, "bob@example.net");
}

TEST(HeaderForms, ReadOnlyArea) {
  // The single Esc closes the message of the first call. The second area has the posting flag and
  // is let through.
  start_scripted_screen("<snap said><Esc>");
  EXPECT_FALSE(check_area_writable(area(kAreaEcho)));
  EXPECT_TRUE(snap("said").contains("This is a read only area"));
  EXPECT_TRUE(check_area_writable(area(kAreaPosting)));
}

}  // namespace
}  // namespace kelpo
