// Finding messages: the keyword patterns, the conditions and the body test over real packet
// texts of each kind.

#include "reader/search_conditions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "built_packet.h"
#include "packets/message_base.h"
#include "reader/keyword_search.h"
#include "reader/packet_reader.h"
#include "reading_fixture.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

TEST(KeywordPattern, Table) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"pat*", "Pat Example", true},
      {"pat*", "PATRICIA", true},
      {"pat*", "Sam Patterson", false},  // contains it, does not start with it
      {"*pat*", "Sam Patterson", true},
      {"*pat*", "Pat Example", true},
      {"*pat*", "Sam Sample", false},
      {"pat example", "Pat Example", true},  // the whole text, letter case ignored
      {"pat", "Pat Example", false},
      {"*example", "Pat Example", true},
      {"*example", "Pat Examples", false},
      {"p?t*", "Pit stop", true},
      {"p?t", "pt", false},
      {"???", "abc", true},
      {"???", "abcd", false},
      {"*", "", true},
      {"*", "anything", true},
      {"**", "", true},
      {"", "", true},
      {"", "x", false},
      {"a", "", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXcYYb", false},
      {"a*b*c", "abc", true},
      {"a*bc*bc", "abcbc", true},
      {"*ab*ab*", "xabyab", true},
      {"*ab*ab*", "xaby", false},
      {"*?b", "b", false},
      {"*a?c*", "xxabbacy", false},
      {"*a?c*", "xxabbabcy", true},
      {"h\x82llo", "HELLO", true},  // accents drop as the upper-case map says
      {"*LLO", "h\x82llo", true},
      {"*\x82*", "HELLO", true},
      {"*[*", "a[b", true},  // other characters are themselves
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordPattern(c.pattern).matches(c.text), c.match)
        << "\"" << c.pattern << "\" against \"" << c.text << "\"";
    // The compiled pattern agrees with the program's plain wildcard matcher.
    EXPECT_EQ(wildcard_match(c.pattern, c.text, false) == 1, c.match) << c.pattern;
  }
}

TEST(KeywordPattern, AnyLengthAndContentIsSafe) {
  // Long patterns, patterns of stars and of every byte value: no crash, sensible answers.
  std::string all_bytes;
  for (int c = 1; c < 256; ++c) all_bytes += static_cast<char>(c);
  EXPECT_TRUE(KeywordPattern(all_bytes).matches(all_bytes.c_str()));
  const std::string stars(5000, '*');
  EXPECT_TRUE(KeywordPattern(stars).matches("x"));
  std::string many = "*";
  for (int i = 0; i < 2000; ++i) many += "a*";
  const std::string text(512, 'a');
  EXPECT_FALSE(KeywordPattern(many).matches(text.c_str()));
  EXPECT_TRUE(KeywordPattern("*" + std::string(511, 'a')).matches(text.c_str()));
}

TEST(SearchConditions, KeywordsOfACondition) {
  EXPECT_EQ(split_keywords("pat*~*sam*"), (std::vector<std::string>{"pat*", "*sam*"}));
  EXPECT_EQ(split_keywords(" pat* ^ sam ~~"), (std::vector<std::string>{"pat*", "sam"}));
  EXPECT_TRUE(split_keywords("").empty());
  EXPECT_TRUE(split_keywords("   ").empty());
  EXPECT_TRUE(split_keywords(nullptr).empty());
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

using test::BuiltMessage;
using test::BuiltPacket;
using test::cells;
using test::row_holding;
using test::snap;

std::vector<KeywordPattern> keywords(const char* condition) {
  std::vector<KeywordPattern> out;
  for (const std::string& k : split_keywords(condition)) out.emplace_back(k);
  return out;
}

// The messages of the packet the filter keeps, by sender.
std::vector<std::string> hits(BuiltPacket& p, const SearchConditions& c) {
  EXPECT_EQ(open_area(*p.base, "TEST", p.base->areas().front()), 1);
  const CompiledConditions compiled = compile_conditions(c);
  const MessageFilter filter = search_filter(*p.base, compiled);
  std::vector<std::string> out;
  for (uint32_t offset : p.offsets) {
    FtiRecord h;
    EXPECT_EQ(read_fti_record(p.base->fti_handle(), static_cast<int32_t>(offset), h), 1);
    if (filter(h, nullptr)) out.emplace_back(h.from);
  }
  close_area(*p.base);
  return out;
}

using Names = std::vector<std::string>;

std::string trimmed_cells(const ScreenSnapshot& s, int row, int col, int n) {
  std::string t = cells(s, row, col, n);
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

TEST(SearchFilter, HeaderConditionsOfEveryKindOfField) {
  BuiltPacket p(kPacketBluewave,
                {{.from = "Pat Example", .to = "All", .subject = "Apples", .text = ""},
                 {.from = "PATRICIA Doe", .to = "Sam", .subject = "Pears", .text = ""},
                 {.from = "Sam Patterson", .to = "Pat", .subject = "Plums", .text = ""}});
  SearchConditions c;
  std::strcpy(c.from, "pat*");
  EXPECT_EQ(hits(p, c), (Names{"Pat Example", "PATRICIA Doe"}));
  std::strcpy(c.from, "*pat*");
  EXPECT_EQ(hits(p, c), (Names{"Pat Example", "PATRICIA Doe", "Sam Patterson"}));
  // Either word of a "~" list; any condition that matches makes a hit.
  std::strcpy(c.from, "");
  std::strcpy(c.subject, "apples~plums");
  EXPECT_EQ(hits(p, c), (Names{"Pat Example", "Sam Patterson"}));
  std::strcpy(c.to, "sam");
  EXPECT_EQ(hits(p, c), (Names{"Pat Example", "PATRICIA Doe", "Sam Patterson"}));
  // Nothing asked: nothing found.
  EXPECT_TRUE(hits(p, SearchConditions{}).empty());
}

TEST(SearchFilter, BodyLinesWithEachKindsLineEnd) {
  struct Case {
    int kind;
    std::string hit_text, miss_text;
  };
  const Case cases[] = {
      // The word on the last line; the QWK fill of blanks after it.
      {kPacketQwk, std::string("Hello\xE3how are you\xE3see you, Kiwi\xE3") + "      ",
       std::string("Hello\xE3no fruit here\xE3")},
      // Bluewave lines end with CR alone (or CR LF): a line that starts with the word.
      {kPacketBluewave, "Hello\rKiwi for all\r", "Hello\rsome kiwi\r\n"},
      // After the RFC header block only: a word in the header is not in the body.
      {kPacketInternet, "Subject: x\n\nKiwi stays\n", "Subject: Kiwi\n\nnothing\n"},
  };
  for (const Case& c : cases) {
    BuiltMessage hit{.from = "Hit", .text = c.hit_text};
    BuiltMessage miss{.from = "Miss", .text = c.miss_text};
    if (c.kind == kPacketInternet) {
      hit.word180 = static_cast<uint16_t>(c.hit_text.find("\n\n") + 2);
      miss.word180 = static_cast<uint16_t>(c.miss_text.find("\n\n") + 2);
    }
    BuiltPacket p(c.kind, {hit, miss});
    SearchConditions s;
    std::strcpy(s.body, c.kind == kPacketBluewave ? "kiwi*" : "*kiwi*");
    EXPECT_EQ(hits(p, s), Names{"Hit"}) << "kind " << c.kind;
  }
}

TEST(SearchFilter, BodyTestStopsAtTheEndOfTheMessage) {
  // The next message's text follows at once: its first line is not this message's last.
  BuiltPacket p(kPacketInternet, {{.from = "First", .text = "ends without a line end, ki"},
                                  {.from = "Second", .text = "wi\n"}});
  SearchConditions s;
  std::strcpy(s.body, "*kiwi*");
  EXPECT_TRUE(hits(p, s).empty());
  const std::vector<KeywordPattern> k = keywords("*ki");
  EXPECT_EQ(open_area(*p.base, "TEST", p.base->areas().front()), 1);
  EXPECT_TRUE(body_matches(p.base->text_handle(), 0, 27, kPacketInternet, k));
  close_area(*p.base);
}

TEST(SearchFilter, BytesTheLineReaderDropsDoNotHideAWord) {
  // A stray LF inside a Bluewave line is dropped from the line, NUL reads as a blank: the
  // quick test of the raw bytes must not rule such messages out.
  const std::string text = std::string("ki\nwi\r") + "a" + std::string(1, '\0') + "b\r";
  BuiltPacket p(kPacketBluewave, {{.from = "Hit", .text = text}});
  EXPECT_EQ(open_area(*p.base, "TEST", p.base->areas().front()), 1);
  TextWindow window;
  for (const char* body : {"kiwi", "A B"})
    EXPECT_TRUE(body_matches(p.base->text_handle(), 0, static_cast<uint32_t>(text.size()),
                             kPacketBluewave, keywords(body), &window))
        << body;
  EXPECT_FALSE(body_matches(p.base->text_handle(), 0, static_cast<uint32_t>(text.size()),
                            kPacketBluewave, keywords("*kiwis*"), &window));
  close_area(*p.base);
}

TEST(SearchFilter, DecodedBodiesAreSearchedAsShown) {
  const std::string mime =
      "MIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: base64\n\n";
  const std::string base64 = "S8O2bG4gbGllZ3QgYW0gUmhlaW4K\n";
  BuiltMessage internet{.from = "Mime", .text = mime + base64, .word182 = 8};
  internet.word180 = static_cast<uint16_t>(mime.size());
  BuiltMessage latin{.from = "Latin",
                     .text =
                         "\x01"
                         "CHRS: LATIN-1 2\rcaf\xE9 au lait\r"};
  const int16_t saved = config().Decode_Messages;
  struct Case {
    int kind;
    BuiltMessage message;
    const char* body;  // typed in code page 437: ö is 0x94, é 0x82
  } cases[] = {{kPacketInternet, internet, "*k\x94ln*"}, {kPacketBluewave, latin, "*caf\x82*"}};
  for (const Case& c : cases) {
    BuiltPacket p(c.kind, {c.message});
    SearchConditions s;
    std::strcpy(s.body, c.body);
    config().Decode_Messages = 1;
    EXPECT_EQ(hits(p, s), Names{c.message.from});
    config().Decode_Messages = 0;
    EXPECT_TRUE(hits(p, s).empty()) << c.message.from;
  }
  config().Decode_Messages = saved;
}

// The reading loop over a packet of two areas, with the search's keys.
class SearchScreenTest : public test::ReadingTest {
 protected:
  std::unique_ptr<BuiltPacket> packet(int kind) {
    return std::make_unique<BuiltPacket>(
        kind,
        std::vector<BuiltMessage>{
            {.from = "Pat Example", .to = "All", .subject = "Kiwis", .text = "one\r", .area = 0},
            {.from = "Robin Hood", .to = "All", .subject = "Pears", .text = "two\r", .area = 0},
            {.from = "Patricia Doe", .to = "All", .subject = "Plums", .text = "kiwi\r", .area = 1},
            {.from = "Sam Sample", .to = "All", .subject = "Figs", .text = "four\r", .area = 1}},
        std::vector<std::string>{"Fruit", "Trees"});
  }
  void read(BuiltPacket& p, const std::string& script) {
    start_scripted_screen(script);
    PacketReader reader(std::move(p.base), "TEST.BW");
    reader.read_areas();
  }
  // The senders listed in a snapshot of a hit list.
  static Names listed(const ScreenSnapshot& s) {
    Names out;
    for (int r = 5; r < 20; ++r) {
      std::string from = cells(s, r, 11, 20);
      from.erase(from.find_last_not_of(' ') + 1);
      if (from.empty()) break;
      out.push_back(from);
    }
    return out;
  }
  void SetUp() override {
    test::ReadingTest::SetUp();
    search_conditions() = SearchConditions{};
  }
};

TEST_F(SearchScreenTest, AllAreasThenOneArea) {
  auto p = packet(kPacketBluewave);
  // From "pat*" or a body line "kiwi": over the whole packet, then in the first area only.
  read(*p,
       "s<snap form>pat*<Enter><Enter><Enter>kiwi<Enter><snap scope>y<snap all>"
       "<Enter><snap viewer><Right><snap second><Esc><Esc><snap back>"
       "s<Enter><Enter><Enter><Enter>n<snap pick><Enter><snap one><Esc><Esc>");
  const ScreenSnapshot& form = snap("form");
  EXPECT_GE(row_holding(form, "<< Search Conditions >>"), 0);
  EXPECT_EQ(cells(form, 6, 3, 14), "From         :");
  EXPECT_EQ(cells(form, 9, 3, 14), "Message Body :");
  EXPECT_TRUE(snap("scope").contains("Search All Areas in this packet"));
  EXPECT_EQ(listed(snap("all")), (Names{"Pat Example", "Patricia Doe"}));
  EXPECT_EQ(trimmed_cells(snap("all"), 0, 9, 38), "Test BBS");
  EXPECT_EQ(trimmed_cells(snap("viewer"), 1, 8, 20), "1 of 2");
  EXPECT_EQ(trimmed_cells(snap("second"), 2, 8, 30), "Patricia Doe");
  EXPECT_GE(row_holding(snap("back"), "Area #"), 0);
  // The conditions are offered again; the area list picks the area, in the picking colour.
  EXPECT_EQ(snap("pick").attr(7, 10), 0x3E);
  EXPECT_EQ(listed(snap("one")), Names{"Pat Example"});
}

TEST_F(SearchScreenTest, NoHitAndEscape) {
  auto p = packet(kPacketQwk);
  read(*p, "s<Esc><snap left>s<Enter><Enter>zebra<Enter><Enter>y<snap none><Esc><Esc>");
  EXPECT_GE(row_holding(snap("left"), "Area #"), 0);
  EXPECT_FALSE(snap("left").contains("Search All Areas"));
  EXPECT_TRUE(snap("none").contains("No record contains the keyword(s) specified"));
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

using test::cells;
using test::row_holding;
using test::snap;

TEST(KeywordList, PicksALineIntoTheFieldAndTellsOfDamagedLines) {
  const ProgramFiles saved = program_files();
  test::TempDir home;
  derive_program_files(home.path());
  const std::string long_line(100, 'k');
  home.write("Kelpo.key", "pat*~sam*\r\n" + long_line +
                              "\r\nbin\x01"
                              "ary\r\n");
  search_conditions() = SearchConditions{};
  load_keyword_list();
  start_scripted_screen(
      "<F9><snap list><Enter><snap first>"
      "<Enter><F9><Down><Enter><snap long><Esc>"
      "<Enter><F9><Down><Enter><snap binary><Esc><Enter><Enter>");
  EXPECT_EQ(search_conditions_form(search_conditions()), key::kEnter);
  const ScreenSnapshot& list = snap("list");
  EXPECT_GE(row_holding(list, "<< Keyword File >>"), 0);
  EXPECT_GE(row_holding(list, "pat*~sam*"), 0);
  EXPECT_EQ(list.attr(6, 5), 0x70);  // the bar on the first line
  EXPECT_EQ(cells(snap("first"), 6, 17, 9), "pat*~sam*");
  EXPECT_TRUE(snap("long").contains("longer than 80 characters"));
  EXPECT_TRUE(snap("binary").contains("control characters"));
  EXPECT_STREQ(search_conditions().from, "pat*~sam*");
  EXPECT_EQ(std::string(search_conditions().to), std::string(80, 'k'));
  EXPECT_STREQ(search_conditions().subject, "bin ary");
  release_keyword_list();

  // Without a keyword file F9 says so.
  std::remove(home.file("Kelpo.key").c_str());
  load_keyword_list();
  start_scripted_screen("<F9><snap missing><Esc><Esc>");
  EXPECT_EQ(search_conditions_form(search_conditions()), key::kEsc);
  EXPECT_TRUE(snap("missing").contains("Can not find file"));
  derive_program_files(saved.program_dir.empty() ? "/nonexistent/" : saved.program_dir);
}

}  // namespace
}  // namespace kelpo
