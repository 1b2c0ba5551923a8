/*
 * Drives the message list window over generated packets with scripted keys, then compares the
 * screen cells, colours, status bytes and row order with what the packet's own headers call for. A
 * test alters the packet's files or the order setting first, then builds an OpenArea, which loads
 * the packet, opens one area and places the list. Filling builds the row index from the header
 * records, and running it plays the script, whose named snapshots are read afterwards. The order
 * setting and the configuration are shared by lists, so they must be set before the fill that is
 * to use them. Status bytes belong to the open area and may be changed between fills.
 */
#include "reader/message_list_window.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "packets/message_base.h"
#include "reader/message_index.h"
#include "reading_fixture.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

using test::cells;
using test::GeneratedPacket;
using test::snap;

// The list where the reader puts it on 25 rows: headings on row 3, rows 5 to 19 from column 2.
constexpr int kTop = 5, kBottom = 19, kLeft = 2;
// With kLeft at 2 these are columns 3, 4, 11, 33 and 55. The names and the subject are compared
// over 20 cells, so the subject check ends at column 74, inside the right edge of 77 given to
// place().
constexpr int kStateCol = kLeft + 1, kNumberCol = kLeft + 2, kFromCol = kLeft + 9,
              kToCol = kLeft + 31, kSubjectCol = kLeft + 53;

std::string trimmed(std::string s) {
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased and the result is empty.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The row counts from the top of the list, not of the screen: row 0 is screen row 5. Only 20 cells
// are read, so a longer sender name comes back cut.
std::string from_at(const ScreenSnapshot& s, int row) {
  return trimmed(cells(s, kTop + row, kFromCol, 20));
}

// One area of a generated packet open, with the message list over it.
class OpenArea {
 public:
  // The order matters: entry() looks into p.base, which needs the loaded packet, and the list gets
  // the base only once the area is open. The packet is held by reference and must outlive this
  // object, so tests declare it first.
  OpenArea(GeneratedPacket& p, int area) : p_(p), area_(area) {
    EXPECT_TRUE(p.load());
    EXPECT_EQ(open_area(*p.base, "DEMO", entry()), 1);
    list.set_base(p.base.get());
    list.place(kTop, kLeft, kBottom, 77);
  }
  // Closing here lets a test open the same packet again in the next turn of a loop, as the tests
  // that go through the sort orders do.
  ~OpenArea() { close_area(*p_.base); }

  AreaEntry& entry() { return p_.base->areas().at(static_cast<std::size_t>(area_)); }
  // Without a filter the area's headers are all taken. The result is the number of rows listed,
  // which can be less than the area's total when the header file is shorter or the gathering is
  // stopped.
  int fill(const MessageFilter& filter = nullptr) {
    return list.fill(entry().fti_offset, entry().total, filter);
  }
  // The status entry is looked up by the header's offset in the header file: the area's start plus
  // the record's index times the record size. The pointer leads to the live bytes, so a test can
  // set flags through it before a fill and read them after a run.
  uint8_t* status(int record) {
    return xti_entry(*p_.base, entry().fti_offset + static_cast<uint32_t>(record) * kFtiRecordSize);
  }
  // Starts the screen with `script`, fills the list and runs it until the script leaves it.
  KeyCode run(const std::string& script) {
    // The script has to be in place before the fill, since gathering already looks for a waiting
    // key and may ask a question.
    start_scripted_screen(script);
    fill();
    return list.run();
  }

  MessageListWindow list;

 private:
  GeneratedPacket& p_;
  int area_;
};

using MessageListTest = test::ReadingTest;

// Statuses are set before the run so that rows 0 to 2 show three different states. The keys then
// go down to row 3 and mark it; marking moves the bar on, which is why the bar is expected on row
// 4.
TEST_F(MessageListTest, RowsShowStateNumbersNamesAndSubjects) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "6", "--personal", "2"});
  OpenArea a(p, 0);
  a.status(0)[0] = kXtiRead;
  a.status(1)[0] = kXtiRead | kXtiReplied;
  // Row 2 is both read and marked for deletion. Its state cell must show the deletion mark, while
  // its colour still follows the read flag.
  a.status(2)[1] = kXtiDelMark;
  a.status(2)[0] = kXtiRead;
  EXPECT_EQ(a.run("<Down><Down><Down>m<snap list><Esc>"), key::kEsc);
  const ScreenSnapshot& s = snap("list");

  // Positions in this string count from kLeft, so the 9, 31 and 53 are the same offsets as in the
  // From, To and Subject columns.
  std::string heading(62, ' ');
  heading.replace(3, 5, "Msg #").replace(9, 6, " From ").replace(31, 4, " To ");
  heading.replace(53, 9, " Subject ");
  EXPECT_EQ(cells(s, 3, kLeft, 62), heading);
  EXPECT_EQ(s.attr(3, kLeft + 3), fg_with_bg(ui_colors.flag_fg_third, ui_colors.list_text));
  EXPECT_EQ(cells(s, 4, kLeft, 76), std::string(76, '\xC4'));
  // The packet form of the status row: the open packet's name at column 65 (none here).
  EXPECT_EQ(trimmed(cells(s, 24, 0, 80)),
            " F1,Ent-View, E/I-Enter/Import, M-Mark, W-Write, F9-Sort, L-List None");
  EXPECT_EQ(cells(s, 24, 65, 4), "None");
  EXPECT_EQ(cells(s, 23, 60, 17), "List order:[Msg#]");
  EXPECT_EQ(s.attr(23, 60), 15);

  // One character for each row: read, replied, marked for deletion, marked with M, and two
  // untouched rows. Replied wins over read on row 1, whose status holds both flags.
  const std::string states = {'*', '~', '-', '\x10', ' ', ' '};
  for (int r = 0; r < 6; ++r) {
    const FtiRecord h = p.header(r);
    const int row = kTop + r;
    EXPECT_EQ(cells(s, row, kStateCol, 1), std::string(1, states[static_cast<std::size_t>(r)]))
        << r;
    // The number is set to the left and filled with blanks to six cells, so row 0 must show "1"
    // and five blanks.
    EXPECT_EQ(cells(s, row, kNumberCol, 6), (std::to_string(r + 1) + "     ").substr(0, 6));
    EXPECT_EQ(trimmed(cells(s, row, kFromCol, 20)), std::string(h.from).substr(0, 20));
    EXPECT_EQ(trimmed(cells(s, row, kToCol, 20)), std::string(h.to).substr(0, 20));
    EXPECT_EQ(trimmed(cells(s, row, kSubjectCol, 20)),
              std::string(subject_without_re(h.subject)).substr(0, 20));
    // Personal wins over read; the bar (row 4) keeps its colour.
    Attribute want = ui_colors.list_text;
    // The tests run from weakest to strongest: read changes the foreground, a personal message
    // replaces that foreground, and the bar replaces the whole attribute. Another order would
    // expect the wrong colour on a row where two of them meet.
    if (r <= 2) want = fg_with_bg(ui_colors.flag_fg_first, want);
    if (compare_nocase(h.to, "Demo User") == 0) want = fg_with_bg(ui_colors.flag_fg_third, want);
    if (r == 4) want = ui_colors.list_bar;
    EXPECT_EQ(s.attr(row, kFromCol), want) << r;
  }
  // Makes sure the generated data has a reply prefix on row 1. Without one the subject check above
  // could pass even if the list showed prefixes unchanged.
  EXPECT_NE(std::string(p.header(1).subject).rfind("Re: ", 0), std::string::npos);
}

TEST_F(MessageListTest, DelMarkToggles) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "3"});
  OpenArea a(p, 0);
  // Both letter cases act on the same row, so K leaves the bar where it is, unlike M, which moves
  // it on.
  a.run("k<snap on>K<snap off><Esc>");
  EXPECT_EQ(cells(snap("on"), kTop, kStateCol, 1), "-");
  EXPECT_EQ(cells(snap("off"), kTop, kStateCol, 1), " ");
  EXPECT_EQ(a.status(0)[1] & kXtiDelMark, 0);
  // The second run fills the list anew and starts with the bar at the top, so one Down reaches
  // record 1.
  a.run("<Down>k<Esc>");
  EXPECT_EQ(a.status(1)[1] & kXtiDelMark, kXtiDelMark);
}

TEST_F(MessageListTest, MarksStayWithTheirMessagesAcrossOrders) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "8"});
  // The first snapshot comes before the second mark, so it shows one marked row. The three later
  // F9 keys pass through the To and Subject orders back to number order, so the marks have to
  // survive four sorts.
  OpenArea a(p, 0);
  // Mark the first message by number, then the last by sender; back in number order both
  // marks are where they were put.
  a.run("m<F9><snap from><End>m<F9><F9><F9><snap number><Esc>");
  std::vector<std::string> froms;
  for (int r = 0; r < 8; ++r) froms.push_back(p.header(r).from);
  // Finds the sender that sorts last with letter case ignored, which is the row End goes to in
  // sender order.
  const auto last_by_from = std::max_element(froms.begin(), froms.end(), [](auto& x, auto& y) {
    return compare_nocase(x.c_str(), y.c_str()) < 0;
  });
  // The two marks must fall on different messages, or the count of two at the end could not hold.
  ASSERT_NE(*last_by_from, froms[0]);
  const ScreenSnapshot& by_from = snap("from");
  EXPECT_EQ(cells(by_from, 23, 60, 17), "List order:[From]");
  for (int r = 0; r < 8; ++r) {
    // The marked row is recognised by its sender, which works because the first sender's name
    // occurs once among these eight messages. Generated data that repeated it would make the test
    // expect marks on rows nobody marked.
    const bool marked = from_at(by_from, r) == froms[0];
    EXPECT_EQ(cells(by_from, kTop + r, kStateCol, 1), marked ? "\x10" : " ") << r;
  }
  const ScreenSnapshot& by_number = snap("number");
  EXPECT_EQ(cells(by_number, 23, 60, 17), "List order:[Msg#]");
  for (int r = 0; r < 8; ++r) {
    const bool marked = r == 0 || froms[static_cast<std::size_t>(r)] == *last_by_from;
    EXPECT_EQ(cells(by_number, kTop + r, kStateCol, 1), marked ? "\x10" : " ") << r;
  }
  EXPECT_EQ(a.list.index().marked_count(), 2);
}

TEST_F(MessageListTest, OrderStepsBelow200AndIsAskedFrom200) {
  // The fifth step shows that the cycle closes. The blanks after "[To]" bring it to six
  // characters, so that with "List order:" it fills the 17 cells compared.
  const std::vector<std::string> steps = {"[From]", "[To]  ", "[Subj]", "[Msg#]", "[From]"};
  {
    // 199 is the largest size at which F9 steps without asking. The big area is the second one,
    // hence index 1.
    GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "1", "--big-area", "199"});
    OpenArea a(p, 1);
    a.run("<F9><snap 0><F9><snap 1><F9><snap 2><F9><snap 3><F9><snap 4><Esc>");
    EXPECT_EQ(a.list.count(), 199);
    for (int i = 0; i < 5; ++i) {
      const ScreenSnapshot& s = snap(std::to_string(i));
      EXPECT_EQ(cells(s, 23, 60, 17), "List order:" + steps[static_cast<std::size_t>(i)]) << i;
      EXPECT_FALSE(s.contains("Ordered by")) << i;
    }
    // In sender order the rows run alphabetically, letter case aside.
    const ScreenSnapshot& s = snap("0");
    // Fifteen rows are visible, giving fourteen neighbouring pairs to compare. Equal names are
    // allowed.
    for (int r = 1; r <= kBottom - kTop; ++r)
      EXPECT_LE(compare_nocase(from_at(s, r - 1).c_str(), from_at(s, r).c_str()), 0) << r;
  }
  {
    // One message more and F9 asks. Esc at the question does not keep number order: the list is in
    // sender order afterwards. The letters are accepted in either case.
    GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "1", "--big-area", "200"});
    OpenArea a(p, 1);
    a.run("<F9><snap ask><Esc><snap esc><F9>s<snap subject><F9>M<snap number><F9>t<Esc>");
    EXPECT_EQ(a.list.count(), 200);
    EXPECT_TRUE(snap("ask").contains(" Ordered by : F) From, T) To, S) Subject, M) Message # "));
    EXPECT_EQ(cells(snap("esc"), 23, 60, 17), "List order:[From]");
    EXPECT_EQ(cells(snap("subject"), 23, 60, 17), "List order:[Subj]");
    EXPECT_EQ(cells(snap("number"), 23, 60, 17), "List order:[Msg#]");
    // The order chosen last is the setting the next list starts with.
    EXPECT_EQ(message_list_order(), kOrderTo);
  }
}

TEST_F(MessageListTest, SubjectsSortWithoutTheirReply) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "5"});
  const std::vector<std::string> subjects = {"Banana", "Cherry", "RE:   apple", "Apple",
                                             "Re: Apple"};
  // The subject field starts at byte 72 of the record and is 72 bytes wide. The fields are written
  // before OpenArea loads the packet, so the list is built from the new subjects.
  for (int r = 0; r < 5; ++r) p.set_header_field(r, 72, 72, subjects[static_cast<std::size_t>(r)]);
  set_message_list_order(kOrderSubject);
  OpenArea a(p, 0);
  a.run("<snap subject><Esc>");
  const ScreenSnapshot& s = snap("subject");
  std::vector<std::string> shown;
  for (int r = 0; r < 5; ++r) shown.push_back(trimmed(cells(s, kTop + r, kSubjectCol, 20)));
  // The three apple subjects come first whether or not they had a prefix, and the blanks after
  // "RE:" are gone as well. Comparing without letter case leaves the order among the three open.
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(compare_nocase(shown[static_cast<std::size_t>(r)].c_str(), "apple"), 0) << r;
  EXPECT_EQ(shown[3], "Banana");
  EXPECT_EQ(shown[4], "Cherry");
  EXPECT_EQ(cells(s, 23, 60, 17), "List order:[Subj]");
}

// Equal keys come by message number, in every order, whatever the file order of the headers;
// the list is long enough for the sort to partition rather than only insert.
TEST_F(MessageListTest, EqualKeysComeByMessageNumber) {
  // 61 is prime, so multiplying by 7 and taking the remainder gives each number from 1 to 61 once.
  // Record 0 gets 1, record 1 gets 8, and record 9 gets 63 % 61 + 1 = 3, well away from the file
  // order.
  constexpr int kMessages = 61;
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", std::to_string(kMessages)});
  for (int r = 0; r < kMessages; ++r) {
    // The three subjects make two keys, since the first two differ only by the reply prefix. With
    // two senders and a single addressee, each order has long runs of equal keys.
    const char* subject[] = {"Archivers", "Re: Archivers", "Bluewave"};
    p.set_header_field(r, 0, 36, r % 2 ? "Ann" : "Bob");
    p.set_header_field(r, 36, 36, "All");
    p.set_header_field(r, 72, 72, subject[r % 3]);
    const int number = (r * 7) % kMessages + 1;  // a permutation, unlike the file order
    p.set_header_word(r, 164, static_cast<uint16_t>(number));
  }
  for (int order : {kOrderFrom, kOrderTo, kOrderSubject}) {
    // The setting is read when the list is filled, so it is set before a fresh OpenArea is made
    // for each order.
    set_message_list_order(order);
    OpenArea a(p, 0);
    start_scripted_screen("");
    ASSERT_EQ(a.fill(), kMessages);
    FtiRecord previous, header;
    ASSERT_TRUE(a.list.index().read_header(0, previous));
    for (int row = 1; row < kMessages; ++row) {
      ASSERT_TRUE(a.list.index().read_header(row, header));
      const char* key_before = order == kOrderFrom ? previous.from
                               : order == kOrderTo ? previous.to
                                                   : subject_without_re(previous.subject);
      const char* key = order == kOrderFrom ? header.from
                        : order == kOrderTo ? header.to
                                            : subject_without_re(header.subject);
      // Only neighbours with equal keys are checked here. As the numbers are all different, the
      // earlier row must have the strictly smaller one.
      if (compare_nocase(key_before, key) == 0) {
        EXPECT_LT(previous.message_number, header.message_number)
            << "order " << order << ", row " << row << ": " << key;
      }
      previous = header;
    }
  }
}

// The orders built from prepared keys are those of the comparison they stand for: the raw
// 21-byte keys compared by compare_nocase (the subject without its leading "Re:"), equal keys
// by message number and then in file order. Generated headers, and every third one given an
// awkward key: reply prefixes alone or doubled, the bytes between the letter ranges, accented
// letters, keys equal only in their first 21 bytes, full-width keys, repeated numbers.
TEST_F(MessageListTest, OrdersMatchTheRawKeyComparison) {
  const std::vector<std::string> awkward = {"",
                                            "Re:",
                                            "re:   ",
                                            "RE:x",
                                            "Re: Re: apple",
                                            "Re:apple",
                                            " Re: a",
                                            "rE:  A",
                                            "apple",
                                            "APPLE",
                                            "[apple]",
                                            "_apple",
                                            "`apple",
                                            "{apple",
                                            "@apple",
                                            "Zebra",
                                            "zebra\x82",
                                            "\x82zebra",
                                            "\x90tude",
                                            "\xe9t\xe9",
                                            "~",
                                            "aaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                                            "aaaaaaaaaaaaaaaaaaaaaB",
                                            "Re: aaaaaaaaaaaaaaaaaaaaaaaaa",
                                            "Re:\taab",
                                            "Re:  "};
  // A fixed seed makes the generator give the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 random(20);
  for (int kind : {kPacketBluewave, kPacketQwk}) {
    constexpr int kMessages = 2400;
    GeneratedPacket p(
        kind, {"--areas", "1", "--messages", std::to_string(kMessages), "--all", "--seed", "11"});
    // The header file is edited as plain bytes in memory and written back before OpenArea loads
    // it. The size check guards the offsets computed below.
    std::string fti = p.dir.read(p.fti_name());
    ASSERT_EQ(fti.size(), static_cast<std::size_t>(kMessages) * kFtiRecordSize);
    for (int r = 0; r < kMessages; r += 3) {
      char* h = fti.data() + static_cast<std::size_t>(r) * kFtiRecordSize;
      for (int field : {0, 36, 72}) {
        const std::string& key = awkward[random() % awkward.size()];
        const std::size_t width = field == 72 ? 72 : 36;
        // The field is cleared first so that no tail of a longer generated text stays behind the
        // new key. At most width - 1 bytes are then copied, which keeps a zero at the end.
        std::memset(h + field, 0, width);
        std::memcpy(h + field, key.data(), std::min(key.size(), width - 1));
      }
      // 800 headers share 50 numbers, so equal keys with equal numbers do occur and file order has
      // to decide. The number is stored low byte first at bytes 164 and 165.
      const uint16_t number = static_cast<uint16_t>(random() % 50);
      h[164] = static_cast<char>(number & 0xFF);
      h[165] = static_cast<char>(number >> 8);
    }
    p.dir.write(p.fti_name(), fti);
    for (int order : {kOrderFrom, kOrderTo, kOrderSubject}) {
      const int at = order == kOrderFrom ? 0 : order == kOrderTo ? 36 : 72;
      // The key has 22 bytes for 21 of text: the initialiser's zero in the last byte ends the
      // string even when the copied part is full.
      struct Raw {
        char key[22] = {};
        uint16_t number = 0;
        int position = 0;
      };
      std::vector<Raw> want(kMessages);
      for (int r = 0; r < kMessages; ++r) {
        const char* h = fti.data() + static_cast<std::size_t>(r) * kFtiRecordSize;
        std::memcpy(want[r].key, h + at, 21);
        // The casts keep a byte of 0x80 or more from turning negative where char is signed. For
        // the number 200, stored as C8 00, the low byte would otherwise be read as -56.
        want[r].number = static_cast<uint16_t>(static_cast<unsigned char>(h[164]) |
                                               static_cast<unsigned char>(h[165]) << 8);
        want[r].position = r;
      }
      // Position is the last tie-break, so no two entries compare equal and std::sort, which is
      // not stable, can give only one result.
      std::sort(want.begin(), want.end(), [&](const Raw& a, const Raw& b) {
        // The prefix is taken off after the cut to 21 bytes, not before. "Re: " followed by a long
        // run of a's therefore leaves 17 letters to compare, where the plain run has 21, and the
        // two are different keys.
        const int d = order == kOrderSubject
                          ? compare_nocase(subject_without_re(a.key), subject_without_re(b.key))
                          : compare_nocase(a.key, b.key);
        if (d != 0) return d < 0;
        return a.number != b.number ? a.number < b.number : a.position < b.position;
      });
      set_message_list_order(order);
      OpenArea a(p, 0);
      start_scripted_screen("");
      ASSERT_EQ(a.fill(), kMessages);
      // The whole permutation is compared by file position, which tells apart even rows whose key
      // and number are the same. The first wrong row ends the test.
      for (int row = 0; row < kMessages; ++row)
        ASSERT_EQ(a.list.index().position_of_row(row), want[static_cast<std::size_t>(row)].position)
            << "kind " << kind << ", order " << order << ", row " << row;
    }
  }
}

TEST_F(MessageListTest, GatheringCanBeStopped) {
  struct Case {
    const char* answer;
    int listed;
  };
  // The waiting key interrupts the gathering after the first header. With "y" that header stays
  // listed, giving 1 row; with "n" the gathering goes on to all 6.
  for (const Case& c : {Case{"y", 1}, Case{"n", 6}}) {
    GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "6"});
    OpenArea a(p, 0);
    start_scripted_screen(std::string("<pending>x<snap ask>") + c.answer);
    EXPECT_EQ(a.fill(), c.listed) << c.answer;
    EXPECT_TRUE(snap("ask").contains("Abort this search"));
  }
}

TEST_F(MessageListTest, FiltersAndShortHeaderFiles) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "6", "--personal", "2"});
  // The area claims 40 messages while the header file has 6, so the fill must stop at the end of
  // the file.
  p.set_area_total(0, 40);  // more than the header file holds
  OpenArea a(p, 0);
  start_scripted_screen("");
  EXPECT_EQ(a.fill(), 6);
  EXPECT_EQ(a.fill(personal_filter(*a.list.base(), false)), 2);
  for (int r = 0; r < 2; ++r) {
    FtiRecord h;
    // Puts the current row on r in a list of two, so read_current_header goes through the index
    // the filter has just built.
    a.list.set_list_size(2, r);
    ASSERT_TRUE(a.list.read_current_header(h));
    EXPECT_STREQ(h.to, "Demo User");
  }
  // Saving personal mail leaves out what the folder holds already.
  for (int r = 0; r < 6; ++r)
    if (std::string(p.header(r).to) == "Demo User") {
      // Only the first personal message is flagged as saved, which leaves one of the two when
      // saved ones are skipped.
      a.status(r)[1] |= kXtiSavedToFolder;
      break;
    }
  EXPECT_EQ(a.fill(personal_filter(*a.list.base(), true)), 1);

  // Gathering for the Mail-Received folder reads only the To field and the status bytes: it
  // keeps what the filter keeps, with and without an alias (in other letter case) and the
  // saved ones left out or not.
  std::string other;
  // Takes an addressee found in the packet to serve as the alias, so that setting it really adds
  // personal messages. Lowering its letters tests that the match ignores case.
  for (int r = 0; r < 6 && other.empty(); ++r)
    if (std::string(p.header(r).to) != "Demo User") other = p.header(r).to;
  ASSERT_FALSE(other.empty());
  char lowered[80];
  text_lower(other.c_str(), lowered);
  for (const std::string& alias : {std::string(), std::string(lowered), std::string("Zed")}) {
    u4ncpy(config().Alias[4], alias.c_str(), sizeof config().Alias[4]);
    for (const bool skip : {false, true}) {
      // The filtered fill is the reference. Its offsets are copied out because the fills that
      // follow rebuild the same index and would replace them.
      const int by_filter = a.fill(personal_filter(*a.list.base(), skip));
      std::vector<uint32_t> kept;
      for (int row = 0; row < a.list.index().count(); ++row)
        kept.push_back(a.list.index().offset_of_row(row));
      EXPECT_EQ(a.list.index().fill_personal(a.entry().fti_offset, a.entry().total, skip),
                by_filter)
          << alias << skip;
      for (int row = 0; row < a.list.index().count(); ++row)
        EXPECT_EQ(a.list.index().offset_of_row(row), kept.at(static_cast<std::size_t>(row)));
      // From the offsets a conversion found (all personal ones), the saved are left out alike.
      std::vector<uint32_t> found;
      // Collects the personal offsets with the saved message still among them, so that leaving it
      // out is the work of fill_personal_from and not of this loop.
      for (int r = 0; r < 6; ++r) {
        const uint32_t offset = a.entry().fti_offset + static_cast<uint32_t>(r) * kFtiRecordSize;
        if (is_personal(config(), a.list.base()->header(), p.header(r).to)) found.push_back(offset);
      }
      EXPECT_EQ(a.list.index().fill_personal_from(found, skip), by_filter) << alias << skip;
      for (int row = 0; row < a.list.index().count(); ++row)
        EXPECT_EQ(a.list.index().offset_of_row(row), kept.at(static_cast<std::size_t>(row)));
    }
  }
  // The alias sits in the shared configuration, so it is taken out again once the loop is done.
  config().Alias[4][0] = 0;

  // A filter that refuses every header gives an empty list, and such a list must report that it
  // has no current row.
  EXPECT_EQ(a.fill([](const FtiRecord&, const uint8_t*) { return 0; }), 0);
  EXPECT_FALSE(a.list.has_current());
}

// A filter sees every header with its own status, also across the blocks the headers are read
// in (a block holds some 5,600).
TEST_F(MessageListTest, FilterSeesEachHeaderWithItsStatusAcrossBlocks) {
  // At some 5,600 headers a block, 12,000 of them need three blocks, so there are two boundaries
  // to cross.
  constexpr int kMessages = 12000;
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", std::to_string(kMessages)});
  OpenArea a(p, 0);
  start_scripted_screen("");
  // Every header's number, read from the file at once.
  const std::string fti = p.dir.read(p.fti_name());
  ASSERT_EQ(fti.size(), static_cast<std::size_t>(kMessages) * kFtiRecordSize);
  // Decodes record r straight from the file's bytes, independently of the reading under test. It
  // refers to fti by reference, so that string must stay unchanged while the lambda is used.
  auto number_of = [&](int r) {
    return fti_record_from_bytes(
               std::span<const uint8_t>(
                   reinterpret_cast<const uint8_t*>(fti.data()) + r * kFtiRecordSize,
                   kFtiRecordSize))
        .message_number;
  };
  std::vector<uint16_t> numbers;
  for (int r = 0; r < kMessages; ++r)
    if (number_of(r) % 997 == 0) numbers.push_back(number_of(r));
  ASSERT_FALSE(numbers.empty());
  // Keeping only multiples of 997 leaves a few rows spread over the blocks. Their numbers must
  // come back in file order, which fails if a block's headers are given wrong offsets.
  ASSERT_EQ(a.fill([](const FtiRecord& h, const uint8_t*) { return h.message_number % 997 == 0; }),
            static_cast<int>(numbers.size()));
  for (std::size_t row = 0; row < numbers.size(); ++row) {
    FtiRecord h;
    ASSERT_TRUE(a.list.index().read_header(static_cast<int>(row), h));
    EXPECT_EQ(h.message_number, numbers[row]) << row;
  }
  // The first two are neighbours near the end of the first block and the third is the last header
  // of the file. A status index that started again with each block would pick other messages.
  for (int r : {5636, 5637, 11999}) a.status(r)[1] |= kXtiSavedToFolder;
  // The status pointer is tested before use, so a header without a status entry counts as not
  // saved.
  ASSERT_EQ(a.fill([](const FtiRecord&, const uint8_t* status) {
    return status && (status[1] & kXtiSavedToFolder) ? 1 : 0;
  }),
            3);
  for (int row = 0; row < 3; ++row) {
    FtiRecord h;
    ASSERT_TRUE(a.list.index().read_header(row, h));
    EXPECT_EQ(h.message_number, number_of(std::array{5636, 5637, 11999}[row]));
  }
}

TEST_F(MessageListTest, ListOrderSettingOutsideItsRange) {
  // One value lies above the known orders and one below zero. Both must fall back to number order
  // when the list is filled.
  for (int16_t setting : {int16_t{7}, int16_t{-1}}) {
    GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "3"});
    set_message_list_order(setting);
    OpenArea a(p, 0);
    start_scripted_screen("");
    a.fill();
    EXPECT_EQ(a.list.index().order(), kOrderNumber) << setting;
  }
}

}  // namespace
}  // namespace kelpo
