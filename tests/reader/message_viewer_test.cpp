/*
 * Runs the message viewer, the message list, the paged text view and the RFC header reader on
 * small packets built on the spot, and checks what they draw, store and return. A viewer test
 * builds a Packet from Message values, plays a key script on the scripted screen and then reads
 * the named snapshots the script took. The header offsets kept by Packet are what FakeList hands
 * to the viewer. Configuration, compose hook, program paths and scripted screen are shared by the
 * whole process, so the fixture resets the configuration, and tests that change a hook or path
 * restore it before their locals go.
 */
#include "reader/message_viewer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packetdir/open_packet.h"
#include "packets/bluewave_records.h"
#include "packets/message_base.h"
#include "platform/scripted_screen.h"
#include "reader/compose_hooks.h"
#include "reader/message_list_window.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/install_hooks.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// The defaults let a test set just the fields it is about. The strings are raw bytes in whatever
// charset the test wants, as they are copied into the records unconverted.
struct Message {
  std::string from = "Pat Example";
  std::string to = "Sam Sample";
  std::string subject = "Hello";
  std::string date = "01 Feb 24  10:11:12";
  std::string text;
  uint16_t flags = 0;
  // The meaning depends on the packet kind. For Bluewave the three form the origin address; for
  // Internet mail zone is the length of the header block and net tells mail from news; for QWK net
  // is the conference number.
  uint16_t zone = 0, net = 0, node = 0;
  // Zero stands for the place in the list counted from 1, so the first message becomes number 1.
  uint16_t number = 0;
  int32_t claimed_length = -1;  // a damaged header claims more than the text file holds
};

// A packet's converted files (TEST.INF, .MIX, .FTI and the text file) in a scratch work directory,
// one area holding the messages, opened as a message base.
class Packet {
 public:
  // Writes the files first and opens them last, because the message base reads them from the
  // directory. It also sets the packet type in the shared configuration, so a Packet must be built
  // after the configuration is reset, not before.
  Packet(int kind, const std::vector<Message>& messages, uint16_t area_flags = 0) {
    config().packet_type = static_cast<int16_t>(kind);
    InfHeader inf;
    inf.header_length = kInfHeaderSize;
    inf.area_record_length = kAreaInfoSize;
    inf.mix_record_length = kMixRecordMinSize;
    inf.fti_record_length = kFtiRecordSize;
    std::strcpy(inf.login_name, "Sam Sample");
    AreaInfo area;
    // AreaOfTheMessage relies on the 7: a QWK message with 7 in net finds this area, and one with
    // 8 does not.
    std::strcpy(area.area_number, kind == kPacketQwk ? "7" : "1");
    std::strcpy(area.echo_tag, "GENERAL");
    std::strcpy(area.title, "General chat");
    area.area_flags = area_flags;
    // TEST.INF is the header with the area record straight after it, and the lengths set above
    // describe both.
    std::string info = bytes(inf_header_bytes(inf));
    std::array<uint8_t, kAreaInfoSize> area_bytes{};
    area_info_to_bytes(area, area_bytes);
    info += bytes(area_bytes);

    std::string fti, dat;
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const Message& m = messages[i];
      FtiRecord r;
      // Copying at most size - 1 bytes leaves the last byte of the field alone, so a long value is
      // cut short and the ending zero is the one the record started with.
      std::strncpy(r.from, m.from.c_str(), sizeof r.from - 1);
      std::strncpy(r.to, m.to.c_str(), sizeof r.to - 1);
      std::strncpy(r.subject, m.subject.c_str(), sizeof r.subject - 1);
      std::strncpy(r.date, m.date.c_str(), sizeof r.date - 1);
      r.message_number = m.number ? m.number : static_cast<uint16_t>(i + 1);
      // At this point dat holds the earlier texts alone, so its size is where this text will
      // start: after texts of 10 and 20 bytes the next offset is 30. The text must therefore be
      // appended later in the loop.
      r.text_offset = static_cast<uint32_t>(dat.size());
      // A claimed length of 0 or more replaces the true size in the header while the text file
      // stays as it is. That is how a header can promise 5000 bytes when 16 exist.
      r.text_length =
          static_cast<uint32_t>(m.claimed_length >= 0 ? m.claimed_length : m.text.size());
      r.flags = m.flags;
      r.origin_zone = m.zone;
      r.origin_net = m.net;
      r.origin_node = m.node;
      std::array<uint8_t, kFtiRecordSize> record{};
      fti_record_to_bytes(r, record);
      fti += bytes(record);
      dat += m.text;
      // Header records have a fixed size and no file header before them, so record i starts at i
      // times that size.
      offsets.push_back(static_cast<uint32_t>(i * kFtiRecordSize));
    }
    MixRecord mix;
    // The same area number as in TEST.INF ties this message count to its area.
    std::strcpy(mix.area_number, area.area_number);
    mix.total_messages = static_cast<uint16_t>(messages.size());
    std::vector<uint8_t> mix_bytes(kMixRecordMinSize);
    mix_record_to_bytes(mix, mix_bytes);

    dir.write("TEST.INF", info);
    dir.write("TEST.MIX", std::string(mix_bytes.begin(), mix_bytes.end()));
    dir.write("TEST.FTI", fti);
    dir.write(kind == kPacketQwk ? "MESSAGES.DAT" : "TEST.DAT", dat);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is recorded here and the test goes on.
    EXPECT_EQ(open_message_base(base, dir.path().c_str(), dir.path().c_str(), "TEST.BW", true), 1);
    EXPECT_EQ(open_area(base, "TEST", base.areas().at(0)), 1);
  }
  // The body of a destructor runs before the members are destroyed, so the area is closed while
  // its files still exist.
  ~Packet() { close_area(base); }

  // Takes the length from the container, so zero bytes inside a record are kept; a string built
  // from the pointer alone would end at the first one.
  template <typename Bytes>
  static std::string bytes(const Bytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }

  // Declared before base and so destroyed after it: the directory outlives the message base that
  // was opened on it.
  test::TempDir dir;
  MessageBase base;
  std::vector<uint32_t> offsets;
};

// Gives the viewer a sequence of messages without a list window. The position counts from 0, while
// the viewer's header shows it from 1, as in "1 of 2".
class FakeList : public MessageSequence {
 public:
  FakeList(std::vector<uint32_t> offsets, int position = 0)
      : offsets_(std::move(offsets)), position_(position) {}
  int message_position() const override { return position_; }
  int message_total() const override { return static_cast<int>(offsets_.size()); }
  uint32_t message_header_offset() const override {
    // With an empty list, at() throws instead of giving an offset, so a viewer test needs at least
    // one message.
    return offsets_.at(static_cast<std::size_t>(position_));
  }
  bool step_message(int direction) override {
    const int next = position_ + direction;
    // A refused step leaves the position alone. With two messages, a step of +1 from position 1
    // gives 2, which equals the total and is refused.
    if (next < 0 || next >= message_total()) return false;
    position_ = next;
    return true;
  }

 private:
  std::vector<uint32_t> offsets_;
  int position_;
};

// The snapshot's cp437 rows hold one byte for a screen cell, so a column is also an index into the
// string. Text outside ASCII is compared through text_at instead, which gives UTF-8.
std::string row_at(const ScreenSnapshot& s, int row, int col, int n) {
  return s.cp437.at(static_cast<std::size_t>(row))
      .substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
}

std::string trimmed_row(const ScreenSnapshot& s, int row) {
  std::string r = s.cp437.at(static_cast<std::size_t>(row));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
  // erased and the result is empty.
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// A row of `width` cells with texts placed at their columns.
std::string placed(const std::vector<std::pair<int, std::string>>& texts, int width = 80,
                   char fill = ' ') {
  // The row starts at full width and a text replaces as many cells as it is long, so the width
  // stays the same as long as the text fits. A text running over the right edge would make the row
  // longer and the comparison fail.
  std::string row(static_cast<std::size_t>(width), fill);
  for (const auto& [col, text] : texts)
    row.replace(static_cast<std::size_t>(col), text.size(), text);
  return row;
}

// Takes off plain blanks alone; a no-break space at the end would stay.
std::string trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct Viewing {
  ViewEnd result{};
  int bells = 0;
};

// Views the list from `position` with the keys of `script` (which must leave the viewer).
Viewing view(Packet& p, const std::string& script, int position = 0) {
  // The screen has to be started before the viewer draws on it. The script drives the viewer until
  // it returns, and a fresh list is made here, so a later call on the same Packet starts from its
  // own position while the read, mark and reply status stays in the packet.
  start_scripted_screen(script);
  MessageViewer viewer(&p.base);
  FakeList list(p.offsets, position);
  Viewing r;
  r.result = viewer.view(list);
  // Tests that call this repeatedly expect the bells of their own run, so the count has to start
  // again with the script.
  r.bells = bell_count();
  return r;
}

class MessageViewerTest : public ::testing::Test {
 protected:
  // Tests change settings freely, and the configuration outlives them; without this reset one
  // test's kludge or decoding setting would reach the next. The packet type is set later, by
  // Packet.
  void SetUp() override { config() = default_config_record(); }
  const ConfigRecord& c() const { return config(); }
};

std::string lines_text(int n, const char* eol = "\r\n") {
  std::string t;
  for (int i = 1; i <= n; ++i) t += "Line " + std::to_string(i) + eol;
  return t;
}

TEST_F(MessageViewerTest, HeaderBlock) {
  Message m;
  m.text = "Hi Sam,\r\nhow are you?\r\n";
  // The three flag bits together must give the three words on row 1. PrintableHeader sets bit 1
  // alone and gets just "Prv't".
  m.flags = 1 | 4 | 256;
  m.zone = 2, m.net = 345, m.node = 6;
  Packet p(kPacketBluewave, {m, Message{}}, 16);  // a netmail area shows the origin address
  Viewing r = view(p, "<snap v><Esc>");
  EXPECT_EQ(r.result, ViewEnd::kLeft);
  const ScreenSnapshot& s = *find_snapshot("v");
  // Header texts sit at fixed columns, so the expected rows are built by placing texts and
  // compared without their trailing blanks.
  EXPECT_EQ(trimmed_row(s, 1), trimmed(placed({{2, "Msg#:"},
                                               {8, "1 of 2"},
                                               {30, " Loc  Prv't  Rec'd "},
                                               {52, "Date:"},
                                               {58, "01 Feb 24  10:11:12"}})));
  EXPECT_EQ(trimmed_row(s, 2), trimmed(placed({{2, "From:"},
                                               {8, "Pat Example"},
                                               {43, "2:345/6"},
                                               {52, "Read:"},
                                               {58, "No"},
                                               {65, "Replied:"},
                                               {74, "No"}})));
  EXPECT_EQ(trimmed_row(s, 3), trimmed(placed({{2, "  To:"}, {8, "Sam Sample"}, {52, "Mark:"}})));
  EXPECT_EQ(trimmed_row(s, 4), trimmed(placed({{2, "Subj:"}, {8, "Hello"}})));
  // Row 5 divides header and text: 70 cells of shading, then the line count in columns 70 to 78
  // and one more shaded cell at 79.
  EXPECT_EQ(row_at(s, 5, 0, 70), std::string(70, '\xB0'));
  EXPECT_EQ(row_at(s, 5, 70, 10), "[lines:2]\xB0");
  EXPECT_EQ(trimmed_row(s, 6), "Hi Sam,");
  EXPECT_EQ(trimmed_row(s, 7), "how are you?");

  const Attribute frame = static_cast<Attribute>(c().hdr_frame);
  const Attribute text = static_cast<Attribute>(c().hdr_text);
  // Labels and the divider take the frame colour and values the text colour. Cell 1,79 lies beyond
  // the date and checks that the frame colour runs to the right edge.
  struct Cell {
    int row, col;
    Attribute attr;
  } cells[] = {{1, 2, frame},
               {1, 8, text},
               {1, 31, text},
               {1, 52, frame},
               {1, 58, text},
               {2, 2, frame},
               {2, 8, text},
               {2, 43, text},
               {2, 52, frame},
               {2, 58, text},
               {2, 65, frame},
               {2, 74, text},
               {4, 8, text},
               {5, 0, frame},
               {5, 70, frame},
               {1, 79, frame},
               {6, 0, static_cast<Attribute>(c().msg_text)}};
  for (const Cell& cell : cells)
    EXPECT_EQ(s.attr(cell.row, cell.col), cell.attr) << cell.row << "," << cell.col;
  // The status line of the viewer (no tagline file).
  EXPECT_NE(s.row(24).find("A - Acronyms"), std::string::npos);
}

TEST_F(MessageViewerTest, MarksAndReadStatus) {
  Message m;
  m.text = "Text\r\n";
  Packet p(kPacketBluewave, {m, m});
  // The keys come in the order delete, print, save, but the marks are shown as Save, Print, Del
  // whatever the order. The second k takes the delete mark off again and leaves the other two.
  Viewing r = view(p,
                   "<snap before>k<Alt-p><Alt-s><snap marked>k<snap undone><Right><snap second>"
                   "<Left><snap back><Esc>");
  EXPECT_EQ(r.result, ViewEnd::kLeft);
  EXPECT_EQ(row_at(*find_snapshot("before"), 3, 52, 20), "Mark:               ");
  EXPECT_EQ(row_at(*find_snapshot("marked"), 3, 52, 20), "Mark: Save Print Del");
  EXPECT_EQ(row_at(*find_snapshot("undone"), 3, 52, 20), "Mark: Save Print    ");
  EXPECT_EQ(row_at(*find_snapshot("second"), 1, 2, 12), "Msg#: 2 of 2");
  // The first message was read when the viewer left it.
  EXPECT_EQ(row_at(*find_snapshot("back"), 2, 52, 9), "Read: Yes");
  // The marks must be in the packet's own status entry, not just on the screen: byte 0 holds the
  // read bit and byte 1 the marks. Comparing byte 1 as a whole also proves that the delete mark is
  // gone.
  const uint8_t* first = xti_entry(p.base, p.offsets[0]);
  EXPECT_EQ(first[0] & kXtiRead, kXtiRead);
  EXPECT_EQ(first[1], kXtiSaveMark | kXtiPrintMark);
  // The second message was left by the Left key, so it counts as read as well.
  EXPECT_EQ(xti_entry(p.base, p.offsets[1])[0] & kXtiRead, kXtiRead);
}

TEST_F(MessageViewerTest, KludgesShownOrHiddenWithTheLineCount) {
  Message m;
  // Of these four lines "Hello" alone is text. SEEN-BY counts as a kludge though it has no \x01 in
  // front, so the count is 1 with kludges hidden and 4 with them shown.
  m.text = "\x01MSGID: 2:345/6 1234\r\nHello\r\nSEEN-BY: 345/6\r\n\x01PATH: 345/6\r\n";
  for (bool show : {false, true}) {
    config().show_kludges = show;
    // Built after the setting is changed, so that both opening the packet and viewing it see the
    // same value.
    Packet p(kPacketBluewave, {m});
    view(p, "<snap v><Esc>");
    const ScreenSnapshot& s = *find_snapshot("v");
    if (!show) {
      EXPECT_EQ(row_at(s, 5, 70, 9), "[lines:1]");
      EXPECT_EQ(trimmed_row(s, 6), "Hello");
      EXPECT_EQ(trimmed_row(s, 7), "");
    } else {
      EXPECT_EQ(row_at(s, 5, 70, 9), "[lines:4]");
      EXPECT_EQ(trimmed_row(s, 6), "\x01MSGID: 2:345/6 1234");
      // The colour must fill the row to its right edge, not end with the text, so a middle and a
      // last column are checked too.
      for (int col : {0, 40, 79}) {
        EXPECT_EQ(s.attr(6, col), c().msg_kludge);
        EXPECT_EQ(s.attr(8, col), c().msg_kludge);
      }
      EXPECT_EQ(s.attr(7, 0), c().msg_text);
    }
  }
}

TEST_F(MessageViewerTest, LineColours) {
  Message m;
  // The lines land on rows 6 to 11. In "PE>text" the initials, the sign and the quoted words have
  // separate colours, and the quote colour runs on to column 79. Three dots make a tagline only at
  // the start of the line: the indented one on row 8 stays plain text.
  m.text =
      "PE>text\r\n |word\r\n   ...not a tagline\r\n...Kelpo your way\r\n--- Kelpo\r\n"
      " * Origin: A board (2:345/6.7)\r\n";
  Packet p(kPacketBluewave, {m});
  view(p, "<snap v><Esc>");
  const ScreenSnapshot& s = *find_snapshot("v");
  const Attribute initial = static_cast<Attribute>(c().msg_initial);
  const Attribute spc = static_cast<Attribute>(c().msg_initial_spc);
  const Attribute quote = static_cast<Attribute>(c().msg_quote);
  struct Case {
    int row, col;
    Attribute attr;
  } cases[] = {
      {6, 0, initial},
      {6, 1, initial},
      {6, 2, spc},
      {6, 3, quote},
      {6, 79, quote},
      {7, 0, spc},
      {7, 1, quote},
      {7, 2, quote},
      {8, 3, static_cast<Attribute>(c().msg_text)},
      {9, 0, static_cast<Attribute>(c().msg_tagline)},
      {9, 79, static_cast<Attribute>(c().msg_tagline)},
      {10, 0, static_cast<Attribute>(c().msg_tearline)},
      {11, 1, static_cast<Attribute>(c().msg_origin)},
  };
  for (const Case& k : cases) EXPECT_EQ(s.attr(k.row, k.col), k.attr) << k.row << "," << k.col;
}

TEST_F(MessageViewerTest, Paging) {
  // 40 lines on the 18 rows from row 6 to row 23.
  Message m;
  m.text = lines_text(40);
  Packet p(kPacketBluewave, {m, Message{}});
  // A page moves by 17 lines, one fewer than the 18 rows: PgDn takes the top from 1 to 18, Down
  // makes it 19 and two Ups 17. The last top line is 40 - 18 + 1 = 23, where End, a further Down
  // and a third PgDn stop. PgUp from there gives 23 - 17 = 6.
  Viewing r = view(p,
                   "<snap first><PgDn><snap page2><Down><snap down><Up><Up><snap up><End><snap end>"
                   "<Down><snap still><Home><snap home><PgDn><PgDn><PgDn><snap last><PgUp>"
                   "<snap back><End><Space><snap next><Esc>");
  EXPECT_EQ(r.result, ViewEnd::kLeft);
  struct Case {
    const char* snap;
    const char* top;
    const char* bottom;
  } cases[] = {
      // A page keeps one line: the old bottom line is the new top one, and back.
      {"first", "Line 1", "Line 18"}, {"page2", "Line 18", "Line 35"},
      {"down", "Line 19", "Line 36"}, {"up", "Line 17", "Line 34"},
      {"end", "Line 23", "Line 40"},  {"still", "Line 23", "Line 40"},
      {"home", "Line 1", "Line 18"},  {"last", "Line 23", "Line 40"},
      {"back", "Line 6", "Line 23"},
  };
  for (const Case& k : cases) {
    // Looking at the top and the bottom row together also shows that the text fills all 18 rows,
    // with no blank ones after the last line.
    const ScreenSnapshot& s = *find_snapshot(k.snap);
    EXPECT_EQ(trimmed_row(s, 6), k.top) << k.snap;
    EXPECT_EQ(trimmed_row(s, 23), k.bottom) << k.snap;
  }
  // Space on the last page goes on to the next message.
  EXPECT_EQ(row_at(*find_snapshot("next"), 1, 2, 12), "Msg#: 2 of 2");
}

TEST_F(MessageViewerTest, SteppingPastEitherEnd) {
  Message m;
  m.text = "Short\r\n";
  Packet p(kPacketBluewave, {m, m});
  // With two messages the first Right moves to the second, and the next one runs past the end,
  // rings once and ends the view. Enter does the same here because the text fits on one page, as
  // Space does on the last message. The Left cases mirror this at the front, and leaving by key
  // rings no bell.
  struct Case {
    const char* script;
    int position;
    ViewEnd result;
    int bells;
  } cases[] = {
      {"<Right><Right>", 0, ViewEnd::kPastLast, 1},
      {"<Enter><Enter>", 0, ViewEnd::kPastLast, 1},
      {"<Space>", 1, ViewEnd::kPastLast, 1},
      {"<Left>", 0, ViewEnd::kBeforeFirst, 1},
      {"<Right><Left><Left>", 0, ViewEnd::kBeforeFirst, 1},
      {"<Tab><Ins>", 1, ViewEnd::kLeft, 0},
      {"<Right><Esc>", 0, ViewEnd::kLeft, 0},
  };
  for (const Case& k : cases) {
    Viewing r = view(p, k.script, k.position);
    EXPECT_EQ(r.result, k.result) << k.script;
    EXPECT_EQ(r.bells, k.bells) << k.script;
  }
}

TEST_F(MessageViewerTest, ScreenIsPutBack) {
  Message m;
  m.text = "Text\r\n";
  Packet p(kPacketBluewave, {m});
  start_scripted_screen("<Esc>");
  // The pattern has to go on after the screen is started and before the viewer opens, so this test
  // does not go through view(). The odd text and colour make a cell that was not restored stand
  // out.
  fill_screen(0x17, "ab");
  const std::string before = screen_text();
  MessageViewer viewer(&p.base);
  FakeList list(p.offsets);
  EXPECT_EQ(viewer.view(list), ViewEnd::kLeft);
  // Text and colour are compared separately, as screen_text holds no colours; one cell in the
  // middle is enough to see that the viewer's colours are gone.
  EXPECT_EQ(screen_text(), before);
  EXPECT_EQ(screen_attr(10, 10), 0x17);
}

TEST_F(MessageViewerTest, CommandsNotYetBuiltAnswerAndPutTheViewBack) {
  Message m;
  m.text = "Text\r\n";
  Packet p(kPacketBluewave, {m});
  set_compose_hook({});  // no writer installed
  // The first Esc closes the box and not the viewer, so the snapshot after it must show the same
  // text as before the key. The second one leaves.
  view(p, "<snap v>r<snap box><Esc><snap after><Esc>");
  // Puts the regular hooks back, since the hook is shared with tests that run later.
  install_shell_hooks();
  EXPECT_TRUE(find_snapshot("box")->contains("This function is not available yet"));
  EXPECT_EQ(find_snapshot("after")->text(), find_snapshot("v")->text());
}

// R, F, E and I hand the message to the writer; a stored reply marks the message replied.
TEST_F(MessageViewerTest, WritingKeysHandTheMessageToTheWriter) {
  Message m;
  m.text = "Quote me\r\n * Origin: A board (2:250/1)\r\n";
  Packet p(kPacketBluewave, {m});
  // What each request held while the viewer was open.
  struct Seen {
    ComposeAction action;
    bool has_text;
    std::string text, origin;
  };
  std::vector<Seen> seen;
  bool stored = false;
  // The hook refers to locals of this test, so it has to be replaced before the function returns.
  // Its result tells the viewer whether a reply was stored, and stored switches that between the
  // two views.
  set_compose_hook([&](const ComposeRequest& r) {
    // A new message comes with no text at all, and a string cannot be made from a null pointer, so
    // that case is caught first. The length is passed along because the text is taken as counted
    // bytes.
    seen.push_back({r.action, r.text != nullptr, r.text ? std::string(r.text, r.length) : "",
                    r.origin_address});
    EXPECT_STREQ(r.source->from, "Pat Example");
    EXPECT_STREQ(r.area->echo_tag, "GENERAL");
    return stored;
  });
  // The writer is called while the viewer stays open, so one script can try the four keys in turn.
  // The hook answers false here, so the status must still say No.
  view(p, "r<snap kept>f<Tab>e<Tab>i<Esc>");
  EXPECT_EQ(row_at(*find_snapshot("kept"), 2, 65, 12), "Replied: No ");
  stored = true;
  view(p, "r<snap replied><Esc>");
  install_shell_hooks();
  // Four requests from the first view and one from the second. The entries below are indexed by
  // number, so a wrong count has to stop the test here.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].action, ComposeAction::kReply);
  EXPECT_EQ(seen[0].text, m.text);
  // The header's address fields are zero, so this address can only come from the brackets of the
  // Origin line.
  EXPECT_EQ(seen[0].origin, "2:250/1");
  EXPECT_EQ(seen[1].action, ComposeAction::kForward);
  EXPECT_TRUE(seen[1].has_text);
  EXPECT_EQ(seen[2].action, ComposeAction::kNewMessage);
  EXPECT_FALSE(seen[2].has_text);
  EXPECT_EQ(seen[3].action, ComposeAction::kImport);
  EXPECT_EQ(row_at(*find_snapshot("replied"), 2, 65, 12), "Replied: Yes");
  EXPECT_EQ(xti_entry(p.base, p.offsets[0])[0] & kXtiReplied, kXtiReplied);
}

TEST_F(MessageViewerTest, InternetMessage) {
  Message m;
  m.from = "Pat Example";
  m.text =
      "From: Pat Example <pat@example.org>\nDate: Thu, 1 Feb 2024 10:11:12 +0100\n"
      "Subject: Hello\n\nBody line\n";
  // find gives the place of the first of the two line ends, so adding 2 puts the length just past
  // the blank line, where "Body line" starts.
  m.zone = static_cast<uint16_t>(m.text.find("\n\n") + 2);  // the header block's length
  Message news = m;
  // The text is the same in both messages; this value in net is all that turns "mail" into "news"
  // on row 1.
  news.net = 16;
  config().show_kludges = false;
  Packet p(kPacketInternet, {m, news});
  view(p, "<snap mail><Right><snap news><Esc>");
  const ScreenSnapshot& s = *find_snapshot("mail");
  const std::string date = "Thu, 1 Feb 2024 10:11:12 +0100";
  EXPECT_EQ(row_at(s, 1, 30, 4), "mail");
  // The date is 30 characters long and set to the right: it starts at 78 - 30 = 48, ends at column
  // 77 and leaves two blank cells. It is the one from the header block, not the short date in the
  // record.
  EXPECT_EQ(row_at(s, 1, 78 - static_cast<int>(date.size()), static_cast<int>(date.size()) + 2),
            date + "  ");
  EXPECT_EQ(s.cp437[1].find("Date:"), std::string::npos);  // no label for Internet mail
  EXPECT_EQ(trimmed_row(s, 6), "Body line");
  EXPECT_EQ(row_at(s, 5, 70, 9), "[lines:1]");
  EXPECT_EQ(row_at(*find_snapshot("news"), 1, 30, 4), "news");
}

// An Internet message: its header block (with its length in the header record) and body.
Message internet_message(const std::string& headers, const std::string& body,
                         const std::string& subject = "Hello") {
  // The headers must end with their own line end; the one added here makes the blank line that
  // closes the block, and the length counts it. Headers of 40 bytes give 41, so the body starts at
  // byte 41.
  Message m;
  m.subject = subject;
  m.text = headers + "\n" + body;
  m.zone = static_cast<uint16_t>(headers.size() + 1);
  return m;
}

TEST_F(MessageViewerTest, DecodedTextsByKind) {
  const std::string mime =
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: quoted-printable\n";
  // The first two cases show that encoded words side by side join without the blank between them,
  // and that 0xC3 followed by "(" is no UTF-8, so its bytes show as code page 437. For QWK the
  // line end is the byte 0xE3, which is also a letter in Latin-1, so lines have to be split before
  // the text is decoded. Literals are broken after \x01 because a hex escape would swallow the C
  // of CHRS.
  struct Case {
    const char* what;
    int kind;
    Message message;
    std::string subject;  // row 4 from column 8
    std::string body;     // the first row of the text
  } cases[] = {
      {"quoted-printable UTF-8 and an encoded subject", kPacketInternet,
       internet_message("From: Jürgen <j@example.org>\nSubject: =?UTF-8?B?0J/RgNC40LLQtdGC?= "
                        "=?iso-8859-1?q?K=F6ln?=\n" +
                            mime,
                        "Gr=C3=BC=C3=9Fe aus K=C3=B6ln, =D0=9F=D1=80=D0=B8=D0=B2=D0=B5=D1=82\n",
                        "=?UTF-8?B?0J/RgNC40LLQtdGC?= =?iso-8859-1?q?K=F6ln?="),
       "ПриветKöln", "Grüße aus Köln, Привет"},
      {"invalid UTF-8 shows its bytes through code page 437", kPacketInternet,
       internet_message("Content-Type: text/plain; charset=utf-8\n", "ok \xFF\xC3(\n"), "Hello",
       "ok \u00A0\u251C("},
      {"a Bluewave text in the charset of its kludge, 0x8D a letter in it", kPacketBluewave,
       Message{.subject = "\x8F\xE0\xA8\xA2\xA5\xE2",
               .text = "\x01"
                       "CHRS: CP866 2\r\x8D\xA5\xE2 \xA8 \xA4\xA0\r"},
       "Привет", "Нет и да"},
      {"a QWK text in Latin-1", kPacketQwk,
       Message{.text = "\x01"
                       "CHRS: LATIN-1 2\xE3"
                       "caf\xE9 cr\xE8me\xE3"},
       "Hello", "café crème"},
      {"no kludge: code page 437 as always", kPacketBluewave, Message{.text = "caf\x82 \xC4\xC4\r"},
       "Hello", "café ──"},
  };
  config().show_kludges = false;
  for (const Case& c : cases) {
    Packet p(c.kind, {c.message});
    view(p, "<snap v><Esc>");
    const ScreenSnapshot& s = *find_snapshot("v");
    // Subject and first text row are read as UTF-8, so letters that code page 437 lacks can be
    // compared.
    EXPECT_EQ(trimmed(s.text_at(4, 8, 72)), c.subject) << c.what;
    EXPECT_EQ(trimmed(s.text_at(6, 0, 80)), c.body) << c.what;
  }
  // A long encoded name, which the header record holds cut short, is read from the header block.
  const std::string name =
      "=?UTF-8?Q?=D0=98=D0=B2=D0=B0=D0=BD_=D0=9F=D0=B5=D1=82=D1=80=D0=BE=D0=B2?=";
  Message m = internet_message("From: " + name + " <ivan@example.org>\n", "x\n");
  // The cut falls inside the encoded word, which has then lost its closing mark and cannot be
  // decoded alone. The right name on the screen proves that it came from the header block.
  m.from = name.substr(0, 35);
  Packet p(kPacketInternet, {m});
  view(p, "<snap v><Esc>");
  // Twelve cells are eleven for the name and one blank, which shows that nothing follows it.
  EXPECT_EQ(find_snapshot("v")->text_at(2, 8, 12), "Иван Петров ");
}

// The message list draws a Bluewave or QWK header's fields in the charset of its text's kludges,
// as the viewer does.
TEST_F(MessageViewerTest, ListRowsInTheCharsetOfTheKludges) {
  // The kludge comes after a first line of text, so looking at the start of the text alone would
  // miss it. The QWK message writes it with @ in place of \x01 and ends lines with 0xE3.
  struct Case {
    int kind;
    Message cyrillic;
  } cases[] = {
      {kPacketBluewave, Message{.from = "\x8F\xA0\xE8\xA0",
                                .subject = "Re: \x8F\xE0\xA8\xA2\xA5\xE2",
                                .text = "Hi\r\x01"
                                        "CHRS: CP866 2\rtext\r"}},
      {kPacketQwk, Message{.from = "\x8F\xA0\xE8\xA0",
                           .subject = "Re: \x8F\xE0\xA8\xA2\xA5\xE2",
                           .text = "Hi\xE3@CHRS: CP866 2\xE3text\xE3"}},
  };
  for (const Case& c : cases) {
    const Message plain{.from = "caf\x82", .text = "text\r"};  // no kludge: code page 437
    Packet p(c.kind, {c.cyrillic, plain});
    // The packet stays open while the setting changes, so the list has to go by the value in force
    // when it is filled and drawn, not when the packet was opened.
    for (const bool decoding : {true, false}) {
      config().Decode_Messages = decoding;
      MessageListWindow list;
      list.set_base(&p.base);
      list.place(5, 2, 19, 77);
      const std::string tag = std::to_string(c.kind) + (decoding ? "on" : "off");
      // Down and Up make the list draw the rows again as the bar passes over them, and the redrawn
      // rows must match the first ones. The tag keeps the names of the four runs apart.
      start_scripted_screen("<snap list" + tag + "><Down><Up><snap again" + tag + "><Esc>");
      list.fill(p.base.areas().at(0).fti_offset, 2);
      list.run();
      // The list sorts by sender: the code page 437 row comes first.
      for (const std::string& name : {"list" + tag, "again" + tag}) {
        const ScreenSnapshot& s = *find_snapshot(name);
        EXPECT_EQ(trimmed(s.text_at(5, 11, 20)), "café") << name;
        EXPECT_EQ(trimmed(s.text_at(6, 11, 20)), decoding ? "Паша" : "ÅáΦá") << name;
        // Without decoding the same bytes appear as code page 437 letters. The column checked
        // starts with the subject's own words, without the "Re:" in front.
        EXPECT_EQ(trimmed(s.text_at(6, 55, 20)), decoding ? "Привет" : "Åα¿óÑΓ") << name;
      }
    }
  }
}

TEST_F(MessageViewerTest, RawViewAndDecodingOff) {
  Message m = internet_message(
      "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: quoted-printable\n",
      "K=C3=B6ln\n", "=?utf-8?q?Gr=C3=BC=C3=9Fe?=");
  config().show_kludges = false;
  Packet p(kPacketInternet, {m});
  std::string quoted;
  bool utf8 = false;
  // The variables keep what the last request held, and the single r in the script is pressed while
  // the raw view is up.
  set_compose_hook([&](const ComposeRequest& r) {
    quoted.assign(r.text, r.length);
    utf8 = r.utf8;
    return false;
  });
  // The first o switches to the stored form and the second back to the decoded one, with a reply
  // in between to see which of the two is quoted.
  view(p, "<snap decoded>o<snap raw>r<Tab>o<snap again><Esc>");
  install_shell_hooks();
  const ScreenSnapshot& decoded = *find_snapshot("decoded");
  EXPECT_EQ(trimmed(decoded.text_at(4, 8, 72)), "Grüße");
  EXPECT_EQ(trimmed(decoded.text_at(6, 0, 80)), "Köln");
  const ScreenSnapshot& raw = *find_snapshot("raw");
  EXPECT_EQ(trimmed(raw.text_at(4, 8, 72)), "=?utf-8?q?Gr=C3=BC=C3=9Fe?=");
  EXPECT_EQ(trimmed(raw.text_at(6, 0, 80)), "K=C3=B6ln");
  EXPECT_EQ(raw.text_at(5, 2, 22), "[as stored: O decodes]");
  // the raw view is what is quoted while it is shown
  EXPECT_FALSE(utf8);
  EXPECT_NE(quoted.find("K=C3=B6ln"), std::string::npos);
  EXPECT_EQ(trimmed(find_snapshot("again")->text_at(6, 0, 80)), "Köln");

  // With decoding off there is nothing to switch, so o must leave the view as it is. Row 5 shows
  // plain shading in place of the "as stored" note.
  config().Decode_Messages = 0;
  view(p, "<snap off>o<snap still><Esc>");
  for (const char* name : {"off", "still"}) {
    const ScreenSnapshot& off = *find_snapshot(name);
    EXPECT_EQ(trimmed(off.text_at(6, 0, 80)), "K=C3=B6ln") << name;
    EXPECT_EQ(off.text_at(5, 2, 5), "\u2591\u2591\u2591\u2591\u2591") << name;
  }
}

TEST_F(MessageViewerTest, RepliesQuoteTheDecodedText) {
  Message latin{.text =
                    "\x01"
                    "CHRS: LATIN-1 2\rcaf\xE9\r"};
  Message cyrillic{.text =
                       "\x01"
                       "CHRS: CP866 2\r\x8F\xE0\xA8\xA2\xA5\xE2\r"};
  Packet p(kPacketBluewave, {latin, cyrillic});
  std::vector<std::pair<std::string, bool>> seen;
  set_compose_hook([&](const ComposeRequest& r) {
    // Copied with its length and flag, as the text is either code page 437 or UTF-8 and only utf8
    // tells which.
    seen.emplace_back(std::string(r.text, r.length), r.utf8);
    return false;
  });
  view(p, "r<Right>r<Esc>");
  install_shell_hooks();
  ASSERT_EQ(seen.size(), 2u);
  // code page 437 holds é: the reply stays a code page 437 text
  EXPECT_EQ(seen[0], std::pair(std::string("\x01"
                                           "CHRS: LATIN-1 2\rcaf\x82\r"),
                               false));
  // Code page 437 has no Cyrillic letters, so the whole text goes over as UTF-8. The CHRS line is
  // handed on unchanged in both replies and no longer names the charset of the text around it.
  EXPECT_EQ(seen[1], std::pair(std::string("\x01"
                                           "CHRS: CP866 2\rПривет\r"),
                               true));
}

TEST_F(MessageViewerTest, DamagedPacketsAreReportedNotFatal) {
  Message m;
  // Sixteen bytes with the line end, against the 5000 claimed below. The part that exists must
  // still be shown once the box is closed.
  m.text = "Only this much\r\n";
  m.claimed_length = 5000;  // the text file ends long before
  Packet p(kPacketBluewave, {m});
  Viewing r = view(p, "<snap box><Esc><snap v><Esc>");
  EXPECT_TRUE(find_snapshot("box")->contains("The packet holds only part of this message"));
  EXPECT_EQ(trimmed_row(*find_snapshot("v"), 6), "Only this much");
  EXPECT_EQ(r.result, ViewEnd::kLeft);

  // A header beyond the end of the header file.
  p.offsets.assign(1, 10 * kFtiRecordSize);
  // The packet holds one header, so an offset of ten records lies well past the end of the file.
  // The script has a single Esc, which closes the box: the view must then end by itself, as there
  // is nothing to show.
  r = view(p, "<snap box><Esc>");
  EXPECT_TRUE(find_snapshot("box")->contains("cannot be read from the packet"));
  EXPECT_EQ(r.result, ViewEnd::kLeft);
}

TEST_F(MessageViewerTest, PrintableHeader) {
  Message m;
  m.text = "Text\r\n";
  m.flags = 1;
  m.number = 42;
  Packet p(kPacketBluewave, {m});
  start_scripted_screen("<Esc>");
  MessageViewer viewer(&p.base);
  FakeList list(p.offsets);
  // The header can be written only for a message that has been viewed. Leaving the viewer also
  // marks it read, which is why the file says Yes where the screen would first say No.
  viewer.view(list);
  const std::string path = p.dir.file("header.txt");
  Handle h = file_create(path.c_str(), 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(viewer.header_to_file(h), 1);
  // Closed before the file is read back, so that the whole text is on disk.
  file_close(h);
  // Printed lines are 79 cells wide with their blanks kept, so the comparison covers the padding
  // too. The blanks inside " Area : " replace the dashes around the words.
  auto line = [](const std::vector<std::pair<int, std::string>>& texts, char fill = ' ') {
    return placed(texts, 79, fill) + "\r\n";
  };
  const std::string expected =
      "\r\n" + line({{2, " Area : "}, {10, "General chat "}, {60, "( TEST.BW )"}}, '-') +
      line({{2, "Msg#"}, {8, "42 "}, {30, " Prv't "}, {52, "Date:"}, {58, "01 Feb 24  10:11:12"}}) +
      line({{2, "From:"},
            {8, "Pat Example"},
            {52, "Read:"},
            {58, "Yes"},
            {65, "Replied:"},
            {74, "No"}}) +
      line({{2, "  To:"}, {8, "Sam Sample"}, {52, "Mark:"}}) + line({{2, "Subj:"}, {8, "Hello"}}) +
      line({}, '-');
  // The file shows the message's own number, 42, where the screen gives its place in the list.
  EXPECT_EQ(p.dir.read("header.txt"), expected);
}

TEST_F(MessageViewerTest, AreaOfTheMessage) {
  struct Case {
    int kind;
    uint16_t conference;
    const char* description;
  } cases[] = {
      {kPacketBluewave, 0, "General chat"},
      {kPacketQwk, 7, "General chat"},  // QWK areas are found by the conference number
      {kPacketQwk, 8, "Area unknown"},
  };
  for (const Case& k : cases) {
    Message m;
    m.text = "Text\r\n";
    // Net carries the conference number for QWK, while Packet gives its area the number 7. An
    // unmatched number must give a text of its own, not the first area's name.
    m.net = k.conference;
    Packet p(k.kind, {m});
    start_scripted_screen("<Esc>");
    MessageViewer viewer(&p.base);
    FakeList list(p.offsets);
    viewer.view(list);
    char description[40];
    EXPECT_STREQ(viewer.area_description(description, sizeof description), k.description)
        << k.kind << " " << k.conference;
  }
}

TEST_F(MessageViewerTest, StatusLineFollowsTheTaglineFile) {
  Message m;
  m.text = "Text\r\n";
  Packet p(kPacketBluewave, {m});
  // A copy is needed, because the next line points the program files at the scratch directory.
  // They must be set back before Packet removes that directory.
  const std::string saved_home = program_files().program_dir;
  derive_program_files(p.dir.path() + "/");
  // The file must exist before the viewer opens, for the status line offers T only when there is a
  // tagline file.
  p.dir.write("kelpo.tag", "A saying\r\n");
  // T takes the line under the bar, from the column chosen, into the tagline file.
  view(p, "<snap v>t<Enter><Enter><Esc>");
  derive_program_files(saved_home);
  EXPECT_NE(find_snapshot("v")->row(24).find("T-Tagl"), std::string::npos);
  EXPECT_NE(p.dir.read("kelpo.tag").find("A saying\r\nText"), std::string::npos)
      << p.dir.read("kelpo.tag");
}

TEST(TextPageView, PlainTextAndTheChoosingBar) {
  // This test has no fixture, so it resets the configuration itself.
  config() = default_config_record();
  const std::string text = "one\r\n\x01not a kludge here\r\nthree\r\n";
  start_scripted_screen("<snap pager><Down><snap bar><Esc>");
  TextPageView v;
  v.init(2, 0, 10, 79, 0x1F, 0x70, 0x0C);
  v.set_text(text.c_str(), 0);  // outside message mode nothing is hidden
  // The \x01 line counts here: three lines, where message mode with kludges hidden would give two.
  EXPECT_EQ(v.line_count(), 3);
  v.run();
  EXPECT_EQ(find_snapshot("pager")->attr(2, 0), config().msg_text);

  start_scripted_screen("<Down><snap bar><Enter>");
  v.set_bar_shown(true);
  // run returns the key that ended it, so the caller can tell a choice by Enter from giving up.
  EXPECT_EQ(v.run(), key::kEnter);
  // Lines count from 0. One Down from the first line gives 1, which is screen row 3 as the view
  // starts at row 2.
  EXPECT_EQ(v.current(), 1);
  const ScreenSnapshot& s = *find_snapshot("bar");
  for (int col : {0, 5, 79}) {
    EXPECT_EQ(s.attr(3, col), 0x70) << col;
    EXPECT_EQ(s.attr(2, col), config().msg_text) << col;
  }
}

// --- the RFC header reader ---

TEST(RfcHeaderReader, Values) {
  // Mixes the forms the reader must take: both kinds of line end, names in other letter case, a
  // folded line and trailing blanks. The From after the blank line belongs to the body and must
  // not be found.
  const std::string block =
      "From: \"Pat Example\" <pat@example.org>\r\n"
      "To: sam@example.org (Sam Sample)\n"
      "Subject: a long\n"
      "\tsubject line\n"
      "reply-to:   lists@example.org  \n"
      "CC: plain@example.org\n"
      "\n"
      "From: body@example.org\n";
  RfcHeaderReader r;
  r.set(block.data(), block.size(), block.size());
  // The value drops the blanks after the colon and keeps those at the end, while the address is
  // trimmed on both sides. A folded line is joined without its tab and nothing is put in its
  // place. A missing field gives empty strings.
  struct Case {
    const char* field;
    std::string value;
    std::string address;
  } cases[] = {
      {rfc_field::kFrom, "\"Pat Example\" <pat@example.org>", "pat@example.org"},
      {rfc_field::kTo, "sam@example.org (Sam Sample)", "sam@example.org"},
      {rfc_field::kSubject, "a longsubject line", "a longsubject line"},
      {rfc_field::kReplyTo, "lists@example.org  ", "lists@example.org"},
      {rfc_field::kCc, "plain@example.org", "plain@example.org"},
      {rfc_field::kSender, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r.value(c.field), c.value) << c.field;
    EXPECT_EQ(r.address(c.field), c.address) << c.field;
  }
  r.set_reply_mode(RfcHeaderReader::kReplyReplyTo);
  EXPECT_EQ(r.reply_address(), "lists@example.org");
  r.set_reply_mode(RfcHeaderReader::kReplyFrom);
  EXPECT_EQ(r.reply_address(), "pat@example.org");

  // A block length beyond the text is cut to the text; a long line does not leak a field.
  const std::string long_line = "X-Junk: " + std::string(600, 'j') + "From: fake@example.org\n";
  r.set(long_line.data(), long_line.size(), 100000);
  EXPECT_EQ(r.value(rfc_field::kFrom), "");
  std::string line;
  // Starts again at the first line, wherever the lookup above stopped.
  r.rewind();
  ASSERT_TRUE(r.next_line(line));
  EXPECT_EQ(line.size(), static_cast<std::size_t>(kRfcLineMax));
  // The second read fails because the rest of the cut line has been skipped and the block is at
  // its end.
  EXPECT_FALSE(r.next_line(line));
}

TEST(RfcHeaderReader, DigestPartTakesTheHeadsAddress) {
  // Two headers: the digest's head (number 0) and a part without addresses of its own.
  test::TempDir dir;
  const std::string head_block = "From: list@example.org\nTo: you@example.org\n\n";
  const std::string part_block = "Subject: part one\n\n";
  const std::string dat = head_block + "digest body\n" + part_block + "part body\n";
  // The head's text is 44 bytes of headers and 12 of body, so the part's text starts at byte 56
  // and is 19 + 10 = 29 bytes long.
  FtiRecord head, part;
  head.message_number = 0;
  head.text_offset = 0;
  head.text_length = static_cast<uint32_t>(head_block.size() + 12);
  head.origin_zone = static_cast<uint16_t>(head_block.size());
  head.origin_net = kRfcDigestPart | kRfcDigestHead;
  part.message_number = 1;
  part.text_offset = head.text_length;
  part.text_length = static_cast<uint32_t>(part_block.size() + 10);
  part.origin_zone = static_cast<uint16_t>(part_block.size());
  part.origin_net = kRfcDigestPart | 1;
  // Names the digest's head by its message number, here 0, which is how the reader finds it among
  // the headers.
  part.origin_node = 0;
  std::string fti;
  for (const FtiRecord& f : {head, part}) {
    std::array<uint8_t, kFtiRecordSize> b{};
    fti_record_to_bytes(f, b);
    fti.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  dir.write("T.FTI", fti);
  dir.write("T.DAT", dat);
  Handle hf = file_open(dir.file("T.FTI").c_str(), kOpenRead);
  Handle ht = file_open(dir.file("T.DAT").c_str(), kOpenRead);
  ASSERT_GT(hf, 0);
  ASSERT_GT(ht, 0);

  const char* text = dat.data() + part.text_offset;
  RfcHeaderReader r;
  r.set(text, part.text_length, part.origin_zone);
  EXPECT_EQ(r.address(rfc_field::kFrom), "");  // without the files there is no fall-back
  // The header file, the text file and the record size let the reader look up the head when the
  // part has no address of its own.
  r.set_files(hf, ht, kFtiRecordSize, part);
  EXPECT_EQ(r.address(rfc_field::kFrom), "list@example.org");
  EXPECT_EQ(r.value(rfc_field::kFrom), "");  // values are the part's own
  EXPECT_EQ(r.value(rfc_field::kSubject), "part one");

  // The head itself, and a message that is no digest part, never look elsewhere.
  FtiRecord plain = part;
  // Without the digest bit the message is an ordinary one, so a missing From stays empty although
  // the files are at hand.
  plain.origin_net = 0;
  r.set_files(hf, ht, kFtiRecordSize, plain);
  EXPECT_EQ(r.address(rfc_field::kFrom), "");
  // A head number that no header has gives nothing.
  FtiRecord lost = part;
  // No header carries the number 99, so the search runs out and the address stays empty.
  lost.origin_node = 99;
  r.set_files(hf, ht, kFtiRecordSize, lost);
  EXPECT_EQ(r.address(rfc_field::kTo), "");
  file_close(hf);
  file_close(ht);
}

TEST(RfcHeaderReader, BareAddress) {
  struct Case {
    const char* value;
    const char* address;
  } cases[] = {
      {"  Pat Example <pat@example.org>", "pat@example.org"},
      {"pat@example.org (Pat Example)", "pat@example.org"},
      {"pat@example.org", "pat@example.org"},
      {"<unterminated@example.org", "unterminated@example.org"},
      {"", ""},
  };
  // An address in angle brackets wins over the words around it, and a missing closing bracket lets
  // it run to the end of the text. Without brackets it ends at the first blank, which cuts off the
  // name in parentheses.
  for (const Case& c : cases) EXPECT_EQ(rfc_address_of(c.value), c.address) << c.value;
  // With a limit of 4, three characters of the address come back.
  EXPECT_EQ(rfc_address_of("<abcdef>", 4), "abc");
}

}  // namespace
}  // namespace kelpo
