/*
 * Checks help topics at four levels: the bytes of a built library, lookup and reading through
 * HelpLibrary, display through HelpBrowser, and the separate compiler program. Most tests turn
 * kTopics into bytes with build_help_library, write them to a temporary directory, sometimes cut
 * or patched, and open the result. Two orders of calls matter: find selects the topic that the
 * next read delivers, and an open library has to be closed before it is opened again. In the
 * browser tests the keys are queued first, view_topic uses them up, and the snapshots taken on the
 * way are inspected afterwards.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "support/temp_dir.h"
#include "tui/help_window.h"
#include "tui/qbfbrse.h"
#include "tui/qbfile.h"
#include "tui/screen.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// Reads the live screen. The cut is made while the row is still code page 437, where one byte is
// one cell; after conversion a character such as "░" takes three bytes and columns would no longer
// be byte offsets.
std::string cells(int r, int col, int n) {
  return cp437_to_utf8(
      screen_row_raw(r).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
}

// The same cut as cells, but from a stored snapshot, so it still works after the window has
// closed.
std::string at(const ScreenSnapshot& snap, int r, int col, int n) {
  return cp437_to_utf8(snap.cp437.at(static_cast<std::size_t>(r))
                           .substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n)));
}

// The two shapes of topic: the first line of one ends in "//" and is its heading, the other has
// none. The texts are 36 and 27 bytes long, and the first name has 12 characters, the most that
// fit beside the closing zero in a 13-byte field.
const std::vector<HelpSource> kTopics = {
    {"HELPVIEW.001", "Areas//\r\nFirst ^body^ line\r\nSecond\r\n"},
    {"plain", "no heading here\r\nline two\r\n"},
};

TEST(HelpLibraryLayout, HeaderDirectoryAndTextsSitAtTheirOffsets) {
  const std::string bytes = build_help_library(kTopics);
  // 8 header bytes, two 19-byte directory entries and the texts: 8 + 38 + 36 + 27 = 109.
  ASSERT_EQ(bytes.size(), 8u + 2 * 19 + kTopics[0].text.size() + kTopics[1].text.size());
  // The topic count, low byte first. The explicit length keeps the zero byte, which would
  // otherwise end the literal.
  EXPECT_EQ(bytes.substr(6, 2), std::string("\x02\x00", 2));
  const std::string first = bytes.substr(8, 19);
  EXPECT_EQ(first.substr(0, 13), std::string("HELPVIEW.001\0", 13));
  EXPECT_EQ(first.substr(13, 4), std::string("\x2E\x00\x00\x00", 4));  // 8 + 38 = 46
  EXPECT_EQ(first.substr(17, 2), std::string("\x24\x00", 2));          // 36 bytes of text
  const std::string second = bytes.substr(27, 19);
  EXPECT_EQ(second.substr(0, 13), std::string("plain\0\0\0\0\0\0\0\0", 13));
  EXPECT_EQ(bytes.substr(46, 7), "Areas//");

  // Decoding and encoding again must give the same 19 bytes, including the zero padding after the
  // short name.
  const HelpEntry e = decode_help_entry(reinterpret_cast<const uint8_t*>(second.data()));
  uint8_t again[19];
  encode_help_entry(e, again);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(again), 19), second);

  // Both values are one past the limit: 13 characters leave no room for the closing zero, and
  // 65536 does not fit the two-byte length, whose largest value is 65535.
  EXPECT_THROW(build_help_library({{"THIRTEENCHARS", "x"}}), std::invalid_argument);
  EXPECT_THROW(build_help_library({{"big", std::string(65536, 'x')}}), std::invalid_argument);
}

TEST(HelpLibrary, FindsTopicsWithoutRegardToCaseAndReadsThem) {
  test::TempDir dir;
  dir.write("k.hlp", build_help_library(kTopics));
  HelpLibrary library;
  ASSERT_EQ(library.open(dir.file("k.hlp").c_str()), 1);
  EXPECT_EQ(library.topic_count(), 2);
  // find answers the text length plus one, here 37, which is the buffer size read needs with its
  // closing zero. That also leaves 0 free to mean "not found", even for an empty text.
  EXPECT_EQ(library.find("helpview.001"), static_cast<int>(kTopics[0].text.size()) + 1);
  std::vector<char> buffer(100, 'x');
  ASSERT_EQ(library.read(buffer.data()), 1);
  EXPECT_EQ(std::string(buffer.data()), kTopics[0].text);
  EXPECT_EQ(library.find("PLAIN"), static_cast<int>(kTopics[1].text.size()) + 1);
  EXPECT_EQ(library.find("HELPVIEW.002"), 0);
  EXPECT_EQ(library.find("plai"), 0);
  // A name is compared over the 13 bytes of its field only.
  EXPECT_EQ(library.find("HELPVIEW.001xyz"), 0);
  library.close();
  EXPECT_EQ(library.open(dir.file("k.hlp").c_str()), 1);  // open again after a close
}

TEST(HelpLibrary, DamagedLibrariesAreRefusedOrReadAsFarAsTheyHold) {
  test::TempDir dir;
  const std::string good = build_help_library(kTopics);
  HelpLibrary library;
  EXPECT_EQ(library.open(dir.file("missing.hlp").c_str()), 0);
  // The cuts leave no bytes, part of the header, and the header with 12 bytes of the first entry.
  // A refused open leaves the library closed, so the loop can reuse the object without calling
  // close.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{20}}) {
    dir.write("cut.hlp", good.substr(0, cut));
    EXPECT_EQ(library.open(dir.file("cut.hlp").c_str()), 0) << cut;
    EXPECT_FALSE(library.is_open());
  }
  // The directory is whole but the texts are cut: the first text still reads, the second not.
  dir.write("short.hlp", good.substr(0, good.size() - 3));
  // The second text runs from byte 82 to 109 and loses its last three bytes; the first ends at 82
  // and is untouched. Opening therefore succeeds, and the damage shows only when the second text
  // is read.
  ASSERT_EQ(library.open(dir.file("short.hlp").c_str()), 1);
  std::vector<char> buffer(100);
  library.find("HELPVIEW.001");
  EXPECT_EQ(library.read(buffer.data()), 1);
  library.find("plain");
  EXPECT_EQ(library.read(buffer.data()), 0);
  // A failed read leaves an empty string, not the part of the text that was there.
  EXPECT_STREQ(buffer.data(), "");
  library.close();
  // Offsets far past the end, and past what a seek can reach.
  for (uint32_t offset : {0x10000u, 0xFFFFFFF0u}) {
    std::string bytes = good;
    // The first directory entry starts right after the 8-byte header; only its offset is changed,
    // so name and length stay valid and find still succeeds.
    HelpEntry e = decode_help_entry(reinterpret_cast<const uint8_t*>(bytes.data() + 8));
    e.offset = offset;
    encode_help_entry(e, reinterpret_cast<uint8_t*>(bytes.data() + 8));
    dir.write("far.hlp", bytes);
    ASSERT_EQ(library.open(dir.file("far.hlp").c_str()), 1);
    library.find("HELPVIEW.001");
    EXPECT_EQ(library.read(buffer.data()), 0) << offset;
    library.close();
  }
}

TEST(HelpLibraryDeathTest, OpeningTwiceIsAProgrammingError) {
  test::TempDir dir;
  dir.write("k.hlp", build_help_library(kTopics));
  // The statement runs in a child process, so the library is created inside it and the abort does
  // not end the test program.
  EXPECT_DEATH(
      {
        HelpLibrary library;
        library.open(dir.file("k.hlp").c_str());
        library.open(dir.file("k.hlp").c_str());
      },
      "Assertion failed: dir == 0, file qbfile");
}

// Kept outside the fixture because the callback receives nothing but the text. It is not reset
// between tests, so read it only after a view_topic call in the same test.
std::string last_status;
void record_status(const char* text) {
  last_status = text;
}

// A browser over a library of the given topics, on a fresh screen with the given keys.
class HelpView : public ::testing::Test {
 protected:
  // The screen is filled with a known pattern before the browser draws, so a test can tell whether
  // closing the window restored what was below. A failed ASSERT here leaves only this function,
  // not the calling test.
  void open(const std::vector<HelpSource>& topics, const std::string& keys) {
    dir_.write("kelpo.hlp", build_help_library(topics));
    start_scripted_screen(keys);
    fill_screen(0x07, "\xB0");
    ASSERT_EQ(browser_.help_open(dir_.file("kelpo.hlp").c_str()), 1);
  }
  void TearDown() override { browser_.help_close(); }
  test::TempDir dir_;
  HelpBrowser browser_;
};

TEST_F(HelpView, ShowsTheHeadingAndTheHighlightedBody) {
  open(kTopics, "<snap shown><Esc>");
  EXPECT_EQ(browser_.view_topic("helpview.001", record_status), key::kEsc);
  const ScreenSnapshot* shown = find_snapshot("shown");
  ASSERT_NE(shown, nullptr);
  // The outer frame is rows 2 to 20 and columns 3 to 76; the heading sits on its second row.
  EXPECT_EQ(at(*shown, 3, 3, 7), "Areas  ");
  EXPECT_EQ(shown->attr(3, 3), 0x1E);
  EXPECT_EQ(at(*shown, 4, 4, 3), "───");
  EXPECT_EQ(at(*shown, 5, 4, 18), "First body line   ");
  EXPECT_EQ(shown->attr(5, 4), 0x1B);
  // "First " fills columns 4 to 9, so "body" starts at 10 and the normal colour returns at 14. The
  // carets switch the colour and take up no cell.
  EXPECT_EQ(shown->attr(5, 10), 0x1E);  // "body", without its carets
  EXPECT_EQ(shown->attr(5, 14), 0x1B);
  EXPECT_EQ(at(*shown, 6, 4, 6), "Second");
  EXPECT_EQ(shown->attr(2, 3), 0x1B);
  // Column 77 is just right of the frame, whose last column is 76.
  EXPECT_EQ(shown->attr(12, 77), 0x08);  // the shadow
  EXPECT_EQ(last_status, kHelpStatusText);
  // The screen comes back as it was.
  EXPECT_EQ(cells(5, 4, 3), "░░░");
  EXPECT_EQ(screen_attr(3, 3), 0x07);
}

TEST_F(HelpView, ATopicWithoutHeadingShowsItAllAndLongTopicsPage) {
  std::string long_text = "Long//\r\n";
  for (int i = 1; i <= 40; ++i) long_text += "line " + std::to_string(i) + "\r\n";
  // One script serves both views: Enter ends the first, and the second continues with the keys
  // after it.
  open({kTopics[1], {"long", long_text}},
       "<snap plain><Enter><snap top><PgDn><snap next><End><snap end><Down><snap still><Home>"
       "<snap home><Esc>");
  EXPECT_EQ(browser_.view_topic("plain", record_status), key::kEnter);
  EXPECT_EQ(browser_.view_topic("LONG", record_status), key::kEsc);
  const ScreenSnapshot* plain = find_snapshot("plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(at(*plain, 3, 3, 11), "No Heading ");
  EXPECT_EQ(at(*plain, 5, 4, 15), "no heading here");
  EXPECT_EQ(at(*plain, 6, 4, 8), "line two");
  // 15 body rows (5 to 19); the last page ends on line 40.
  EXPECT_EQ(at(*find_snapshot("top"), 5, 4, 7), "line 1 ");
  EXPECT_EQ(at(*find_snapshot("next"), 5, 4, 7), "line 16");
  // With 40 lines and 15 rows the last page starts at 40 - 15 + 1 = 26. Down has no effect there,
  // so "still" shows the same page.
  EXPECT_EQ(at(*find_snapshot("end"), 5, 4, 7), "line 26");
  EXPECT_EQ(at(*find_snapshot("end"), 19, 4, 7), "line 40");
  EXPECT_EQ(at(*find_snapshot("still"), 5, 4, 7), "line 26");
  EXPECT_EQ(at(*find_snapshot("home"), 5, 4, 7), "line 1 ");
}

TEST_F(HelpView, MissingAndDamagedLibrariesAndTopicsAreReported) {
  open(kTopics, "<snap missing><Esc><snap damaged><Esc><snap topic><Esc>");
  // An unknown topic takes no key from the script; the first Esc is left for the missing file
  // below.
  EXPECT_EQ(browser_.view_topic("no.such", record_status), 0);  // nothing visible
  browser_.help_close();

  EXPECT_EQ(browser_.help_open(dir_.file("gone.hlp").c_str()), 0);
  EXPECT_EQ(browser_.view_topic("plain", record_status), 0);
  EXPECT_EQ(browser_.path(), dir_.file("gone.hlp"));

  dir_.write("cut.hlp", build_help_library(kTopics).substr(0, 12));
  EXPECT_EQ(browser_.help_open(dir_.file("cut.hlp").c_str()), 0);
  EXPECT_EQ(browser_.view_topic("plain", record_status), 0);

  const std::string whole = build_help_library(kTopics);
  // The directory is whole, so opening succeeds and the error names the topic instead of the file.
  dir_.write("short.hlp", whole.substr(0, whole.size() - 2));
  ASSERT_EQ(browser_.help_open(dir_.file("short.hlp").c_str()), 1);
  EXPECT_EQ(browser_.view_topic("plain", record_status), 0);

  EXPECT_TRUE(find_snapshot("missing")->contains("Can not find help file "));
  EXPECT_TRUE(find_snapshot("damaged")->contains("The help file "));
  EXPECT_TRUE(find_snapshot("damaged")->contains("is damaged"));
  EXPECT_TRUE(find_snapshot("topic")->contains("The help topic plain is damaged"));
  // Three errors used exactly three Esc keys; a message shown twice would have needed more.
  EXPECT_TRUE(script_exhausted());
}

// Returns the compiler's exit code, or -1 if it did not exit normally. Its output and error
// messages both go to "log", where the tests look for the wording.
int run_compiler(const test::TempDir& dir, const std::string& sources) {
  const std::string command = std::string("'") + KELPO_HELPC_BINARY + "' '" + dir.file(sources) +
                              "' '" + dir.file("out.hlp") + "' >'" + dir.file("log") + "' 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HelpCompiler, CompilesSourcesIntoALibraryTheBrowserReads) {
  test::TempDir dir;
  std::system(("mkdir -p '" + dir.file("src") + "'").c_str());
  // The heading becomes the first line with "//" added, "ä" becomes the single byte 0x84, and line
  // ends become CR LF.
  dir.write("src/area.txt", "Topic: HELPVIEW.001\nHeading: The ärea list\n\n^Enter^ opens\n");
  dir.write("src/plain.txt", "Topic: plain\r\n\r\nNo heading\r\n\r\n\r\n");
  dir.write("src/notes.md", "not a topic");
  ASSERT_EQ(run_compiler(dir, "src"), 0) << dir.read("log");

  HelpLibrary library;
  ASSERT_EQ(library.open(dir.file("out.hlp").c_str()), 1);
  // Two topics from three files: notes.md is passed over without an error.
  EXPECT_EQ(library.topic_count(), 2);
  std::vector<char> buffer(200);
  ASSERT_GT(library.find("helpview.001"), 0);
  library.read(buffer.data());
  EXPECT_EQ(std::string(buffer.data()), "The \x84rea list//\r\n^Enter^ opens\r\n");
  ASSERT_GT(library.find("PLAIN"), 0);
  library.read(buffer.data());
  EXPECT_EQ(std::string(buffer.data()), "No heading\r\n");  // trailing blank lines dropped
}

TEST(HelpCompiler, RefusesBadSourcesAndLeavesNoLibrary) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Each source breaks one rule. In the length case the carets do not count: 2 + 71 = 73 visible
  // characters, one over the limit.
  const Case cases[] = {
      {"Heading: x\n\nbody\n", "no \"Topic:\" line"},
      {"Topic: WAYTOOLONGNAME\n\nbody\n", "1 to 12 characters"},
      {"Topic: a\nColour: red\n\nbody\n", "expected \"Topic:\""},
      {"Topic: a\n\nan ^open highlight\n", "not closed"},
      {"Topic: a\n\n^xx^" + std::string(71, 'x') + "\n", "longer than 72"},
      {"Topic: a\n\n\xe2\x82\xac sign\n", "code page 437"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that no log or library from an earlier one can affect the
    // result.
    test::TempDir dir;
    std::system(("mkdir -p '" + dir.file("src") + "'").c_str());
    dir.write("src/a.txt", c.text);
    EXPECT_EQ(run_compiler(dir, "src"), 1) << c.message;
    EXPECT_NE(dir.read("log").find(c.message), std::string::npos) << dir.read("log");
    EXPECT_FALSE(std::system(("test -e '" + dir.file("out.hlp") + "'").c_str()) == 0);
  }
  test::TempDir dir;
  std::system(("mkdir -p '" + dir.file("src") + "'").c_str());
  // Lookup ignores case, so these two names would be the same topic; the compiler refuses the
  // pair.
  dir.write("src/a.txt", "Topic: Same\n\nx\n");
  dir.write("src/b.txt", "Topic: SAME\n\ny\n");
  EXPECT_EQ(run_compiler(dir, "src"), 1);
  EXPECT_NE(dir.read("log").find("already defined"), std::string::npos);
}

}  // namespace
}  // namespace kelpo
