/*
 * Runs small shell scripts through run_program() and checks four things: the returned result, the
 * message shown, the arguments the script received and what is left on the screen. A test puts its
 * scripts and data files in place, opens a scripted screen and then starts the program. The key
 * script has to be set first, because a failure message takes its Enter from there. Screen
 * contents, cursor and suspend count are read afterwards to tell output drawn in the window from a
 * terminal handed over to the program. Splitting and wildcard expansion of arguments are also
 * tested directly, without starting anything.
 */
#include "external/runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "external/program_fixture.h"
#include "platform/environment.h"
#include "tui/screen.h"

namespace kelpo {
namespace {

using Words = std::vector<std::string>;

class Runner : public ::testing::Test, public test::ProgramFixture {};

// Rows of the scripted 25-row screen as code page 437 bytes.
std::string raw(int row, int col, int n) {
  // substr() shortens n at the end of the row, but throws std::out_of_range when col lies beyond
  // it.
  return screen_row_raw(row).substr(col, n);
}

// A program that cannot be found still makes run_program() return true; just the message tells. A
// bare name is "not found...", a path "Can not be located...", and a directory counts as no
// program. The second case shows that leading blanks and options stay out of the message.
TEST_F(Runner, ProgramsThatAreNotThereRunNothing) {
  std::filesystem::create_directory(work().file("adir"));
  struct Case {
    std::string program;
    std::string message;
  } cases[] = {
      {"no-such-program-xyz", "no-such-program-xyz not found..."},
      {"  no-such-program-xyz -o", "no-such-program-xyz not found..."},
      {"/nonexistent/dir/prog", "/nonexistent/dir/prog Can not be located..."},
      {work().file("adir"), work().file("adir") + " Can not be located..."},
  };
  for (const Case& c : cases) {
    // The screen is kept as "m" while the message is up, then Enter answers it. An Enter left over
    // would mean that nothing had waited for a key.
    test::open_screen("<snap m><Enter>");
    EXPECT_TRUE(run_program(c.program.c_str(), "")) << c.program;
    EXPECT_TRUE(test::snapshot_shows("m", c.message)) << c.program;
    EXPECT_TRUE(script_exhausted());
  }
}

TEST_F(Runner, ResultsAndTheirMessages) {
  const std::string ok = script("ok", "exit 0\n");
  const std::string fails = script("fails", "exit 1\n");
  const std::string orphan = script("orphan", "");
  // The file itself exists, but the interpreter named in its first line does not, so the lookup
  // succeeds and the start fails.
  bin().write("orphan", "#!/nonexistent/interpreter\n");
  const std::string plain = script("plain", "exit 0\n");
  // Without execute permission the file is still found by its name, since the message gives its
  // full path, but it cannot be started.
  chmod(plain.c_str(), 0644);

  // quiet hides just the errorlevel message of a program that ran and failed; a program that could
  // not be started is reported even then. With swap, a non-zero exit becomes "Other error in
  // swapping", and quiet does not hide that one.
  struct Case {
    std::string program;
    bool swap, quiet;
    std::string message;  // "" when none is shown
    bool result;
  } cases[] = {
      {"ok", false, false, "", true},
      {"ok", true, false, "", true},
      {"fails", false, false, fails + " return errorlevel 1", false},
      {"fails -v ", false, false, fails + " -v return errorlevel 1", false},
      {"fails", false, true, "", false},
      {"fails", true, false, "Other error in swapping(" + fails + ")", false},
      {"fails", true, true, "Other error in swapping(" + fails + ")", false},
      {"orphan", false, true, "Program not found(" + orphan + ")", false},
      {"orphan", true, false, "Program file not found(" + orphan + ")", false},
      {"plain", false, false, "Problem encountered while execute(" + plain + ")", false},
      {"plain", true, false, "DOS-error calling EXEC(" + plain + ")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + (c.swap ? " swap" : "") + (c.quiet ? " quiet" : ""));
    test::open_screen(c.message.empty() ? "" : "<snap m><Enter>");
    EXPECT_EQ(run_program(c.program.c_str(), "", {.swap = c.swap, .quiet = c.quiet}), c.result);
    if (!c.message.empty()) {
      EXPECT_TRUE(test::snapshot_shows("m", c.message));
    }
    EXPECT_TRUE(script_exhausted());
  }
}

// Blanks, tabs and commas separate words, and a run of them counts as one separator, so "a,b,,c"
// gives three words and no empty one.
TEST_F(Runner, ArgumentWords) {
  struct Case {
    const char* text;
    Words words;
  } cases[] = {
      {"", {}},
      {"  a  b ", {"a", "b"}},
      {"a,b,,c", {"a", "b", "c"}},
      {" -u /dl/PKT.ZIP", {"-u", "/dl/PKT.ZIP"}},
      {"a\tb , c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_argument_words(c.text), c.words) << c.text;

  test::open_screen();
  arg_logger("logger");
  // Options written behind the program name come before the words of the second parameter.
  EXPECT_TRUE(run_program("logger -x", "a,b  c,,d"));
  EXPECT_EQ(logged_args(), (Words{"-x", "a", "b", "c", "d"}));
  // No shell reads the arguments: the quotes, $HOME and ;|& reach the program as they are written.
  EXPECT_TRUE(run_program(bin().file("logger").c_str(), " \"$HOME\" ;|&"));
  EXPECT_EQ(logged_args(), (Words{"\"$HOME\"", ";|&"}));
}

// Matching ignores case, and "*.*" also takes names without a dot, such as README. Hidden files
// and directories are left out. Results are in byte order, capitals before small letters, and a
// pattern without a match stays as it was. "-x.txt" becomes "./-x.txt" so that the program does
// not take it for an option.
TEST_F(Runner, WildcardsExpandInTheCurrentDirectory) {
  for (const char* name : {"b.txt", "A.TXT", "README", "-x.txt", ".hidden.txt", "HOST.MO?"})
    work().write(name, "x");
  // Its name fits "*.txt", so it would show up in the first case if directories were not passed
  // over.
  std::filesystem::create_directory(work().file("dir.txt"));
  work().write("sub/one.dat", "x");
  const std::string sub = work().file("sub");
  struct Case {
    Words in, out;
  } cases[] = {
      {{"*.txt"}, {"./-x.txt", "A.TXT", "b.txt"}},
      {{"*.*"}, {"./-x.txt", "A.TXT", "HOST.MO?", "README", "b.txt"}},
      {{"HOST.MO?", "host.mo*"}, {"HOST.MO?", "HOST.MO?"}},  // the file itself
      {{"PKT", "read*"}, {"PKT", "README"}},
      {{"nomatch*.zz", "?"}, {"nomatch*.zz", "?"}},
      {{sub + "/*.*"}, {sub + "/one.dat"}},
      {{"sub/*.DAT"}, {"sub/one.dat"}},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_argument_words(c.in), c.out) << c.in[0];

  test::open_screen();
  arg_logger("logger");
  EXPECT_TRUE(run_program("logger", " /up/PKT.NEW *.*"));
  EXPECT_EQ(logged_args(),
            (Words{"/up/PKT.NEW", "./-x.txt", "A.TXT", "HOST.MO?", "README", "b.txt"}));
}

TEST_F(Runner, CurrentDirectoryAndCursorComeBack) {
  script("wander", "cd / && exit 2\n");
  for (int cursor : {0, 1}) {
    test::open_screen();
    show_cursor(cursor);
    std::string before, after;
    ASSERT_TRUE(get_current_dir(before));
    // Exit status 2 would raise a message waiting for a key; quiet prevents that in both ways of
    // running, in the window and on the terminal.
    run_program("wander", "", {.redirect = true, .quiet = true});
    run_program("wander", "", {.quiet = true});
    ASSERT_TRUE(get_current_dir(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(cursor_visible(), cursor);
  }
}

TEST_F(Runner, RedirectedOutputIsDrawnInTheWindow) {
  // The second printf writes to stderr, which has to appear in the window in order with stdout.
  // The last line has 75 digits, four more than the window is wide, and "end" has no line feed
  // after it.
  script("talk",
         "printf 'first\\nsecond\\r\\n\\tT\\nbs\\bX\\n'\n"
         "printf 'caf\\303\\251 \\351\\n' >&2\n"
         "printf '%075d\\nend' 0\n");
  test::open_screen();
  fill_screen(0x07, "#");
  EXPECT_TRUE(run_program("talk", "", {.redirect = true, .title = "Unpacking replies"}));

  const std::string title = " << Unpacking replies >> ";
  EXPECT_EQ(raw(3, 3, 1), "\xDA");
  EXPECT_EQ(screen_attr(3, 3), 31);
  EXPECT_EQ(raw(19, 75, 1), "\xD9");
  // The frame runs from column 3 to 75, leaving 71 columns inside. The title with its marks has 25
  // characters, so it starts at 4 + (71 - 25) / 2 = 27.
  const int title_col = 4 + (71 - static_cast<int>(title.size())) / 2;
  EXPECT_EQ(raw(3, title_col, title.size()), title);
  EXPECT_EQ(screen_attr(3, title_col), 159);

  // The blank after the word shows that the window was cleared of the "#" fill before the output
  // was drawn.
  EXPECT_EQ(raw(4, 4, 6), "first ");
  EXPECT_EQ(raw(5, 4, 7), "second ");
  EXPECT_EQ(raw(6, 4, 10), "        T ");
  EXPECT_EQ(raw(7, 4, 4), "bsX ");
  EXPECT_EQ(raw(8, 4, 7), "caf\x82 \xE9 ");  // UTF-8 as code page 437, other bytes as they are
  EXPECT_EQ(raw(9, 4, 71), std::string(71, '0'));  // wrapped after column 74
  EXPECT_EQ(raw(10, 4, 5), "0000 ");
  EXPECT_EQ(raw(11, 4, 4), "end ");
  EXPECT_EQ(screen_attr(4, 4), 30);
  EXPECT_EQ(raw(4, 2, 1), "#");  // nothing outside the window
  EXPECT_EQ(suspend_count(), 0);
}

TEST_F(Runner, OutputWindowScrolls) {
  script("many", "i=0; while [ $i -lt 40 ]; do echo L$i; i=$((i+1)); done\n");
  test::open_screen();
  // The window has 15 rows inside, 4 to 18. After L39 and its line feed the cursor stands on the
  // empty row 18, so rows 4 to 17 hold the last 14 lines, L26 to L39.
  EXPECT_TRUE(run_program("many", "", {.redirect = true}));
  EXPECT_EQ(raw(3, 4, 10), std::string(10, '\xC4'));  // no title
  EXPECT_EQ(raw(4, 4, 4), "L26 ");
  EXPECT_EQ(raw(17, 4, 4), "L39 ");
  EXPECT_EQ(raw(18, 4, 4), "    ");
  EXPECT_EQ(screen_text().find("L25 "), std::string::npos);
}

TEST_F(Runner, WithoutRedirectTheTerminalIsHandedOver) {
  script("ok", "echo to the terminal\n");
  for (bool swap : {false, true}) {
    test::open_screen();
    fill_screen(0x17, "#");
    // Swapping never redirects.
    EXPECT_TRUE(run_program("ok", "", {.swap = swap, .redirect = swap, .title = "Title"}));
    EXPECT_EQ(suspend_count(), 1);
    // Neither the "#" fill nor a window frame is left: the screen is blank in the plain attribute
    // once the program has had the terminal.
    EXPECT_EQ(screen_row_raw(4), std::string(80, ' '));
    EXPECT_EQ(screen_attr(4, 4), 0x07);
    EXPECT_EQ(screen_text().find("Title"), std::string::npos);
  }
}

TEST_F(Runner, EmptyProgramIsTheInteractiveInterpreter) {
  const char* old = std::getenv("SHELL");
  // Copied at once, because setenv() may invalidate the pointer that getenv() returned.
  const std::string saved = old ? old : "";
  setenv("SHELL", script("myshell", "echo \"[$*]\" > \"$PWD/shell.log\"; exit 3\n").c_str(), 1);
  for (bool swap : {false, true}) {
    test::open_screen();
    // The interpreter exits with 3, yet the result is true and no message comes up: leaving an
    // interactive shell is not a failure. "[]" in its log shows that it was started without
    // arguments.
    EXPECT_TRUE(run_program("", "", {.swap = swap}));
    EXPECT_EQ(work().read("shell.log"), "[]\n");
    EXPECT_EQ(suspend_count(), 1);
  }
  setenv("SHELL", saved.c_str(), 1);
}

}  // namespace
}  // namespace kelpo
