// The address book and the address conversions: entry lines, Fidonet addresses read and
// written, origin lines, Internet addresses made for Fidonet users, the list's rows, sorting,
// F9 of every header form over the run's book, and the capture form.

#include "writer/address_book.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "packets/area_info_file.h"
#include "reader/line_splitter.h"
#include "settings/config_record.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"
#include "writer/fidonet_address.h"
#include "writer/header_forms.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::snap;

// Eleven letters and fifteen blanks. The '*' or '$' that opens an address follows straight after,
// the same layout address_entry_line writes, so the expected strings below can be built from it.
const std::string kPat = "Pat Example               ";  // padded to 26 columns

TEST(AddressBook, EntryLinesSplitIntoNameAndAddresses) {
  // The long rows fix where fields are clipped: a name at 35 characters, a Fidonet address at 19
  // and an Internet address at 67. The name is clipped before an address is made from it, so fifty
  // 'N' give 35 'n' in front of the '@'. Addresses may come in either order, and text between
  // them, such as "remark", is dropped.
  const struct {
    std::string line;
    AddressEntry::Kind kind;
    std::string name, fido, internet, text;
  } cases[] = {
      {kPat + "*1:2/3$pat@example.org", AddressEntry::kEntry, "Pat Example", "1:2/3",
       "pat@example.org", ""},
      // Without an Internet address one is made from the Fidonet address.
      {kPat + "*1:2/3", AddressEntry::kEntry, "Pat Example", "1:2/3",
       "pat.example@f3.n2.z1.fidonet.org", ""},
      {kPat + "$pat@example.org", AddressEntry::kEntry, "Pat Example", "", "pat@example.org", ""},
      {kPat + "$pat@example.org*2:3/4.5", AddressEntry::kEntry, "Pat Example", "2:3/4.5",
       "pat@example.org", ""},
      {kPat + "*1:2/3 remark $pat@x", AddressEntry::kEntry, "Pat Example", "1:2/3", "pat@x", ""},
      {"Name only", AddressEntry::kEntry, "Name only", "", "", ""},
      {std::string(50, 'N') + "*1:1/1", AddressEntry::kEntry, std::string(35, 'N'), "1:1/1",
       std::string(35, 'n') + "@f1.n1.z1.fidonet.org", ""},
      {kPat + "*" + std::string(30, '9'), AddressEntry::kEntry, "Pat Example", std::string(19, '9'),
       "", ""},
      {kPat + "$" + std::string(90, 'a'), AddressEntry::kEntry, "Pat Example", "",
       std::string(67, 'a'), ""},
      {";Friends", AddressEntry::kComment, "", "", "", "Friends"},
      {"*met at the fair", AddressEntry::kRemark, "", "", "", "met at the fair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const AddressEntry e = split_address_line(c.line.c_str());
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.fido_address, c.fido);
    // A row with a Fidonet address and an empty expected Internet address is not compared here.
    // That is the row of nines, where an address may be made from the clipped digits; the row is
    // about the clipping alone.
    if (!c.internet.empty() || c.fido.empty()) {
      EXPECT_EQ(e.internet_address, c.internet);
    }
    EXPECT_EQ(e.text, c.text);
  }
  // The last argument picks the mark before the address: false writes '*' for a Fidonet address,
  // true writes '$' for an Internet one. The name is padded to 26 columns either way.
  EXPECT_EQ(address_entry_line("Pat Example", "1:2/3", false), kPat + "*1:2/3");
  EXPECT_EQ(address_entry_line("Pat Example", "p@x", true), kPat + "$p@x");
}

TEST(AddressBook, FidonetAddressesParsedFormattedAndMadeInternet) {
  // Parts missing from the text read as 0, and words before the first number are skipped. A point
  // of 0 is left out when written, so "2:345/6." comes back as "2:345/6", while zone 0 is written
  // out. The last row wraps: 70000 - 65536 = 4464.
  const struct {
    const char* text;
    FidonetAddress address;
    const char* formatted;
  } cases[] = {
      {"2:345/6.7", {2, 345, 6, 7}, "2:345/6.7"}, {"1:2/3", {1, 2, 3, 0}, "1:2/3"},
      {"  at 3:4/5", {3, 4, 5, 0}, "3:4/5"},      {"2:345/6.", {2, 345, 6, 0}, "2:345/6"},
      {"345/6", {0, 345, 6, 0}, "0:345/6"},       {"", {0, 0, 0, 0}, "0:0/0"},
      {"70000:1/1", {4464, 1, 1, 0}, "4464:1/1"},  // 16-bit fields keep their low bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const FidonetAddress a = parse_fidonet_address(c.text);
    EXPECT_EQ(a.zone, c.address.zone);
    EXPECT_EQ(a.net, c.address.net);
    EXPECT_EQ(a.node, c.address.node);
    EXPECT_EQ(a.point, c.address.point);
    EXPECT_EQ(format_fidonet_address(a), c.formatted);
  }

  // The domain runs from the smallest part to the largest, and the p label appears just when there
  // is a point. Names are lowercased, outer blanks go, and a run of blanks becomes one dot, so "
  // Pat   Q  EXAMPLE " gives "pat.q.example".
  const struct {
    const char *fido, *name, *internet;
  } made[] = {
      {"2:345/6.7", "Pat Example", "pat.example@p7.f6.n345.z2.fidonet.org"},
      {"1:2/3", "Pat Example", "pat.example@f3.n2.z1.fidonet.org"},
      {"1:2/3", "  Pat   Q  EXAMPLE ", "pat.q.example@f3.n2.z1.fidonet.org"},
      // Read as the address book reads it: no zone is zone 0.
      {"345/6", "Pat", "pat@f6.n345.z0.fidonet.org"},
      {"345/6.2", "Pat", "pat@p2.f6.n345.z0.fidonet.org"},
  };
  for (const auto& m : made) EXPECT_EQ(fidonet_internet_address(m.fido, m.name), m.internet);
  // The 150 letters alone would pass the limit, so the result is cut to 99 characters and the
  // domain is lost.
  EXPECT_EQ(fidonet_internet_address("1:2/3", std::string(150, 'a').c_str()).size(), 99u);

  // The address is taken from the last parenthesis, so "(b)" in a board's name does no harm. Words
  // before the number are skipped, a missing ")" is accepted, and a line without parentheses gives
  // an empty address.
  const struct {
    const char *line, *address;
  } origins[] = {
      {" * Origin: The Board (2:345/6.7)", "2:345/6.7"},
      {" * Origin: No address", ""},
      {" * Origin: A (b) board (at 1:2/3)", "1:2/3"},
      {" * Origin: Open (1:2/3", "1:2/3"},
  };
  for (const auto& o : origins)
    EXPECT_EQ(origin_address_of(o.line, std::strlen(o.line), 100), o.address) << o.line;
}

// The settings and the run's address book are global, so each test starts from default settings
// and puts back what it found.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_config_ = config();
    config() = default_config_record();
  }
  void TearDown() override {
    // The book loaded by one test must not stay for the next one, whose temporary directory is
    // another.
    release_run_address_book();
    config() = saved_config_;
  }
  // Writes the text as the book file and loads it as the run's book, the one the viewer and F9
  // use. A failed ASSERT leaves just this helper, not the calling test, though the test is still
  // marked as failed.
  void book(const std::string& text) {
    dir_.write("kelpo.adr", text);
    ASSERT_TRUE(run_address_book().load(dir_.file("kelpo.adr")));
  }
  test::TempDir dir_;
  ConfigRecord saved_config_;
};

TEST_F(AddressBookTest, RowsShowAddressesAndCommentsInTheirColours) {
  book(kPat + "*1:2/3$pat@example.org\r\n" + "Fido Only                 *2:3/4\r\n" +
       "Net Only                  $net@example.org\r\n;Friends\r\n*a remark");
  start_scripted_screen("<snap book><Esc>");
  view_address_book();
  const ScreenSnapshot& s = snap("book");
  EXPECT_TRUE(s.contains(" << Address Book >> "));
  // The rows of the list by their first entry; columns from the window's left edge.
  int first = -1;
  // The loop stops at the first match, since `first` is then no longer negative. The window's
  // place on the screen is thus found rather than assumed.
  for (int r = 0; r < s.rows() && first < 0; ++r)
    if (s.row(r).find("Pat Example") != std::string::npos) first = r;
  // Stops the test if the entry was not found, as -1 would otherwise become an index. Above 2, the
  // heading two rows up is a valid row too.
  ASSERT_GT(first, 2);
  // The CP437 form has one byte for each column, so an offset in the string is also a screen
  // column.
  const std::string& heading = s.cp437[static_cast<std::size_t>(first - 2)];
  const int left = static_cast<int>(heading.find('\xB3')) + 1;  // inside the frame
  // Rows are screen rows, but columns count from inside the frame. The attr() calls below take
  // screen columns, so they add `left` themselves.
  auto at = [&](int row, int col, std::size_t n) {
    return s.cp437[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(left + col), n);
  };
  // Each heading stands over its column.
  EXPECT_EQ(at(first - 2, 37, 12), "FIDO address");
  EXPECT_EQ(at(first - 2, 59, 8), "Internet");
  EXPECT_EQ(at(first - 1, 0, 5), "\xC4\xC4\xC4\xC4\xC4");
  EXPECT_EQ(at(first, 1, 11), "Pat Example");
  EXPECT_EQ(at(first, 37, 5), "1:2/3");
  EXPECT_EQ(at(first, 59, 13), "pat@example.o");
  // This entry has just 2:3/4 in the file; its Internet address is made on loading or display and
  // starts with the name and the node.
  EXPECT_EQ(at(first + 1, 59, 13), "fido.only@f4.");
  // Without a Fidonet address the Internet address moves to the Fidonet column, where it has room
  // for its whole length.
  EXPECT_EQ(at(first + 2, 37, 15), "net@example.org");
  // Comments and remarks start at the left edge, with a blank where the ';' or '*' stood in the
  // file, and each kind has its own attribute.
  EXPECT_EQ(at(first + 3, 0, 9), " Friends ");
  EXPECT_EQ(s.attr(first + 3, left + 1), 0x30);
  EXPECT_EQ(at(first + 4, 0, 10), " a remark ");
  EXPECT_EQ(s.attr(first + 4, left + 1), 0x20);
  // Taken from the second entry, because the bar opens on the first line of the book and would
  // change the attribute there.
  EXPECT_EQ(s.attr(first + 1, left + 1), 0x2F);
}

TEST_F(AddressBookTest, SortingIgnoresCaseKeepsEqualLinesAndReplacesTheWholeFile) {
  // The lines mix upper and lower case, hold "Ann b" twice and end without a line end. Sorting has
  // to keep both equal lines and give "last" its own "\r\n".
  book("zed\r\nAnn b\r\nann a\r\nBob\r\nAnn b\r\n;c\r\nlast");
  // A second link to the same file shows how the book is saved. Writing in place would change both
  // names; a rename over kelpo.adr leaves this one with the old text.
  fs::create_hard_link(dir_.file("kelpo.adr"), dir_.file("before.adr"));
  ASSERT_TRUE(run_address_book().sort_file());
  EXPECT_EQ(dir_.read("kelpo.adr"), ";c\r\nann a\r\nAnn b\r\nAnn b\r\nBob\r\nlast\r\nzed\r\n");
  // A new file was renamed over the name: the old one is whole under its other link.
  EXPECT_EQ(dir_.read("before.adr"), "zed\r\nAnn b\r\nann a\r\nBob\r\nAnn b\r\n;c\r\nlast");
  EXPECT_EQ(run_address_book().count(), 7);
  // A sorted book is not written again.
  fs::remove(dir_.file("before.adr"));
  // Links the sorted file again. A rewrite through a new file would leave kelpo.adr with a link
  // count of 1, so the 2 checked below proves that nothing was written.
  fs::create_hard_link(dir_.file("kelpo.adr"), dir_.file("before.adr"));
  ASSERT_TRUE(run_address_book().sort_file());
  EXPECT_EQ(fs::hard_link_count(dir_.file("kelpo.adr")), 2u);

  // An added entry with its remark goes at the end, then everything is sorted.
  config().Sort_Address = 1;
  start_scripted_screen("");
  // The remark is stored as a line of its own, "*neighbour". Sorting treats lines singly, so it
  // moves to the top, as '*' comes before ';' and the letters, and no longer stands beside Carl.
  ASSERT_TRUE(add_to_address_book(address_entry_line("Carl", "1:1/1", false), "neighbour"));
  EXPECT_EQ(dir_.read("kelpo.adr"), "*neighbour\r\n;c\r\nann a\r\nAnn b\r\nAnn b\r\nBob\r\n" +
                                        address_entry_line("Carl", "1:1/1", false) +
                                        "\r\nlast\r\nzed\r\n");
}

TEST_F(AddressBookTest, SettingNamesTheBookRelativeToTheHome) {
  // The home directory is given with its trailing slash, because file names are appended to it.
  derive_program_files(dir_.path() + "/");
  dir_.write("friends.adr", "x\r\n");
  // A bare name is looked up in the home directory and a full path is taken as it is. A missing
  // file, a pattern or an empty setting falls back to the default book.
  EXPECT_EQ(address_book_path("friends.adr"), dir_.file("friends.adr"));
  EXPECT_EQ(address_book_path(dir_.file("friends.adr").c_str()), dir_.file("friends.adr"));
  EXPECT_EQ(address_book_path("missing.adr"), program_files().address_book);
  EXPECT_EQ(address_book_path("*.adr"), program_files().address_book);
  EXPECT_EQ(address_book_path(""), program_files().address_book);
}

TEST_F(AddressBookTest, F9FillsEveryHeaderFormFromTheBook) {
  book(";Friends\r\n" + kPat + "*1:2/3\r\n" + "Net Only                  $net@example.org\r\n" +
       "Nobody\r\n");
  auto area = [](uint16_t flags) {
    AreaInfo a;
    u4ncpy(a.echo_tag, "A", sizeof a.echo_tag);
    a.area_flags = flags;
    return a;
  };
  const uint16_t echo = kAreaEcho | kAreaPosting | kAreaAnyName;
  const uint16_t net = kAreaNetmail | kAreaPosting | kAreaAnyName;
  // Fills each field a pick may overwrite with a known old value, so a check tells a real change
  // from a field that was empty anyway.
  auto fresh = [] {
    ReplyRecord r;
    u4ncpy(r.from, "Me", sizeof r.from);
    u4ncpy(r.to, "Old", sizeof r.to);
    u4ncpy(r.subject, "Subj", sizeof r.subject);
    u4ncpy(r.internet_address, "old@x", sizeof r.internet_address);
    u4ncpy(r.newsgroups, "misc", sizeof r.newsgroups);
    return r;
  };

  // Echo form: the name into To. The book's first line is a comment: Enter on it changes
  // nothing. The book keeps its bar where the last pick left it.
  ReplyRecord r = fresh();
  // Two Enters lead to To, the third of the echo form's four fields. After the pick, two more
  // leave To and the subject and end the form.
  start_scripted_screen("<Enter><Enter><F9><Enter><snap kept><F9><Down><Enter><Enter><Enter>");
  EXPECT_EQ(fidonet_form(r, area(echo), {}), key::kEnter);
  EXPECT_EQ(snap("kept").cp437[11].substr(10, 4), "Old ");
  EXPECT_STREQ(r.to, "Pat Example");

  // Net mail: the name and the Fidonet address.
  r = fresh();
  // Home comes first because the bar still stands on the last pick; Down then goes from the
  // comment to Pat. The form has one field more than the echo form, the address, hence the extra
  // Enter at the end.
  start_scripted_screen("<Enter><Enter><F9><Home><Down><Enter><Enter><Enter><Enter>");
  EXPECT_EQ(fidonet_form(r, area(net), {}), key::kEnter);
  EXPECT_STREQ(r.to, "Pat Example");
  EXPECT_STREQ(r.fido_address, "1:2/3");

  // Gateway: the Internet address, made from the Fidonet one; an entry without any warns.
  r = fresh();
  FidonetFormOptions gateway;
  gateway.gateway = true;
  gateway.gateway_name = "UUCP";
  gateway.gateway_address = "2:2/0";
  // End goes to "Nobody", which has no address of either kind, so the message appears and no field
  // is filled. Esc leads back to the form, and the second F9 picks Pat from the same field.
  start_scripted_screen(
      "<Enter><Enter><F9><End><Enter><snap none><Esc><F9><Home><Down><Enter><Enter><Enter>");
  EXPECT_EQ(fidonet_form(r, area(net), gateway), key::kEnter);
  EXPECT_TRUE(snap("none").contains("No Internet address found for this record"));
  EXPECT_STREQ(r.internet_address, "pat.example@f3.n2.z1.fidonet.org");

  // Internet mail: in To the name and the address; in Cc the address after a ",".
  r = fresh();
  u4ncpy(r.cc, "a@b", sizeof r.cc);
  // To is the second field and Cc the fifth of seven. The first pick is Net Only, two lines below
  // the comment; the second is Pat, whose address is made from 1:2/3 and joined to the "a@b"
  // already in Cc.
  start_scripted_screen(
      "<Enter><F9><Home><Down><Down><Enter><Enter><Enter><Enter><F9><Home><Down><Enter><Enter>"
      "<Enter><Enter>");
  EXPECT_EQ(internet_mail_form(r, area(kAreaPosting), 9), key::kEnter);
  EXPECT_STREQ(r.to, "Net Only");
  EXPECT_STREQ(r.internet_address, "net@example.org");
  EXPECT_STREQ(r.cc, "a@b,pat.example@f3.n2.z1.fidonet.org");

  // News: the Internet address into Reply-to.
  r = fresh();
  // Reply-to is the sixth and last field, so five Enters come before F9, and one after the pick
  // ends the form.
  start_scripted_screen("<Enter><Enter><Enter><Enter><Enter><F9><Home><Down><Down><Enter><Enter>");
  EXPECT_EQ(news_form(r, area(kAreaPosting), 8), key::kEnter);
  EXPECT_STREQ(r.reply_to, "net@example.org");
}

TEST_F(AddressBookTest, CaptureFormTakesTheEditedTexts) {
  CaptureTexts texts{"Pat Example", "1:2/3", ""};
  // The two Enters accept the name and the address given in `texts`; what is typed then goes into
  // the remarks, and the last Enter ends the form.
  start_scripted_screen("<snap form><Enter><Enter>met at the fair<Enter>");
  ASSERT_TRUE(address_capture_form(false, texts, {}));
  const ScreenSnapshot& s = snap("form");
  // Unlike the list test above, columns here count from the screen's left edge.
  auto at = [&](int row, int col, std::size_t n) {
    return s.cp437[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(col), n);
  };
  EXPECT_EQ(at(8, 33, 14), " Fido Address ");
  EXPECT_EQ(at(10, 3, 6), "Name :");
  EXPECT_EQ(s.attr(10, 3), 10);
  EXPECT_EQ(at(12, 3, 6), "Addrs:");
  EXPECT_EQ(at(14, 3, 6), "Rmks :");
  EXPECT_EQ(at(12, 10, 5), "1:2/3");
  EXPECT_EQ(s.attr(12, 10), 15);
  EXPECT_EQ(s.attr(8, 1), 14);
  EXPECT_EQ(texts.remarks, "met at the fair");
  EXPECT_EQ(texts.name, "Pat Example");

  start_scripted_screen("<snap form><Esc>");
  // Esc makes the form return false. The first argument chooses the title: true for an Internet
  // address, false for a Fidonet one.
  EXPECT_FALSE(address_capture_form(true, texts, {}));
  EXPECT_TRUE(snap("form").row(8).find(" Internet Address ") != std::string::npos);
}

}  // namespace
}  // namespace kelpo
