// The screen on real terminals: the probe program runs inside tmux, keys go in with
// send-keys, and the pane's cells (with their colours) come back from capture-pane.
// The same probe on the scripted backend checks the program's side of key scripts.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "support/scripted_session.h"
#include "support/temp_dir.h"

namespace kelpo::test {
namespace {

namespace fs = std::filesystem;

// Looks in three fixed directories and ignores PATH. An empty result makes TmuxProbe unavailable,
// and the tests built on it are then skipped instead of failing.
std::string find_tmux() {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (fs::exists(std::string(dir) + "tmux")) return std::string(dir) + "tmux";
  return "";
}

// One cell of a captured pane.
struct PaneCell {
  // One character of the captured text, which can take several bytes, so a cell's index in its row
  // and its byte offset differ.
  std::string ch;  // UTF-8
  // Colours 0-7 come from SGR 30-37 and 8-15 from SGR 90-97; 38;5;n stores n as it is.
  int fg = -1;     // -1 default; 0-255 otherwise
  int bg = -1;
  bool bold = false;
  bool reverse = false;
};

// Reads "capture-pane -e" output: text with SGR sequences, one line per row.
std::vector<std::vector<PaneCell>> parse_pane(const std::string& text) {
  // Starts with one row so that rows.back() is valid from the first character. Each newline opens
  // another row, so text ending in a newline yields an extra empty row at the end.
  std::vector<std::vector<PaneCell>> rows(1);
  // The pen lives outside the loop and is not reset at a newline: colours set on one row hold on
  // the next until a sequence changes them.
  PaneCell pen;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Parameters are digits and semicolons, so the first of these letters ends the sequence.
      // Only 'm' changes the pen; other sequences are skipped whole, and one cut off at the end of
      // the text stops the parse with the cells read so far.
      size_t end = text.find_first_of("ABCDEFGHJKLMSTfhlmnprsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> p;
        // For "ESC[1;93m" this cuts out "1;93", giving p = {1, 93}: bold on, then foreground 93 -
        // 90 + 8 = 11.
        std::stringstream ps(text.substr(i + 2, end - i - 2));
        std::string n;
        while (std::getline(ps, n, ';')) p.push_back(n.empty() ? 0 : std::stoi(n));
        // "ESC[m" has no parameters at all and means the same as "ESC[0m", a full reset.
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          const int c = p[k];
          if (c == 0)
            pen = PaneCell{};
          else if (c == 1)
            pen.bold = true;
          else if (c == 22)
            pen.bold = false;
          else if (c == 7)
            pen.reverse = true;
          else if (c == 27)
            pen.reverse = false;
          else if (c >= 30 && c <= 37)
            pen.fg = c - 30;
          else if (c == 39)
            pen.fg = -1;
          else if (c >= 40 && c <= 47)
            pen.bg = c - 40;
          else if (c == 49)
            pen.bg = -1;
          else if (c >= 90 && c <= 97)
            pen.fg = c - 90 + 8;
          else if (c >= 100 && c <= 107)
            pen.bg = c - 100 + 8;
          else if ((c == 38 || c == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (c == 38 ? pen.fg : pen.bg) = p[k + 2];
            // Steps over the 5 and the colour number. Otherwise 38;5;1 would set colour 1 and then
            // read the final 1 again as bold.
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      char32_t u;
      size_t len = utf8_decode(text, i, u);
      // A length of 0 would leave i where it is and loop for ever, so the rest of the text becomes
      // a single cell.
      if (len == 0) len = text.size() - i;
      // The pen's own ch stays empty; each cell is a copy of the pen with its character filled in.
      PaneCell cell = pen;
      cell.ch = text.substr(i, len);
      rows.back().push_back(cell);
      i += len;
    }
  }
  return rows;
}

std::string row_text(const std::vector<PaneCell>& row) {
  std::string s;
  for (const PaneCell& c : row) s += c.ch;
  return s;
}

// The column of `needle` in a row of cells, or -1.
int find_in_row(const std::vector<PaneCell>& row, const std::string& needle) {
  // The search works on bytes and the answer is a cell index. If three cells of 3 bytes each, such
  // as "░░┌", stand before the needle, it is found at byte 9, and the loop below adds up 3, 6, 9
  // and returns 3.
  const std::string text = row_text(row);
  const size_t at = text.find(needle);
  if (at == std::string::npos) return -1;
  int col = 0;
  for (size_t bytes = 0; bytes < at; ++col) bytes += row[col].ch.size();
  return col;
}

// Runs the probe program in a detached tmux server of its own, from constructor to destructor.
// Control goes in through tmux commands; results come back two ways, as pane captures and as files
// the probe's shell command writes into dir_. Neither is synchronous, so tests wait with wait_for
// or a method built on it before they look.
class TmuxProbe {
 public:
  TmuxProbe(const std::string& term, int width = 80, int height = 25)
      : tmux_(find_tmux()),
        socket_("kelpo-probe-" + std::to_string(getpid()) + "-" + std::to_string(++serial_)) {
    if (tmux_.empty()) return;
    // TERM is set inside the pane, so the probe sees the terminal type under test and not the one
    // tmux would give it. The status file gets its content only once the probe has ended, and the
    // sleep keeps the pane and its session alive after that.
    const std::string command = "env TERM=" + term +
                                " LANG=C.UTF-8 LC_ALL=C.UTF-8 KELPO_PROBE_LOG=" + log() + " " +
                                KELPO_SCREEN_PROBE + " 2>" + dir_.file("stderr") + "; echo $? >" +
                                dir_.file("status") + "; sleep 60";
    // Reading /dev/null as the configuration keeps the user's own tmux settings and key bindings
    // out of the test.
    run({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
         std::to_string(height), command});
  }
  ~TmuxProbe() {
    // Goes through run() and so reaches only the server on this object's socket; it also ends the
    // trailing sleep.
    if (!tmux_.empty()) run({"kill-server"});
  }
  bool available() const { return !tmux_.empty(); }

  Session run(const std::vector<std::string>& args) {
    // The socket option has to come before the tmux command, so it is put in front of the caller's
    // arguments.
    std::vector<std::string> all = {"-L", socket_};
    all.insert(all.end(), args.begin(), args.end());
    return run_program_for_test(tmux_, all, {{"TMUX", ""}}, dir_.path(), 10);
  }

  // Waits until `done` holds, at most five seconds.
  template <class F>
  bool wait_for(F done) {
    // 500 sleeps of 10 ms make the five seconds; the time that done itself takes comes on top,
    // which counts when it runs tmux for a capture.
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more check, for a condition that came true during the last sleep.
    return done();
  }

  std::vector<std::string> keys_logged() {
    std::vector<std::string> lines;
    std::stringstream s(read_file(log()));
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
  }

  // Sends one tmux key and returns the probe's line for it.
  std::string press(const std::string& tmux_key, bool literal = false) {
    // The count is taken before the key is sent, so the new line is the one at index `before`.
    // With 4 lines logged, the call waits for a fifth and returns keys_logged()[4]. A timeout
    // returns "(no key)", which fails the caller's comparison without ending the test.
    const size_t before = keys_logged().size();
    if (literal)
      run({"send-keys", "-l", tmux_key});
    else
      run({"send-keys", tmux_key});
    if (!wait_for([&] { return keys_logged().size() > before; })) return "(no key)";
    return keys_logged()[before];
  }

  std::vector<std::vector<PaneCell>> capture() {
    // -p prints the pane to standard output and -e keeps the colour sequences that parse_pane
    // needs.
    return parse_pane(run({"capture-pane", "-e", "-p"}).out);
  }

  bool wait_until_drawn() {
    // An empty capture parses to a single row, so the size is checked before row 1 is indexed.
    // "Probe" on that row is the sign that the first screen is up.
    return wait_for(
        [&] { return capture().size() > 2 && find_in_row(capture()[1], "Probe") >= 0; });
  }

  std::string file(const std::string& name) { return read_file(dir_.file(name)); }

 private:
  std::string log() const { return dir_.file("keys.log"); }
  // Shared by all probes of the process; together with the process id it gives every probe its own
  // socket name, even when one test starts several.
  static inline int serial_ = 0;
  TempDir dir_;
  std::string tmux_;
  std::string socket_;
};

// A macro because GTEST_SKIP returns from the function it stands in: it must be used directly in
// the test body, before anything that needs a running probe.
#define SKIP_WITHOUT_TMUX(p) \
  if (!(p).available()) GTEST_SKIP() << "tmux is not installed"

TEST(TmuxScreen, KeysArriveInBothCodeSets) {
  for (const char* term : {"xterm-256color", "screen"}) {
    TmuxProbe p(term);
    SKIP_WITHOUT_TMUX(p);
    ASSERT_TRUE(p.wait_until_drawn()) << term << "\n" << p.file("stderr");
    // Both numbers matter. Down and Ctrl-x share translated=24 and differ only in menu, while the
    // Alt keys and Shift-Tab translate to 256 plus the low byte of menu: Alt-w is 256 + 0x11 =
    // 273.
    const struct {
      const char* tmux;
      const char* line;
    } keys[] = {
        {"F1", "menu=0x803B translated=28 name=F1"},
        {"F10", "menu=0x8044 translated=-9 name=F10"},
        {"S-F1", "menu=0x8054 translated=-10 name=Shift-F1"},
        {"C-F5", "menu=0x8062 translated=-24 name=Ctrl-F5"},
        {"M-F10", "menu=0x8071 translated=-39 name=Alt-F10"},
        {"F11", "menu=0x8085 translated=-40 name=F11"},
        {"S-F12", "menu=0x8088 translated=-43 name=Shift-F12"},
        {"Up", "menu=0x8048 translated=5 name=Up"},
        {"Down", "menu=0x8050 translated=24 name=Down"},
        {"C-x", "menu=0x0018 translated=24 name=Ctrl-x"},
        {"Home", "menu=0x8047 translated=1 name=Home"},
        {"End", "menu=0x804F translated=6 name=End"},
        {"PPage", "menu=0x8049 translated=18 name=PgUp"},
        {"NPage", "menu=0x8051 translated=3 name=PgDn"},
        {"IC", "menu=0x8052 translated=22 name=Ins"},
        {"DC", "menu=0x8053 translated=7 name=Del"},
        {"C-Left", "menu=0x8073 translated=26 name=Ctrl-Left"},
        {"C-Right", "menu=0x8074 translated=2 name=Ctrl-Right"},
        {"C-Home", "menu=0x8077 translated=29 name=Ctrl-Home"},
        {"C-End", "menu=0x8075 translated=23 name=Ctrl-End"},
        {"C-PPage", "menu=0x8084 translated=31 name=Ctrl-PgUp"},
        {"C-NPage", "menu=0x8076 translated=30 name=Ctrl-PgDn"},
        {"M-w", "menu=0x8011 translated=273 name=Alt-w"},
        {"M-j", "menu=0x8024 translated=292 name=Alt-j"},
        {"M-3", "menu=0x807A translated=378 name=Alt-3"},
        {"Escape", "menu=0x001B translated=27 name=Esc"},
        {"BSpace", "menu=0x0008 translated=8 name=Bksp"},
        {"Enter", "menu=0x000D translated=13 name=Enter"},
        {"Tab", "menu=0x0009 translated=9 name=Tab"},
        {"BTab", "menu=0x800F translated=271 name=Shift-Tab"},
    };
    for (auto k : keys) EXPECT_EQ(p.press(k.tmux), k.line) << term << " " << k.tmux;
    // Sent literally as the two UTF-8 bytes of one character, it must arrive as a single key with
    // its code page 437 value, 0x82 = 130.
    EXPECT_EQ(p.press("\xc3\xa9", true), "menu=0x0082 translated=130 name=\xc3\xa9");  // é
  }
}

// Each terminal type has its own block, so one probe and its tmux server are gone before the next
// starts.
TEST(TmuxScreen, LineGlyphsAndColours) {
  {
    TmuxProbe p("xterm-256color");
    SKIP_WITHOUT_TMUX(p);
    ASSERT_TRUE(p.wait_until_drawn()) << p.file("stderr");
    const auto pane = p.capture();
    EXPECT_EQ(row_text(pane[1]).find("░░┌───"), 0u);
    EXPECT_NE(row_text(pane[3]).find("┌─┐ │ └─┘ ╔═╗ ░▒▓█ ☺♥⌂"), std::string::npos);
    const int red = find_in_row(pane[4], "red on grey");
    // A missing text gives -1, which must not be used as an index below; ASSERT ends the test
    // here.
    ASSERT_GE(red, 0);
    EXPECT_EQ(pane[4][red].fg, 1);  // the terminal's red and grey
    EXPECT_EQ(pane[4][red].bg, 7);
    const int yellow = find_in_row(pane[5], "yellow");
    ASSERT_GE(yellow, 0);
    EXPECT_EQ(pane[5][yellow].fg, 11);  // bright foregrounds are colours 8-15
    EXPECT_EQ(pane[5][yellow].bg, 4);
    // With enough colours, brightness is carried by the colour number alone; the eight-colour
    // terminal below has to use bold for it.
    EXPECT_FALSE(pane[5][yellow].bold);
    // the shadow right of and below the box keeps the pattern in dark grey on black
    for (auto [r, c] : {std::pair{3, 61}, {9, 3}, {9, 61}}) {
      ASSERT_GT(pane[r].size(), 62u);
      EXPECT_EQ(pane[r][c].ch, "░") << r << "," << c;
      EXPECT_EQ(pane[r][c].fg, 8) << r << "," << c;
      // Black must have been set explicitly: the terminal's default background would read as -1.
      EXPECT_EQ(pane[r][c].bg, 0) << r << "," << c;
    }
    // Column 3 of this row is already dark grey, so the pair fixes the left edge of the shadow.
    EXPECT_EQ(pane[9][2].fg, 7);  // left of the bottom shadow: untouched
  }
  {
    TmuxProbe p("screen");  // eight colours: bright is bold
    SKIP_WITHOUT_TMUX(p);
    ASSERT_TRUE(p.wait_until_drawn()) << p.file("stderr");
    const auto pane = p.capture();
    const int yellow = find_in_row(pane[5], "yellow");
    ASSERT_GE(yellow, 0);
    EXPECT_TRUE(pane[5][yellow].bold);
    // Accepts 3 as well as 11, since bold yellow may be reported in its plain or its bright
    // number.
    EXPECT_EQ(pane[5][yellow].fg % 8, 3);
    EXPECT_NE(row_text(pane[3]).find("╔═╗"), std::string::npos);
  }
  {
    TmuxProbe p("vt100");  // no colours: the monochrome display
    SKIP_WITHOUT_TMUX(p);
    ASSERT_TRUE(p.wait_until_drawn()) << p.file("stderr");
    const auto pane = p.capture();
    const int grey = find_in_row(pane[4], "red on grey");
    ASSERT_GE(grey, 0);
    EXPECT_TRUE(pane[4][grey].reverse);  // a background shows as reverse video
    // -1 shows that no foreground colour was sent to this terminal.
    EXPECT_EQ(pane[4][grey].fg, -1);
    const int bright = find_in_row(pane[6], "bright white");
    ASSERT_GE(bright, 0);
    EXPECT_TRUE(pane[6][bright].bold);
    EXPECT_FALSE(pane[11][0].reverse);  // grey on black stays plain
    EXPECT_FALSE(pane[11][0].bold);
  }
}

TEST(TmuxScreen, ResizeRepaintsTheGrid) {
  TmuxProbe p("xterm-256color");
  SKIP_WITHOUT_TMUX(p);
  ASSERT_TRUE(p.wait_until_drawn()) << p.file("stderr");
  // wipe the pane behind the program's back, then change its size: the grid comes back
  p.run({"send-keys", "-R"});
  p.run({"clear-history"});
  p.run({"resize-window", "-x", "90", "-y", "30"});
  // The wipe removed "Probe" from the pane, so finding it again proves a repaint after the resize
  // and not a leftover of the first drawing.
  EXPECT_TRUE(p.wait_until_drawn());
  EXPECT_NE(row_text(p.capture()[3]).find("╔═╗"), std::string::npos);
}

TEST(TmuxScreen, TerminalGoesToAChildAndComesBack) {
  TmuxProbe p("xterm-256color");
  SKIP_WITHOUT_TMUX(p);
  ASSERT_TRUE(p.wait_until_drawn()) << p.file("stderr");
  p.press("s");
  // Takes a fresh capture on every try and looks at each row separately, so the text has to fit on
  // one row.
  auto shows = [&](const std::string& text) {
    return p.wait_for([&] {
      for (const auto& row : p.capture())
        if (row_text(row).find(text) != std::string::npos) return true;
      return false;
    });
  };
  // the child has the terminal in its normal mode: typed text is echoed and read as a line
  ASSERT_TRUE(shows("handed over; type a line:"));
  // Sent with run(), not press(), because the child is reading now and press() would wait for a
  // line in the probe's log. Enter goes separately: with -l it would be typed as five letters.
  p.run({"send-keys", "-l", "hello there"});
  p.run({"send-keys", "Enter"});
  // back: the whole grid is there again and keys are decoded as before
  EXPECT_TRUE(shows("the child read: hello there"));
  EXPECT_TRUE(shows("┌─┐ │ └─┘ ╔═╗"));
  // A key that arrives as an escape sequence, with the same line expected as in the key table,
  // shows that decoding works again after the child.
  EXPECT_EQ(p.press("C-Left"), "menu=0x8073 translated=26 name=Ctrl-Left");
}

TEST(TmuxScreen, SmallTerminalIsRefused) {
  // One column too few and exactly enough rows, so the width alone causes the refusal.
  TmuxProbe p("xterm-256color", 79, 25);
  SKIP_WITHOUT_TMUX(p);
  // Waits for content and not just for the file, since the shell creates it empty before echo
  // writes the status.
  ASSERT_TRUE(p.wait_for([&] { return !p.file("status").empty(); }));
  EXPECT_EQ(p.file("status"), "1\n");
  EXPECT_NE(p.file("stderr").find("at least 80 columns and 25 rows"), std::string::npos)
      << p.file("stderr");
  EXPECT_TRUE(p.keys_logged().empty());
}

// --- the probe on the scripted backend ---

Session run_probe(const std::string& script, std::map<std::string, std::string> env = {}) {
  TempDir dir;
  dir.write("keys", script);
  // emplace leaves an entry the caller already passed, so a test can replace any of these
  // defaults, as BadSettingsAreRefused does with the script and log paths.
  env.emplace("KELPO_SCRIPT", dir.file("keys"));
  env.emplace("KELPO_SCREEN_LOG", dir.file("screen.log"));
  env.emplace("KELPO_PROBE_LOG", "");
  Session s = run_program_for_test(KELPO_SCREEN_PROBE, {}, env, dir.path(), 30);
  // Read here because the log lies in dir, which ends with this function. The snapshots travel
  // back inside the Session.
  s.snaps = parse_screen_log(dir.read("screen.log"));
  return s;
}

TEST(ScriptedProbe, SnapshotsAndExit) {
  Session s = run_probe("<snap start>a<snap after-a><Ctrl-F5>q");
  EXPECT_EQ(s.status, 0) << s.err;
  // The script asks for two snapshots; "exit" is added when the program ends normally.
  EXPECT_EQ(s.snap_names(), "start, after-a, exit");
  EXPECT_TRUE(s.snap("start").contains("┌─┐ │ └─┘ ╔═╗ ░▒▓█ ☺♥⌂"));
  // A PC text attribute: background 7, foreground 4. PC colour 4 is red, which the tmux test sees
  // as terminal colour 1 on the same row.
  EXPECT_EQ(s.snap("start").attr(4, 5), 0x74);
  EXPECT_TRUE(s.snap("after-a").contains("menu=0x0061 translated=97 name=a"));
  EXPECT_FALSE(s.snap("start").cursor.visible);
  EXPECT_EQ(s.snap("exit").row(12), std::string(80, ' '));  // the probe clears before closing
}

TEST(ScriptedProbe, ScriptEndsWhileWaiting) {
  Session s = run_probe("ab<snap last>", {{"KELPO_SCRIPT_ROWS", "30"}});
  // Without a final q the script runs out, which has its own status: 0 is a normal exit and 1 a
  // refused setting.
  EXPECT_EQ(s.status, 3);
  EXPECT_EQ(s.err, "kelpo: key script ended while waiting for a key\n");
  EXPECT_EQ(s.snap_names(), "last, script-end");
  EXPECT_EQ(s.snap("script-end").rows(), 30);
  EXPECT_TRUE(s.snap("script-end").contains("name=b"));
}

TEST(ScriptedProbe, BadSettingsAreRefused) {
  // 24 rows is one below the 25 the screen needs and "many" is no number; both must give the same
  // message.
  const struct {
    std::string script;
    std::map<std::string, std::string> env;
    std::string message;
  } cases[] = {
      {"q", {{"KELPO_SCRIPT_ROWS", "24"}}, "KELPO_SCRIPT_ROWS must be"},
      {"q", {{"KELPO_SCRIPT_ROWS", "many"}}, "KELPO_SCRIPT_ROWS must be"},
      {"<F13>", {}, "unknown key <F13>"},
      {"q", {{"KELPO_SCRIPT", "/nonexistent/keys"}}, "cannot read the key script"},
      {"q", {{"KELPO_SCREEN_LOG", "/nonexistent/dir/log"}}, "cannot write the screen log"},
  };
  for (const auto& c : cases) {
    Session s = run_probe(c.script, c.env);
    EXPECT_EQ(s.status, 1) << c.message;
    EXPECT_NE(s.err.find(c.message), std::string::npos) << s.err;
  }
}

// The harness itself on the real program: whatever the first screen waits for, the run ends
// on its own and its screens come back.
TEST(ScriptedSession, RunsTheProgramOnAFreshHome) {
  KelpoHome home;
  EXPECT_TRUE(home.exists("kelpo.ini"));
  Session s = home.run("<snap first>");
  EXPECT_FALSE(s.timed_out);
  // Both ends are accepted: 0 if the program leaves by itself, 3 if it is still waiting for a key
  // when the script is used up. The closing snapshot checked below must match whichever it was.
  EXPECT_TRUE(s.status == 0 || s.status == 3) << s.status << " " << s.err;
  EXPECT_TRUE(s.has_snap("first")) << s.snap_names();
  EXPECT_TRUE(s.has_snap(s.status == 3 ? "script-end" : "exit")) << s.snap_names();
}

}  // namespace
}  // namespace kelpo::test
