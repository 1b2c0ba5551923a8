// Printing a file to the printer, here a file printer ($KELPO_PRINTER=/path): the lines with
// CR LF, the form feed or pause at the end of each page, and the refusals.

#include "shell/print_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/scripted_screen.h"
#include "settings/config_record.h"
#include "support/temp_dir.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

// Each test writes doc.txt in the scratch directory, prints it and compares printer.out there with
// the expected bytes. The printer is chosen through the environment, which the whole process
// shares, so the fixture puts the old value back.
class PrintFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("KELPO_PRINTER");
    // Kept apart from the text, so that TearDown can tell a variable that was unset from one that
    // was empty.
    had_printer_ = old != nullptr;
    if (old) old_printer_ = old;
    setenv("KELPO_PRINTER", dir_.file("printer.out").c_str(), 1);
    config() = default_config_record();
  }
  void TearDown() override {
    if (had_printer_)
      setenv("KELPO_PRINTER", old_printer_.c_str(), 1);
    else
      unsetenv("KELPO_PRINTER");
  }

  // A file of `n` lines "line 1" ... with LF line ends; the printed text and the expected.
  std::string write_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\n";
    dir_.write("doc.txt", text);
    return dir_.file("doc.txt");
  }
  static std::string printed_lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  std::string printed() const { return dir_.read("printer.out"); }

  test::TempDir dir_;
  bool had_printer_ = false;
  std::string old_printer_;
};

TEST_F(PrintFileTest, FormFeedAfterEveryFiftySeventhLine) {
  const std::string path = write_lines(120);
  // The n declines the pause, which selects form feeds. The 120 lines make pages of 57, 57 and 6,
  // and the short last page gets no form feed.
  start_scripted_screen("n");
  EXPECT_TRUE(print_file(path.c_str()));
  EXPECT_EQ(printed(),
            printed_lines(1, 57) + "\f" + printed_lines(58, 114) + "\f" + printed_lines(115, 120));
}

TEST_F(PrintFileTest, PauseWaitsForAKeyInsteadOfTheFormFeed) {
  config().page_len = 3;
  const std::string path = write_lines(9);
  // The script holds two keys for two pauses and must be used up, so one pause more or less would
  // show. No form feed may appear in the output.
  start_scripted_screen("y<snap pause1><Enter><snap pause2><Enter>");
  EXPECT_TRUE(print_file(path.c_str()));
  EXPECT_EQ(printed(), printed_lines(1, 9));
  EXPECT_TRUE(find_snapshot("pause1")->contains("Press any key to continue..."));
  EXPECT_NE(find_snapshot("pause2"), nullptr);
  EXPECT_TRUE(script_exhausted());
}

TEST_F(PrintFileTest, MissingFileIsSaid) {
  // No answer to the pause question is scripted: the file is tried before that question.
  start_scripted_screen("<snap said><Enter>");
  EXPECT_FALSE(print_file(dir_.file("missing.txt").c_str()));
  EXPECT_TRUE(find_snapshot("said")->contains("Can not open file..."));
}

TEST_F(PrintFileTest, PrinterNotReadyAsksUntilTheUserGivesUp) {
  // The directory does not exist, so the printer file cannot be created. Here y tries again, which
  // fails the same way, and n gives up.
  setenv("KELPO_PRINTER", dir_.file("no/such/dir/out").c_str(), 1);
  const std::string path = write_lines(2);
  start_scripted_screen("<snap ask>yn");
  EXPECT_FALSE(print_file(path.c_str()));
  EXPECT_TRUE(find_snapshot("ask")->contains("Printer not ready, retry"));
  EXPECT_TRUE(script_exhausted());
}

}  // namespace
}  // namespace kelpo
