// Taglines and signatures: the formatted line (the high-bit rule, the QWK program line), the
// random start, the tagline step with the list and with outside managers run as scripts (their
// answer files taken in order), and signature blocks with macros picked from their list.

#include "writer/taglines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"
#include "writer/compose_steps.h"
#include "writer/signatures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using test::snap;

const std::string kBanner = "---\n \xFE Kelpo 1.20b \xFE ";

TEST(Taglines, RandomStartHalvesTheDrawnNumberBelowTheLineCount) {
  const struct {
    int drawn, lines, start;
  } cases[] = {
      {32767, 10, 7}, {32767, 1000, 511}, {5, 10, 5},
      {10, 10, 5},    {100, 3, 1},        {32767, 2, 0},  // fewer than 3 lines: no random start
      {7, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tagline_random_start(c.drawn, c.lines), c.start) << c.drawn << " " << c.lines;
  // Whatever the generator gives, the start is a line of the list.
  set_random_seed(12345);
  for (int i = 0; i < 50; ++i) {
    const int start = tagline_random_start(random_number(), 7);
    EXPECT_GE(start, 0);
    EXPECT_LT(start, 7);
  }
}

TEST(Taglines, FormattedLineHighBitRuleAndTheQwkProgramLine) {
  const std::string seventy(70, 'w');
  const struct {
    std::string line;
    bool qwk, high_bit;
    std::string text;
  } cases[] = {
      {"Hello", false, true, "... Hello"},
      // 254 becomes "*", any other byte above 128 "X"; 128 itself stays.
      {"A\xC4"
       "B\xFE\x80\x81",
       false, false, "... AXB*\x80X"},
      {"A\xC4"
       "B\xFE",
       false, true,
       "... A\xC4"
       "B\xFE"},
      {"Hi", true, true, kBanner + "Hi"},
      {"Hi", true, false, "---\n * Kelpo 1.20b * Hi"},
      // Too long to share the line with the program's name: it goes onto its own line.
      {seventy, true, true, kBanner + "\n" + seventy},
      {std::string(200, 'z'), false, true, "... " + std::string(146, 'z')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_tagline(c.line, c.qwk, c.high_bit), c.text) << c.line;
}

TEST(Taglines, ManagerEntriesShowTheirLabel) {
  const std::optional<ManagerEntry> e = manager_entry("[external Big]tagman @f");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->label, "Big");
  EXPECT_EQ(e->command, "tagman @f");
  EXPECT_EQ(manager_entry("[external, Two words]x")->label, "Two words");
  EXPECT_EQ(manager_entry(("[external " + std::string(40, 'L') + "]x").c_str())->label,
            std::string(29, 'L'));
  EXPECT_FALSE(manager_entry("[external no close"));
  EXPECT_FALSE(manager_entry("plain line"));
}

class TaglineStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_cwd_ = fs::current_path();
    saved_config_ = config();
    config() = default_config_record();
    fs::current_path(dir_.path());
    message_ = dir_.file("KPTEST01");
  }
  void TearDown() override {
    release_run_taglines();
    fs::current_path(saved_cwd_);
    config() = saved_config_;
  }
  std::string script(const std::string& name, const std::string& body) {
    dir_.write(name, "#!/bin/sh\n" + body);
    fs::permissions(dir_.file(name), fs::perms::owner_all);
    return dir_.file(name);
  }
  void taglines(const std::string& text) {
    dir_.write("kelpo.tag", text);
    run_taglines().load(dir_.file("kelpo.tag"));
  }
  MacroContext macros() {
    MacroSettings s;
    s.user_name = "Pat Example";
    return MacroContext(s);
  }
  void step(int kind, bool disabled) {
    MacroContext m = macros();
    tagline_step(message_, m, {.packet_kind = kind, .disabled = disabled});
  }

  test::TempDir dir_;
  fs::path saved_cwd_;
  ConfigRecord saved_config_;
  std::string message_;
};

TEST_F(TaglineStepTest, DisabledListLeavesBluewaveAloneButQwkGetsTheProgramLine) {
  taglines("First\r\n");
  dir_.write("KPTEST01", "Body\r\n");
  start_scripted_screen("");  // no key may be asked for
  step(kPacketBluewave, true);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n");
  step(kPacketQwk, true);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n" + kBanner);
}

TEST_F(TaglineStepTest, ChosenLineIsAppendedExpandedAfterALineEnd) {
  taglines("First @name.\r\nSecond\r\n");
  // Ctrl+Z at the end goes; the last line gets its line end first.
  dir_.write("KPTEST01", "Body\x1A");
  config().Tagline_Random = 1;  // two lines: no random start, the bar is on the first
  start_scripted_screen("<snap list><Enter>");
  step(kPacketBluewave, false);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n... First Pat Example");
  EXPECT_TRUE(snap("list").contains("Choose a Tagline from Following(external)"));

  // Esc in the list: a QWK reply still gets the program line alone.
  dir_.write("KPTEST01", "Body\r\n");
  start_scripted_screen("<Esc>");
  step(kPacketQwk, false);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n" + kBanner);

  // A random start lands on a line of the list.
  taglines("L0\r\nL1\r\nL2\r\nL3\r\nL4\r\n");
  dir_.write("KPTEST01", "Body\r\n");
  start_scripted_screen("<Enter>");
  step(kPacketBluewave, false);
  const std::string text = dir_.read("KPTEST01");
  ASSERT_EQ(text.size(), std::string("Body\r\n... L0").size());
  EXPECT_EQ(text.substr(0, 11), "Body\r\n... L");
  EXPECT_GE(text.back(), '0');
  EXPECT_LE(text.back(), '4');
  // Wherever it starts, a list that fits its window is seen whole.
  for (int i = 0; i < 10; ++i) {
    start_scripted_screen("<snap random><Esc>");
    step(kPacketBluewave, false);
    EXPECT_TRUE(snap("random").contains("L0"));
    EXPECT_TRUE(snap("random").contains("L4"));
  }
}

TEST_F(TaglineStepTest, ManagerEntryRunsItsCommandOnTheMessageFile) {
  const std::string big =
      script("big.sh", "printf 'Managed\\r\\n' > tagx.tag\necho \"$1\" > seen\n");
  taglines("Plain\r\n[external Big]" + big + "\r\n");
  dir_.write("KPTEST01", "Body\r\n");
  start_scripted_screen("<Down><snap list><Enter>");
  step(kPacketBluewave, false);
  const ScreenSnapshot& s = snap("list");
  EXPECT_TRUE(s.contains("Press Enter to run [Big]"));
  EXPECT_EQ(dir_.read("seen"), message_ + "\n");
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n... Managed");
  EXPECT_FALSE(fs::exists(dir_.file("tagx.tag")));
}

TEST_F(TaglineStepTest, ManagerAnswerFilesAreTakenInTheirOrder) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answers;  // file, first line
    int kind;
    std::string appended;
    std::vector<std::string> left;  // answer files still there afterwards
  } cases[] = {
      {"tagx first",
       {{"jh0.rep", "zero"}, {"tagx.tag", "x"}},
       kPacketBluewave,
       "... x",
       {"jh0.rep"}},
      {"lowest digit",
       {{"jh5.rep", "five"}, {"jh3.rep", "three"}},
       kPacketBluewave,
       "... three",
       {"jh5.rep"}},
      {"jh9", {{"jh9.rep", "nine"}}, kPacketBluewave, "... nine", {}},
      {"CP line", {{"jh0.rep", "CP junk \xFE   Real line"}}, kPacketBluewave, "... Real line", {}},
      {"macro", {{"tagx.tag", "By @name."}}, kPacketBluewave, "... By Pat Example", {}},
      {"qwk", {{"tagx.tag", "Q"}}, kPacketQwk, kBanner + "Q", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    for (const auto& [file, line] : c.answers)
      body += "printf '%s\\r\\nsecond\\r\\n' '" + line + "' > " + file + "\n";
    config().tagline_mgr[0] = '\0';
    u4ncpy(config().tagline_mgr, script("mgr.sh", body).c_str(), sizeof config().tagline_mgr);
    dir_.write("KPTEST01", "Body\r\n");
    start_scripted_screen("");
    step(c.kind, false);
    EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n" + c.appended);
    for (const char* f : {"tagx.tag", "jh0.rep", "jh3.rep", "jh5.rep", "jh9.rep"}) {
      const bool left = std::find(c.left.begin(), c.left.end(), f) != c.left.end();
      EXPECT_EQ(fs::exists(dir_.file(f)), left) << f;
      fs::remove(dir_.file(f));
    }
  }

  // No answer file: a manager that changed the message loses the line end it left; one that
  // did not change it leaves it whole.
  u4ncpy(config().tagline_mgr, script("mgr.sh", "printf 'Its own\\r\\n' >> \"$1\"\n").c_str(),
         sizeof config().tagline_mgr);
  dir_.write("KPTEST01", "Body\r\n");
  step(kPacketBluewave, false);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\nIts own");
  u4ncpy(config().tagline_mgr, script("mgr.sh", "exit 0\n").c_str(), sizeof config().tagline_mgr);
  dir_.write("KPTEST01", "Body\r\n");
  step(kPacketBluewave, false);
  EXPECT_EQ(dir_.read("KPTEST01"), "Body\r\n");
}

TEST_F(TaglineStepTest, QuoteMacroTakesALineOfTheRunsList) {
  taglines("Only one\r\nSecond\r\n");
  MacroContext m = macros();
  // Fewer than 3 lines: the current one.
  EXPECT_STREQ(m.expand("Said: @quote."), "Said: ... Only one");
  taglines("A0\r\nA1\r\nA2\r\nA3\r\n");
  const std::string text = m.expand("@quote.");
  ASSERT_EQ(text.size(), 6u);
  EXPECT_EQ(text.substr(0, 5), "... A");
  EXPECT_EQ(run_taglines().current(), 0);  // the list's own place does not move
}

TEST_F(TaglineStepTest, CaptureStoresTheLineWithoutLeadingDotsAndKeepsTheFileWhole) {
  // The built-in list takes no captured lines.
  run_taglines().load(dir_.file("none.tag"));
  EXPECT_FALSE(run_taglines().external());
  EXPECT_FALSE(capture_tagline("... Two words"));
  EXPECT_FALSE(fs::exists(dir_.file("none.tag")));

  taglines("Old line");  // no line end at the end
  // A hard link keeps the file as it was before: the new file is renamed over the name.
  fs::create_hard_link(dir_.file("kelpo.tag"), dir_.file("before.tag"));
  start_scripted_screen("");
  EXPECT_TRUE(capture_tagline("...  Two words  "));
  EXPECT_EQ(dir_.read("kelpo.tag"), "Old line\r\nTwo words\r\n");
  EXPECT_EQ(dir_.read("before.tag"), "Old line");
  EXPECT_EQ(run_taglines().count(), 2);
  EXPECT_FALSE(capture_tagline(" . . "));
  EXPECT_EQ(run_taglines().count(), 2);
}

// --- signatures ---

class SignatureTest : public ::testing::Test {
 protected:
  // The signature appended to an empty message file.
  std::string appended(const std::string& signature, const std::string& keys) {
    dir_.write("sig.txt", signature);
    dir_.write("msg", "");
    start_scripted_screen(keys);
    MacroSettings s;
    s.user_name = "Pat Example";
    MacroContext macros(s);
    {
      File f = File::open(dir_.file("msg").c_str(), kOpenReadWrite);
      EXPECT_TRUE(f);
      written_ = append_signature_block(f.get(), macros, dir_.file("sig.txt").c_str());
    }
    return dir_.read("msg");
  }
  test::TempDir dir_;
  bool written_ = false;
};

TEST_F(SignatureTest, OneBlockIsAppendedWithoutAsking) {
  // No key in the script: a list would end the test.
  EXPECT_EQ(appended("-- \r\n@name.\r\n", ""), "-- \r\nPat Example");
  EXPECT_TRUE(written_);
  EXPECT_EQ(appended("Only line", ""), "Only line");
  // A missing file adds nothing.
  MacroContext macros(MacroSettings{});
  EXPECT_FALSE(append_signature_block(Handle{}, macros, dir_.file("none.txt").c_str()));
}

TEST_F(SignatureTest, SeveralBlocksArePickedFromTheListWithMacrosShown) {
  const std::string file = "Work\r\nPat at work\r\n+\r\nHome @name.\r\nat home\r\n+\r\nThird";
  EXPECT_EQ(appended(file, "<Down><Down><Down><snap list><Enter>"), "Home Pat Example\r\nat home");
  const ScreenSnapshot& s = snap("list");
  EXPECT_TRUE(s.contains(" << Signature File >> "));
  EXPECT_TRUE(s.contains("Home Pat Example"));
  // The separator outside the bar is a line of "─" in 0x1E.
  int separator_row = -1;
  for (int r = 0; r < s.rows(); ++r)
    if (s.cp437[static_cast<std::size_t>(r)].find(std::string(20, '\xC4')) != std::string::npos &&
        s.attr(r, 10) == 0x1E)
      separator_row = r;
  EXPECT_GE(separator_row, 0);
  // The last block, the bar on its only line.
  EXPECT_EQ(appended(file, "<End><Enter>"), "Third");
  // Esc leaves the message without a signature.
  EXPECT_EQ(appended(file, "<Esc>"), "");
  EXPECT_FALSE(written_);
}

TEST_F(SignatureTest, LeadingSeparatorMakesAnEmptyFirstBlockAndTheListIsShown) {
  const std::string file = "+\r\nOnly";
  EXPECT_EQ(appended(file, "<snap list><Enter>"), "");  // the bar on the empty block
  EXPECT_TRUE(snap("list").contains(" << Signature File >> "));
  EXPECT_EQ(appended(file, "<Down><Enter>"), "Only");
}

// The work directory is current while composing: a signature named without a directory is
// the home's file.
TEST_F(SignatureTest, RelativeNameIsTheHomesFile) {
  derive_program_files(dir_.path() + "/");
  dir_.write("home.sig", "From the home");
  dir_.write("msg", "");
  const fs::path saved = fs::current_path();
  fs::create_directories(dir_.file("works"));
  fs::current_path(dir_.file("works"));
  start_scripted_screen("");
  MacroContext macros(MacroSettings{});
  {
    File f = File::open(dir_.file("msg").c_str(), kOpenReadWrite);
    ASSERT_TRUE(f);
    append_signature(f.get(), macros, "home.sig");
  }
  fs::current_path(saved);
  EXPECT_EQ(dir_.read("msg"), "From the home");
  EXPECT_EQ(user_file_path("/abs/x"), "/abs/x");
  EXPECT_EQ(user_file_path("  "), "");
}

TEST_F(SignatureTest, LongBlockIsCutAt4096) {
  std::string file;
  for (int i = 0; i < 100; ++i) file += std::string(60, 'a' + i % 26) + "\r\n";
  EXPECT_EQ(appended(file, "").size(), 4096u);
}

}  // namespace
}  // namespace kelpo
