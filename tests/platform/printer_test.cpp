/*
 * Checks how KELPO_PRINTER picks the print target, a command split into words or a file to append
 * to, and how a PrintJob carries text there. The variable belongs to the whole process, so the
 * fixture saves it before a test and restores it afterwards. Job tests open, write and close in
 * that order and read failures from the returned bools.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace kelpo {
namespace {

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("KELPO_PRINTER");
    // Unset and empty are kept apart, so that TearDown can restore either.
    had_ = old != nullptr;
    // Copied, because a later setenv may invalidate the pointer getenv returned.
    if (old) saved_ = old;
  }
  void TearDown() override {
    if (had_)
      setenv("KELPO_PRINTER", saved_.c_str(), 1);
    else
      unsetenv("KELPO_PRINTER");
  }
  void use(const std::string& value) { setenv("KELPO_PRINTER", value.c_str(), 1); }

  test::TempDir dir_;

 private:
  bool had_ = false;
  std::string saved_;
};

TEST_F(PrinterTest, Targets) {
  unsetenv("KELPO_PRINTER");
  EXPECT_EQ(printer_target().command, std::vector<std::string>{"lpr"});
  use("");
  EXPECT_EQ(printer_target().command, std::vector<std::string>{"lpr"});
  use("  lp  -d office ");
  EXPECT_FALSE(printer_target().is_file);
  EXPECT_EQ(printer_target().command, (std::vector<std::string>{"lp", "-d", "office"}));
  use("/var/spool/out.txt");
  EXPECT_TRUE(printer_target().is_file);
  EXPECT_EQ(printer_target().file, "/var/spool/out.txt");
}

TEST_F(PrinterTest, FileTargetAppends) {
  dir_.write("out.txt", "before\n");
  use(dir_.file("out.txt"));
  EXPECT_TRUE(printer_ready());
  // Two separate jobs, so the second has to append to the first one's output too.
  for (const char* text : {"one\r\n", "two\f"}) {
    PrintJob job;
    ASSERT_TRUE(job.open());
    EXPECT_TRUE(job.write(text));
    EXPECT_TRUE(job.close());
  }
  EXPECT_EQ(dir_.read("out.txt"), "before\none\r\ntwo\f");
}

TEST_F(PrinterTest, CommandTargetGetsTheText) {
  use("tee " + dir_.file("spooled"));
  EXPECT_TRUE(printer_ready());
  PrintJob job;
  ASSERT_TRUE(job.open());
  EXPECT_TRUE(job.write("page 1\r\n"));
  EXPECT_TRUE(job.write(std::string(100000, 'x')));  // more than a pipe holds at once
  EXPECT_TRUE(job.close());
  EXPECT_EQ(dir_.read("spooled"), "page 1\r\n" + std::string(100000, 'x'));
}

TEST_F(PrinterTest, NotReady) {
  for (std::string target :
       {std::string("no-such-spooler-anywhere"), dir_.file("missing-dir") + "/out.txt"}) {
    use(target);
    EXPECT_FALSE(printer_ready()) << target;
    PrintJob job;
    EXPECT_FALSE(job.open()) << target;
    EXPECT_FALSE(job.write("x"));
    EXPECT_FALSE(job.close());
  }
}

TEST_F(PrinterTest, SpoolerThatFailsIsReportedAndDoesNotKillUs) {
  use("false");
  PrintJob job;
  ASSERT_TRUE(job.open());
  // The spooler may be gone before the text is written: a broken pipe, never a signal.
  job.write(std::string(1 << 20, 'x'));
  // The command false exits with status 1, and close has to report it. The result of write is not
  // checked, because it depends on how soon the child exits.
  EXPECT_FALSE(job.close());
}

}  // namespace
}  // namespace kelpo
