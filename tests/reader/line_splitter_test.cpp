/*
 * Checks how split_lines cuts a message into screen rows and gives each row a kind, and how
 * shown_text_start picks the offset where display begins. Most tests build options for a packet
 * kind, run the splitter through the small helpers below, and compare the rows' exact bytes or
 * kinds with a table of cases. The later tests cover what depends on context: hidden control
 * lines, the mail header block and the address taken from an origin line.
 */
#include "reader/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/identity.h"

namespace kelpo {
namespace {

// One row, with its bytes copied out of the message. The low byte of kind is the class of the
// line; for a quote the high byte can carry the prefix position.
struct Shown {
  std::string text;
  uint16_t kind;
};

// Control lines are shown by default, so a test that counts rows sees header and kludge rows too
// unless it turns show_kludges off. The header block is on only for Internet and SOUP.
SplitOptions options_for(int kind, int width = 80) {
  SplitOptions o;
  o.width = width;
  o.packet_kind = kind;
  o.message_mode = true;
  o.header_block = kind == kPacketInternet || kind == kPacketSoup;
  o.show_kludges = true;
  return o;
}

// Cuts each row from the original text by its start and length, so bytes the splitter skips, such
// as line ends and blanks at a cut, are missing from the result.
std::vector<Shown> split(const std::string& text, const SplitOptions& o) {
  std::vector<Shown> out;
  // The lines member is bound directly, which keeps the temporary result alive for the whole loop.
  for (const LineEntry& e : split_lines(text.data(), text.size(), o).lines)
    out.push_back({text.substr(e.start, e.length), e.kind});
  return out;
}

std::vector<std::string> texts(const std::string& text, const SplitOptions& o) {
  std::vector<std::string> out;
  for (const Shown& s : split(text, o)) out.push_back(s.text);
  return out;
}

using Lines = std::vector<std::string>;

// At width 80, 75 letters, a blank and 10 letters need 86 columns, so the second word moves down
// and the blank belongs to neither row. With four blanks after 70 letters, the first row keeps
// three of them and the fourth is dropped.
TEST(LineSplitter, WrapsAtTheWidth) {
  const std::string a80(80, 'a'), a100(100, 'x');
  struct Case {
    const char* what;
    std::string text;
    Lines lines;
  } cases[] = {
      {"a word wider than the row is cut one column short",
       a100,
       {std::string(79, 'x'), std::string(21, 'x')}},
      {"a line that fills the row exactly stays whole", a80 + "\nnext", {a80, "next"}},
      {"the last word that does not fit moves to the next row",
       std::string(75, 'a') + " bbbbbbbbbb",
       {std::string(75, 'a'), "bbbbbbbbbb"}},
      {"blanks at the cut are skipped",
       std::string(70, 'a') + "    bbbbbbbbbbbbb",
       {std::string(70, 'a') + "   ", "bbbbbbbbbbbbb"}},
      {"a word that ends at the width keeps its row; the blank after it starts the next",
       a80 + " next",
       {a80, " next"}},
      {"leading blanks and a long word are cut hard, leaving no empty row",
       "  " + a100,
       {"  " + std::string(77, 'x'), std::string(23, 'x')}},
      {"empty lines are kept", "one\n\n\ntwo\n", {"one", "", "", "two"}},
      {"an empty text has no lines", "", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(texts(c.text, options_for(kPacketBluewave)), c.lines) << c.what;
}

// Cutting one column short at width 1 would give a row of no bytes and no progress, so here each
// row must still take one letter.
TEST(LineSplitter, NarrowViewsAlwaysMoveOn) {
  EXPECT_EQ(texts("abc", options_for(kPacketBluewave, 1)), (Lines{"a", "b", "c"}));
  EXPECT_EQ(texts("ab cd", options_for(kPacketBluewave, 3)), (Lines{"ab", "cd"}));
}

// The Internet texts start inside the header block, and the empty line that closes it counts as a
// row. That is why the soft line end case begins with a line feed and expects an empty first row.
TEST(LineSplitter, LineEndsByPacketKind) {
  struct Case {
    const char* what;
    int kind;
    std::string text;
    Lines lines;
  } cases[] = {
      {"LF", kPacketInternet, "x: y\n\na\nb", {"x: y", "", "a", "b"}},
      {"CR LF is one line end", kPacketBluewave, "a\r\nb\r\n\r\nc", {"a", "b", "", "c"}},
      {"a lone CR ends a line", kPacketBluewave, "a\rb", {"a", "b"}},
      {"QWK ends lines at 0xE3",
       kPacketQwk,
       "one\xE3two\xE3\xE3three",
       {"one", "two", "", "three"}},
      {"0xE3 is a character outside QWK", kPacketBluewave, "one\xE3two", {"one\xE3two"}},
      {"Bluewave soft line ends break the line", kPacketBluewave, "soft\x8Dline", {"soft", "line"}},
      {"the soft line end is a character in Internet mail",
       kPacketInternet,
       "\nsoft\x8Dline",
       {"", "soft\x8Dline"}},
  };
  for (const Case& c : cases) {
    SplitOptions o = options_for(c.kind);
    EXPECT_EQ(texts(c.text, o), c.lines) << c.what;
  }
}

TEST(LineSplitter, Utf8TextWrapsByColumns) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Each ü is two bytes, so this word is 50 columns but 100 bytes; counting bytes would wrongly
  // split it at width 80.
  const std::string word50 = repeat("ü", 50);
  struct Case {
    const char* what;
    int kind;
    std::string text;
    Lines lines;
  } cases[] = {
      {"a word wider than the row is cut one column short, never inside a letter",
       kPacketBluewave,
       repeat("ж", 100),
       {repeat("ж", 79), repeat("ж", 21)}},
      {"more bytes than columns still fit the row",
       kPacketBluewave,
       word50 + " " + word50,
       {word50, word50}},
      {"a row of 80 letters stays whole",
       kPacketBluewave,
       repeat("é", 80) + "\nx",
       {repeat("é", 80), "x"}},
      {"a mark after the last column stays with its letter",
       kPacketBluewave,
       std::string(80, 'a') + "\xCC\x81 b",
       {std::string(80, 'a') + "\xCC\x81", " b"}},
      {"bytes 0x8D and 0xE3 inside letters end no line",
       kPacketBluewave,
       "\xD1\x8D\xE3\x81\x82",
       {"\xD1\x8D\xE3\x81\x82"}},
      {"a soft line end standing alone still ends one",
       kPacketBluewave,
       "a\x8D"
       "b",
       {"a", "b"}},
      {"QWK line ends standing alone", kPacketQwk, "один\xE3два", {"один", "два"}},
      {"invalid bytes take a column each",
       kPacketInternet,
       "\n" + std::string(81, '\xFF'),
       {"", std::string(79, '\xFF'), "\xFF\xFF"}},
  };
  for (const Case& c : cases) {
    SplitOptions o = options_for(c.kind);
    o.utf8 = true;
    EXPECT_EQ(texts(c.text, o), c.lines) << c.what;
  }
}

// The high byte of a quote is the offset of its '>': 2 in "PE>text", 3 in both " PE>" and "a ->
// b", 0 for a leading one. The bar form leaves it 0. A '>' after 20 letters makes no quote.
TEST(LineSplitter, ClassifiesLines) {
  struct Case {
    std::string line;
    uint16_t kind;  // with the quote prefix in the high byte
  } cases[] = {
      {"PE>text", static_cast<uint16_t>(kLineQuote | (2 << 8))},
      {" |word", kLineQuote},
      {"> plain quote", kLineQuote},
      {" PE> indented initials", static_cast<uint16_t>(kLineQuote | (3 << 8))},
      {"a -> b", static_cast<uint16_t>(kLineQuote | (3 << 8))},
      {std::string(20, 'a') + "> too far in", kLineText},
      {"...word", kLineTagline},
      {"   ...word", kLineText},
      {"--- Kelpo 1.20b", kLineTear},
      {"---no blank", kLineText},
      {" * Origin: A Board (2:345/6.7)", kLineOrigin},
      {" * ORIGIN: shouting board (1:2/3)", kLineOrigin},
      {"* Origin: no leading blank", kLineText},
      {"\x01MSGID: 1:2/3 abcd", kLineControl},
      {"SEEN-BY: 345/6 7", kLineControl},
      {"seen-by: lower case is text", kLineText},
      {"Just text.", kLineText},
      {"", kLineText},
  };
  for (const Case& c : cases) {
    std::vector<Shown> s = split(c.line + "\r\n", options_for(kPacketBluewave));
    // Even the empty case must give one row, since its line end alone makes a line; s[0] is read
    // next.
    ASSERT_EQ(s.size(), 1u) << c.line;
    EXPECT_EQ(s[0].kind, c.kind) << c.line;
  }
}

TEST(LineSplitter, KludgesHiddenOrShown) {
  const std::string text =
      "\x01MSGID: 2:345/6 1234\r\nHello\r\nSEEN-BY: 345/6\r\n\x01PATH: 345/6\r\nBye\r\n";
  SplitOptions o = options_for(kPacketBluewave);
  o.show_kludges = false;
  EXPECT_EQ(texts(text, o), (Lines{"Hello", "Bye"}));
  o.show_kludges = true;
  std::vector<Shown> shown = split(text, o);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].kind, kLineControl);
  EXPECT_EQ(shown[1].kind, kLineText);
  EXPECT_EQ(shown[2].kind, kLineControl);
  // Outside message mode (folders, replies) nothing is a control line.
  o.message_mode = false;
  // Hiding control lines must drop nothing here, because no row is classed as one: all five stay.
  o.show_kludges = false;
  EXPECT_EQ(split(text, o).size(), 5u);
  EXPECT_EQ(split(text, o)[0].kind, kLineText);
}

// The nine rows are From, Subject, three for X-Long (the name, then 79 and 11 letters), the empty
// line, and three of body. The '>' in Subject must not make it a quote, as the block decides
// first.
TEST(LineSplitter, HeaderBlockEndsAtTheEmptyLine) {
  const std::string text =
      "From: Pat <pat@example.org>\nSubject: > not a quote here\nX-Long: " + std::string(90, 'h') +
      "\n\nBody > quote\n\nSEEN-BY: in the body\n";
  SplitOptions o = options_for(kPacketInternet);
  std::vector<Shown> shown = split(text, o);
  ASSERT_EQ(shown.size(), 9u);
  // the long field takes three rows; the empty line belongs to the block
  for (int i = 0; i < 6; ++i) EXPECT_EQ(shown[i].kind, kLineControl) << i;
  // The mask removes the prefix position, since the '>' stands inside the line.
  EXPECT_EQ(shown[6].kind & 0xFF, kLineQuote);
  EXPECT_EQ(shown[7].text, "");
  EXPECT_EQ(shown[7].kind, kLineText);  // an empty line after the block is text
  EXPECT_EQ(shown[8].kind, kLineControl);

  o.show_kludges = false;
  // Hiding removes the whole block with its closing empty line, and the SEEN-BY line in the body
  // as well.
  EXPECT_EQ(texts(text, o), (Lines{"Body > quote", ""}));
  // Without the header-block flag the same lines are plain text.
  o.header_block = false;
  EXPECT_EQ(split(text, o)[0].kind, kLineText);
}

// The address is the last word in the last parentheses, cut to 19 characters. With 61 letters in
// the name, the address ends exactly at byte 81 and its closing parenthesis lies beyond; with 70,
// the opening one is already out of reach.
TEST(LineSplitter, OriginAddress) {
  struct Case {
    std::string text;
    std::string address;
  } cases[] = {
      {" * Origin: A Board name (2:345/6.7)\r\n", "2:345/6.7"},
      {" * Origin: (old) Board (1:2/3)\r\n", "1:2/3"},
      {" * Origin: Board (Fidonet 3:4/5)\r\n", "3:4/5"},
      {" * Origin: no parenthesis\r\n", ""},
      {" * Origin: cut (1:2/3.4567890123456789012)\r\n", "1:2/3.4567890123456"},
      // the address beyond the row is still found on the wrapped line
      {" * Origin: " + std::string(61, 'b') + " (2:250/1)\r\n", "2:250/1"},
      // only the first 81 bytes of the line are looked at
      {" * Origin: " + std::string(70, 'b') + " (2:250/1)\r\n", ""},
      {"no origin line (1:2/3)\r\n", ""},
  };
  for (const Case& c : cases) {
    SplitResult r = split_lines(c.text.data(), c.text.size(), options_for(kPacketBluewave));
    EXPECT_EQ(r.origin_address, c.address) << c.text;
  }
}

// For Bluewave, leading blank lines are skipped but one blank before the text is kept, so two
// blanks give 1. The QWK case expects 0, with its blank and 0xE3 left in place, and an empty text
// gives 0.
TEST(LineSplitter, ShownTextStart) {
  struct Case {
    int kind;
    std::string text;
    std::size_t start;
  } cases[] = {
      {kPacketBluewave, " \n\nText", 3},
      {kPacketBluewave, "  Text", 1},
      {kPacketInternet, "\n\nFrom: x", 2},
      {kPacketQwk, " \xE3Text", 0},
      {kPacketBluewave, "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shown_text_start(c.text.data(), c.text.size(), c.kind), c.start) << c.text;
}

}  // namespace
}  // namespace kelpo
