#include "writer/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/line_splitter.h"

namespace kelpo {
namespace {

QuoteLine text(const char* s) {
  return {s, kLineText};
}

// The output as lines, without their CR LF (each must have one).
std::vector<std::string> lines_of(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "line without CR LF: " << out.substr(pos);
      break;
    }
    lines.push_back(out.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

using Lines = std::vector<std::string>;

// A prefix of five and a margin of 20 leave 15 characters for the text.
TEST(Quoting, FillingAndTheCarry) {
  struct Case {
    const char* what;
    std::vector<QuoteLine> source;
    Lines quoted;
  };
  const Case cases[] = {
      {"a short line", {text("Hello")}, {" JD> Hello"}},
      {"what does not fit joins the next line",
       {text("The quick brown fox jumps"), text("over the dog")},
       {" JD> The quick brown", " JD> fox jumps over", " JD> the dog"}},
      {"an empty line writes the carry first",
       {text("aaaa bbbb cccc dddd"), text(""), text("next")},
       {" JD> aaaa bbbb cccc", " JD> dddd", "", " JD> next"}},
      {"blank lines are empty lines", {text("   "), text("  x")}, {"", " JD> x"}},
      {"breaks after punctuation",
       {text("one,two,three,four,five")},
       {" JD> one,two,three,", " JD> four,five"}},
      {"a piece without blanks is cut hard",
       {text("abcdefghijklmnopqrstuvwxyz")},
       {" JD> abcdefghijklmno", " JD> pqrstuvwxyz"}},
      {"a first word longer than the room is cut too",
       {text("abcdefghijklmnopq rst")},
       {" JD> abcdefghijklmno", " JD> pq rst"}},
      {"quotes are not quoted twice, the carry goes first",
       {text("aaaa bbbb cccc dddd"), {"  XY> quoted", kLineQuote}},
       {" JD> aaaa bbbb cccc", " JD> dddd", " XY> quoted"}},
      {"tear and origin lines are made harmless",
       {{"--- Editor 1.0", kLineTear}, {" * Origin: Somewhere (2:250/1)", kLineOrigin}},
       {" JD> -!- Editor 1.0", " JD> ! Origin: Somewhere (2:250/1)"}},
      {"taglines and control lines stay as they are",
       {{"... so long", kLineTagline}, {"\x01MSGID: 2:250/1 1", kLineControl}},
       {"... so long", "\x01MSGID: 2:250/1 1"}},
      {"a long control line is cut at the margin",
       {{std::string(85, 'k'), kLineControl}},
       {std::string(20, 'k')}},
      {"only 89 characters of a source line count",
       {{std::string(100, 'q'), kLineTagline}},
       {std::string(20, 'q')}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lines_of(quote_lines(c.source, " JD> ", 20)), c.quoted) << c.what;
}

TEST(Quoting, TheMarginAndTheLineCap) {
  // A margin of 0 (or less) is 78.
  const std::string word73(73, 'w');
  const std::vector<QuoteLine> source{text((word73 + " tail end").c_str())};
  EXPECT_EQ(lines_of(quote_lines(source, " > ", 0)), (Lines{" > " + word73, " > tail end"}));
  EXPECT_EQ(lines_of(quote_lines(source, " > ", -5)), lines_of(quote_lines(source, " > ", 78)));

  // Of a 300-line message only the first 200 display lines are quoted.
  std::string message;
  for (int i = 1; i <= 300; ++i) message += "line " + std::to_string(i) + "\r\n";
  QuoteSettings settings;
  settings.margin = 78;
  const Lines quoted = lines_of(quote_message(message.data(), message.size(), "> ", settings));
  ASSERT_EQ(quoted.size(), 200u);
  EXPECT_EQ(quoted.front(), "> line 1");
  EXPECT_EQ(quoted.back(), "> line 200");
}

// UTF-8 text fills by columns: "ü" is two bytes and one column, a combining mark none.
TEST(Quoting, Utf8TextFillsByColumns) {
  const std::string word = "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC";  // four columns
  const std::vector<QuoteLine> source{text((word + " " + word + " " + word + " x").c_str())};
  // A room of 15: three words and their blanks take 14 columns but 26 bytes.
  EXPECT_EQ(lines_of(quote_lines(source, " JD> ", 20, true)),
            (Lines{" JD> " + word + " " + word + " " + word, " JD> x"}));
  // As bytes the same line wraps after one word.
  EXPECT_EQ(lines_of(quote_lines(source, " JD> ", 20)).size(), 3u);

  // A hard cut and the tagline cut never split a character.
  const std::string e_acute = "e\xCC\x81";  // e and a combining acute: one column
  std::string run;
  for (int i = 0; i < 20; ++i) run += e_acute;
  EXPECT_EQ(lines_of(quote_lines({text(run.c_str())}, " JD> ", 20, true)),
            (Lines{" JD> " + run.substr(0, 15 * 3), " JD> " + run.substr(15 * 3)}));
  std::string tagline;
  for (int i = 0; i < 90; ++i) tagline += "\xC3\xA9";
  EXPECT_EQ(lines_of(quote_lines({{tagline, kLineTagline}}, " JD> ", 20, true)),
            (Lines{tagline.substr(0, 40)}));

  // Through quote_message the settings' flag decides.
  const std::string message = word + " " + word + " " + word + " x\r\n";
  QuoteSettings settings;
  settings.margin = 20;
  settings.utf8 = true;
  EXPECT_EQ(lines_of(quote_message(message.data(), message.size(), " JD> ", settings)).size(), 2u);
}

TEST(Quoting, AMessageThroughTheLineSplitter) {
  const std::string message =
      "Hello Ann,\r\n"
      "\r\n"
      " AS> you wrote this\r\n"
      "... a tagline\r\n"
      "--- Kelpo 1.20b\r\n"
      " * Origin: My BBS (2:250/1)\r\n";
  QuoteSettings settings;
  const Lines quoted = lines_of(quote_message(message.data(), message.size(), " JP> ", settings));
  EXPECT_EQ(quoted, (Lines{" JP> Hello Ann,", "", " AS> you wrote this", "... a tagline",
                           " JP> -!- Kelpo 1.20b", " JP> ! Origin: My BBS (2:250/1)"}));

  // With quote_wrap the source is split at 80 columns first and the pieces joined again.
  const std::string long_line = std::string(60, 'a') + " " + std::string(30, 'b') + "\r\n";
  settings.wrap = true;
  settings.margin = 40;
  const Lines wrapped = lines_of(quote_message(long_line.data(), long_line.size(), "> ", settings));
  for (const std::string& l : wrapped) EXPECT_LE(l.size(), 40u) << l;
  std::string joined;
  for (const std::string& l : wrapped) joined += l.substr(2);
  EXPECT_EQ(joined, std::string(60, 'a') + std::string(30, 'b'));
}

TEST(Quoting, ForwardCopiesTheLinesUnquoted) {
  std::string message = "First   \r\n\r\n AS> a quote\r\n--- tear\r\n";
  for (int i = 0; i < 250; ++i) message += "more\r\n";
  const Lines copied = lines_of(forward_message(message.data(), message.size(), {}));
  ASSERT_EQ(copied.size(), 200u);
  EXPECT_EQ((Lines{copied.begin(), copied.begin() + 5}),
            (Lines{"First", "", " AS> a quote", "--- tear", "more"}));
}

}  // namespace
}  // namespace kelpo
