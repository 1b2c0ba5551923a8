#include "tui/text_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scripted_screen.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"
#include "tui/text_buffer.h"

namespace kelpo {
namespace {

// The document window on a 25-row screen: rows 4-19, columns 2-76, its shadow on row 21 and
// column 78.
constexpr int kDocTop = 4, kDocBottom = 19, kDocLeft = 2, kDocWidth = 75;
constexpr Attribute kPattern = 0x17;

std::string numbered_lines(int n) {
  std::string text;
  char line[32];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    text += line;
  }
  return text;
}

// The document text on a row of a snapshot, trailing blanks cut.
std::string doc_row(const ScreenSnapshot& s, int row) {
  std::string text = s.row(row).substr(kDocLeft, kDocWidth);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

const ScreenSnapshot& snap(const std::string& name) {
  const ScreenSnapshot* s = find_snapshot(name);
  if (!s) {
    ADD_FAILURE() << "no snapshot " << name;
    static const ScreenSnapshot empty;
    return empty;
  }
  return *s;
}

// The colour of a text shown somewhere on the screen; 0 when it is not shown.
Attribute alert_attr(const ScreenSnapshot& s, const std::string& text) {
  for (int r = 0; r < s.rows(); ++r) {
    const std::size_t col = s.cp437[static_cast<std::size_t>(r)].find(text);
    if (col != std::string::npos) return s.attr(r, static_cast<int>(col));
  }
  return 0;
}

// A screen full of a pattern, so that whatever a view leaves behind shows.
std::string patterned_screen(const std::string& keys) {
  start_scripted_screen(keys);
  fill_screen(kPattern, "ab");
  return screen_text();
}

TEST(TextViewer, DocumentPagesThroughALongFile) {
  test::TempDir dir;
  dir.write("long.doc", numbered_lines(1500));
  const std::string before = patterned_screen(
      "<snap first><PgDn><snap paged><End><snap end><Home><snap home>"
      "<Down><snap down><Up><snap up><Up><snap top><Enter><snap enter><Esc>");
  EXPECT_TRUE(view_document(dir.file("long.doc").c_str()));

  struct Expect {
    const char* snap;
    const char* top;
    const char* bottom;
  };
  const Expect expected[] = {
      {"first", "line 0001", "line 0016"},
      {"paged", "line 0016", "line 0031"},
      {"end", "line 1485", "line 1500"},
      {"home", "line 0001", "line 0016"},
      {"down", "line 0002", "line 0017"},
      {"up", "line 0001", "line 0016"},
      {"top", "line 0001", "line 0016"},
      {"enter", "line 0001", "line 0016"},  // Enter does not leave a text view
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(doc_row(snap(e.snap), kDocTop), e.top) << e.snap;
    EXPECT_EQ(doc_row(snap(e.snap), kDocBottom), e.bottom) << e.snap;
  }

  const ScreenSnapshot& first = snap("first");
  for (int col = kDocLeft - 1; col <= kDocLeft + kDocWidth; ++col) {
    EXPECT_EQ(first.attr(kDocTop - 1, col), 0x1F) << col;  // the margins
    EXPECT_EQ(first.attr(kDocBottom + 1, col), 0x1F) << col;
  }
  EXPECT_EQ(first.attr(kDocTop, kDocLeft), 0x1F);
  // The shadow keeps the characters and darkens them; the cell beyond it is untouched.
  EXPECT_EQ(first.row(21).substr(10, 1), "a");
  EXPECT_EQ(first.attr(21, 10), 0x08);
  EXPECT_EQ(first.attr(10, 78), 0x08);
  EXPECT_EQ(first.attr(10, 79), kPattern);
  EXPECT_EQ(first.attr(22, 10), kPattern);
  EXPECT_NE(
      first.row(24).find("↑,↓, PgUp, PgDn, Home, End - Move, S - Search, N - Next, Esc - Quit"),
      std::string::npos)
      << first.row(24);

  EXPECT_EQ(screen_text(), before);  // the screen is put back
  for (int col = 0; col < 80; ++col) ASSERT_EQ(screen_attr(21, col), kPattern);
}

TEST(TextViewer, Search) {
  std::vector<std::string> lines = {"From: someone", "Subject: first"};
  for (int i = 0; i < 28; ++i) lines.push_back("text " + std::to_string(i));
  lines.push_back("  re: subject: second");
  lines.push_back("R\x90SUM\x90 attached");  // RÉSUMÉ in code page 437
  for (int i = 0; i < 30; ++i) lines.push_back("more " + std::to_string(i));
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  test::TempDir dir;
  dir.write("mail.txt", text);

  struct Case {
    const char* keys;  // before the snapshot "hit"
    const char* top;   // the top row of the view there
    int bells;
  };
  const Case cases[] = {
      {"ssubject<Enter>", "Subject: first", 1},  // the typed text is upper-cased, case ignored
      {"ssubject<Enter>n", "  re: subject: second", 2},        // N after a hit finds the next one
      {"ssubject<Enter>nn<Esc>", "  re: subject: second", 2},  // no third: "not found" asked
      {"nsubject<Enter>", "Subject: first", 1},                // N with nothing to repeat asks
      {"sresume<Enter>", "RÉSUMÉ attached", 1},                // accents ignored
      {"<PgDn><PgDn>ssubject<Enter>", "  re: subject: second", 1},  // from the current line
      {"s<Esc>", "From: someone", 0},
      {"s<Enter>", "From: someone", 0},
  };
  for (const Case& c : cases) {
    start_scripted_screen(std::string(c.keys) + "<snap hit><Esc>");
    EXPECT_TRUE(view_document(dir.file("mail.txt").c_str())) << c.keys;
    EXPECT_EQ(doc_row(snap("hit"), kDocTop), c.top) << c.keys;
    EXPECT_EQ(bell_count(), c.bells) << c.keys;
    EXPECT_EQ(snap("hit").attr(21, 10), 0x08) << c.keys;  // a redraw does not darken it again
  }
}

TEST(TextViewer, SearchNotFoundLeavesTheView) {
  test::TempDir dir;
  dir.write("f.txt", numbered_lines(40));
  start_scripted_screen("<PgDn>snowhere<Enter><snap message>x<snap after><Esc>");
  EXPECT_TRUE(view_document(dir.file("f.txt").c_str()));
  EXPECT_EQ(alert_attr(snap("message"), "Requested Search Item not found..."), 0x4F);
  EXPECT_EQ(doc_row(snap("after"), kDocTop), "line 0016");
  EXPECT_FALSE(snap("after").contains("not found"));
  EXPECT_EQ(bell_count(), 0);
}

TEST(TextViewer, CaretsHighlightInDocuments) {
  test::TempDir dir;
  dir.write("doc.txt", "plain ^bold^ rest\r\n^^x ^open to the end\r\n");
  for (bool mono : {false, true}) {
    start_scripted_screen("<snap doc><Esc>", 25, mono);
    EXPECT_TRUE(view_document(dir.file("doc.txt").c_str()));
    const ScreenSnapshot& s = snap("doc");
    const Attribute text = mono ? 0x70 : 0x1F;
    EXPECT_EQ(doc_row(s, kDocTop), "plain bold rest");
    EXPECT_EQ(doc_row(s, kDocTop + 1), "x open to the end");
    std::string marks;
    for (int col = kDocLeft; col < kDocLeft + 20; ++col)
      marks += s.attr(kDocTop, col) == 0x4F ? 'H' : s.attr(kDocTop, col) == text ? '.' : '?';
    EXPECT_EQ(marks, "......HHHH..........");
    EXPECT_EQ(s.attr(kDocTop, kDocLeft + kDocWidth - 1), text);
    EXPECT_EQ(s.attr(kDocTop + 1, kDocLeft), text);
    EXPECT_EQ(s.attr(kDocTop + 1, kDocLeft + 2), 0x4F);
    EXPECT_EQ(s.attr(kDocTop + 1, kDocLeft + kDocWidth - 1), text);  // blanks end the row plain
  }
}

TEST(TextViewer, MissingDocumentIsReported) {
  test::TempDir dir;
  const std::string path = dir.file("READ.ME");
  for (const std::string& name : {path, dir.path()}) {  // nothing there, or a directory
    const std::string before = patterned_screen("<snap message>x");
    EXPECT_FALSE(view_document(name.c_str()));
    const std::string message = name + " not found...";
    EXPECT_EQ(alert_attr(snap("message"), message), 0x4F) << snap("message").text();
    EXPECT_EQ(screen_text(), before);
  }
}

TEST(TextViewer, ViewFileForms) {
  test::TempDir dir;
  dir.write("b.txt", numbered_lines(30));
  struct Case {
    ViewFileStyle style;
    Attribute text;
  };
  for (const Case& c : {Case{ViewFileStyle::kPicked, 0x30}, Case{ViewFileStyle::kBulletin, 0x07}}) {
    const std::string before = patterned_screen("<snap v><End><snap end><Enter><Esc>");
    EXPECT_EQ(view_file(dir.file("b.txt").c_str(), c.style), key::kEsc);
    const ScreenSnapshot& v = snap("v");
    EXPECT_EQ(v.row(0), (" Viewing File : " + dir.file("b.txt")).append(80, ' ').substr(0, 80));
    EXPECT_EQ(v.attr(0, 79), 0x70);
    EXPECT_EQ(v.row(1).substr(0, 10), "line 0001 ");
    EXPECT_EQ(v.row(23).substr(0, 9), "line 0023");
    EXPECT_EQ(v.attr(1, 0), c.text);
    EXPECT_EQ(v.attr(23, 79), c.text);
    EXPECT_EQ(v.attr(24, 0), 0x70);
    EXPECT_EQ(snap("end").row(23).substr(0, 9), "line 0030");
    EXPECT_EQ(screen_text(), before);
  }
  // A file that cannot be read shows as an empty page.
  start_scripted_screen("<snap v><Esc>");
  view_file(dir.file("none.txt").c_str());
  EXPECT_EQ(snap("v").row(1), std::string(80, ' '));
}

// Runs in the scratch directory so that the names typed stay short.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : old_(getcwd(nullptr, 0)) {
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InDirectory() {
    EXPECT_EQ(chdir(old_), 0);
    free(old_);
  }

 private:
  char* old_;
};

TEST(TextViewer, AskAndViewFile) {
  test::TempDir dir;
  dir.write("Notes.txt", "first note\r\n");
  InDirectory here(dir.path());
  start_scripted_screen(
      "Notes.txt<Enter><snap shown><Esc><snap again>"
      "gone.txt<Enter><snap missing>x"
      "*.txt<Enter><snap wild><Enter><snap picked><Esc><Esc><snap last><Esc>");
  char last[20] = "";
  EXPECT_EQ(ask_and_view_file(last, sizeof last), 0);
  EXPECT_EQ(snap("shown").row(0).substr(0, 25), " Viewing File : Notes.txt");
  EXPECT_EQ(snap("shown").row(1).substr(0, 10), "first note");
  EXPECT_TRUE(snap("again").contains("File Name : Notes.txt")) << snap("again").text();
  EXPECT_TRUE(snap("missing").contains(" Can not find file : gone.txt"));
  // A mask opens the picker; each file chosen there is shown, and the last becomes the name.
  EXPECT_TRUE(snap("wild").contains(" Notes   .txt")) << snap("wild").text();
  EXPECT_EQ(snap("picked").row(0).substr(0, 25), " Viewing File : Notes.txt");
  EXPECT_TRUE(snap("last").contains("File Name : Notes.txt")) << snap("last").text();
  EXPECT_STREQ(last, "Notes.txt");

  // A short buffer gets what fits; no buffer at all works as well.
  start_scripted_screen("Notes.txt<Enter><Esc><Esc>");
  char small[5] = "";
  EXPECT_EQ(ask_and_view_file(small, sizeof small), 0);
  EXPECT_STREQ(small, "Note");
  start_scripted_screen("<Esc>");
  EXPECT_EQ(ask_and_view_file(nullptr, 0), 0);
}

}  // namespace
}  // namespace kelpo

namespace kelpo {
namespace {

constexpr const char* kDocuments[] = {"READ.ME", "kelpo.doc", "Kelpo.faq", "HELP.ME", "Kelpo.new"};

// The documents a new home gets: each opens in the document view with its highlighted title,
// and every line fits the window with its highlights closed.
TEST(TextViewer, DocumentsOfANewHome) {
  test::KelpoHome home;
  for (const char* name : kDocuments) {
    ASSERT_TRUE(home.exists(name)) << name;
    const std::string text = home.read(name);
    std::size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string row = text.substr(start, end - start);
      const auto carets = std::count(row.begin(), row.end(), '^');
      EXPECT_EQ(carets % 2, 0) << name << ":" << line;
      EXPECT_LE(row.size() - static_cast<std::size_t>(carets), std::size_t{kDocWidth})
          << name << ":" << line;
      start = end + 1;
    }
    start_scripted_screen("<snap doc><Esc>");
    EXPECT_TRUE(view_document(home.file(name).c_str())) << name;
    const ScreenSnapshot& s = snap("doc");
    EXPECT_NE(s.row(kDocTop).find("Kelpo Mail"), std::string::npos) << name;
    EXPECT_EQ(s.attr(kDocTop, static_cast<int>(s.cp437[kDocTop].find("Kelpo Mail"))), 0x4F);
  }
}

// A second run of the set-up tool refreshes the documents and keeps the settings.
TEST(TextViewer, SetUpRefreshesDocuments) {
  test::KelpoHome home;
  home.write("READ.ME", "my own notes\n");
  home.write("kelpo.ini", home.read("kelpo.ini") + "; mine\r\n");
  const std::string settings = home.read("kelpo.ini");
  const std::string command = "'" KELPO_SETUP_BINARY "' '" + home.path() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(home.read("READ.ME"), "my own notes\n");
  EXPECT_NE(home.read("READ.ME").find("Read Me"), std::string::npos);
  EXPECT_EQ(home.read("kelpo.ini"), settings);
}

}  // namespace
}  // namespace kelpo
