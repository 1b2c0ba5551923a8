/*
 * Exercises the saving of message texts at three levels: the copy of one text from file to file,
 * the choice of a free numbered name, and the whole dialog driven by scripted keys on a message
 * list. The first two use scratch files alone. The dialog tests build a generated packet, mark
 * rows, play the keys and then compare the files under "out" with the packet's own text, so the
 * packet must outlive the checks. They share the process's current directory and settings, which
 * the fixture restores.
 */
#include "reader/save_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packets/message_base.h"
#include "reader/message_list_window.h"
#include "reading_fixture.h"
#include "settings/program_files.h"
#include "shell/startup.h"
#include "storage/file_layer.h"

namespace kelpo {
namespace {

using test::GeneratedPacket;
using test::snap;
using test::TempDir;

namespace fs = std::filesystem;

// Runs the copy of `length` bytes at `offset` of `input` onto a file holding `before`.
std::string copied(const std::string& input, uint32_t offset, uint32_t length, int kind,
                   const std::string& before = "") {
  // The output is reopened with `before` already in it, so the copy itself must keep those bytes
  // and add after them. Both handles are closed before the result is read back.
  TempDir dir;
  dir.write("in", input);
  dir.write("out", before);
  const Handle in = file_open(dir.file("in").c_str(), kOpenRead);
  const Handle out = file_open(dir.file("out").c_str(), kOpenReadWrite);
  EXPECT_TRUE(copy_message_text(in, offset, length, kind, out));
  file_close(in);
  file_close(out);
  return dir.read("out");
}

TEST(CopyMessageText, LineEndsByKind) {
  // The LF after this CR is byte 257, in the next piece. The expected output still has a single LF
  // there, so the copy must remember the CR across pieces.
  const std::string long_line = std::string(255, 'x');  // its CR ends a 256-byte piece
  struct Case {
    int kind;
    std::string input, output;
  } cases[] = {
      {kPacketQwk, "one\xE3two\xE3  ", "one\r\ntwo\r\n  "},
      {kPacketBluewave, "a\rb\r", "a\r\nb\r\n"},
      {kPacketBluewave, "a\r\nb\r\n\n", "a\r\nb\r\n\n"},
      {kPacketBluewave, long_line + "\r\ny\r", long_line + "\r\ny\r\n"},
      {kPacketBluewave, "caf\xE3\r", "caf\xE3\r\n"},
      {kPacketInternet, "a\nb\r\n\xE3", "a\nb\r\n\xE3"},
      {kPacketSoup, "x\ry\n", "x\ry\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copied(c.input, 0, static_cast<uint32_t>(c.input.size()), c.kind), c.output)
        << c.kind << " " << c.input;
}

TEST(CopyMessageText, RangesAndAppending) {
  EXPECT_EQ(copied("headTEXTtail", 4, 4, kPacketSoup, "old\r\n"), "old\r\nTEXT");
  // A text file that ends before the message does gives what it holds.
  EXPECT_EQ(copied("headTEXT", 4, 400, kPacketSoup), "TEXT");
  // A start past the end of the file still counts as success, since copied() expects true, and
  // adds nothing.
  EXPECT_EQ(copied("abc", 10, 5, kPacketSoup), "");
  // Longer than 64 KB: the whole text.
  const std::string big(70000, 'z');
  // A 16-bit length would wrap here and leave only 70000 - 65536 = 4464 bytes.
  EXPECT_EQ(copied(big, 0, 70000, kPacketSoup).size(), 70000u);
}

TEST(NextFreeName, FirstFreeNumber) {
  struct Case {
    // Letter case does not matter: "name.002" takes number 2, so counting from 1 gives NAME.003.
    std::vector<std::string> existing;
    FileNumbering style;
    int counter;
    std::string name;  // "" when none is left
    // The counter stays on the number handed out, not the one after it; it passes the limit, to
    // 1000, when 999 is taken.
    int counter_after;
  } cases[] = {
      {{}, FileNumbering::kNumeric, 1, "NAME.001", 1},
      {{"NAME.001", "name.002"}, FileNumbering::kNumeric, 1, "NAME.003", 3},
      {{"NAME.005"}, FileNumbering::kNumeric, 5, "NAME.006", 6},
      {{"NAME.999"}, FileNumbering::kNumeric, 999, "", 1000},
      {{"NAME1.UUE", "NAME2.UUE"}, FileNumbering::kUue, 1, "NAME3.UUE", 3},
      {{"NAME.001"}, FileNumbering::kUue, 1, "NAME1.UUE", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const std::string& e : c.existing) dir.write(e, "x");
    int counter = c.counter;
    const std::string got = next_free_name(dir.path() + "/", "NAME", c.style, counter);
    EXPECT_EQ(got, c.name.empty() ? "" : dir.path() + "/" + c.name) << c.name;
    EXPECT_EQ(counter, c.counter_after) << c.name;
  }
}

// A generated packet's first area in the message list, with the current directory in a
// scratch directory holding "out/" for the saved files.
class SaveTest : public test::ReadingTest {
 protected:
  void SetUp() override {
    ReadingTest::SetUp();
    old_cwd_ = fs::current_path();
    fs::create_directories(work_.file("out"));
    fs::current_path(work_.path());
  }
  void TearDown() override {
    // Leaves the scratch directory before `work_` is destroyed together with the fixture.
    fs::current_path(old_cwd_);
    ReadingTest::TearDown();
  }

  // Marks the messages at `rows`, then W and the rest of `keys`, on the list of the packet.
  void save(GeneratedPacket& p, const std::vector<int>& rows, const std::string& keys) {
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(p.load());
    AreaEntry& entry = p.base->areas().at(0);
    ASSERT_EQ(open_area(*p.base, "DEMO", entry), 1);
    std::string script;
    // Each row is counted from the top, whatever the bar did after the last mark: rows {0, 2} give
    // "<Home>m<Home><Down><Down>m".
    for (int r : rows) {
      script += "<Home>";
      for (int i = 0; i < r; ++i) script += "<Down>";
      script += "m";
    }
    // The closing Esc is for the list itself, so `keys` has to bring the dialog to its end first.
    start_scripted_screen(script + "W" + keys + "<Esc>");
    MessageListWindow list(p.base.get());
    list.place(5, 2, 19, 77);
    list.fill(entry.fti_offset, entry.total);
    list.run();
    close_area(*p.base);
  }

  std::string out(const std::string& name) const { return work_.read("out/" + name); }
  std::vector<std::string> out_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work_.file("out")))
      names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir work_;

 private:
  fs::path old_cwd_;
};

TEST_F(SaveTest, MultipleFilesNumberedAfterThoseThere) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "5"});
  work_.write("out/NAME.001", "first");
  work_.write("out/NAME.002", "second");
  // Numbers 001 and 002 are taken, so rows 0 and 2 go to 003 and 004, in list order.
  save(p, {0, 2}, "Mout<Enter>NAME<Enter>N");
  EXPECT_EQ(out("NAME.001"), "first");
  EXPECT_EQ(out("NAME.002"), "second");
  EXPECT_EQ(out("NAME.003"), p.text_of(0));
  EXPECT_EQ(out("NAME.004"), p.text_of(2));
  EXPECT_EQ(out_names(),
            (std::vector<std::string>{"NAME.001", "NAME.002", "NAME.003", "NAME.004"}));
}

TEST_F(SaveTest, MultipleFilesUue) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "5"});
  work_.write("out/MSG1.UUE", "taken");
  // Lower-case answers and a directory typed with its trailing slash must work as well.
  save(p, {1, 3}, "mout/<Enter>MSG<Enter>u");
  EXPECT_EQ(out("MSG1.UUE"), "taken");
  EXPECT_EQ(out("MSG2.UUE"), p.text_of(1));
  EXPECT_EQ(out("MSG3.UUE"), p.text_of(3));
}

TEST_F(SaveTest, SingleFileAppends) {
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "5"});
  work_.write("out/all.txt", "old\r\n");
  save(p, {0, 4}, "Sout<Enter>all.txt<Enter>");
  EXPECT_EQ(out("all.txt"), "old\r\n" + p.text_of(0) + p.text_of(4));
}

TEST_F(SaveTest, RelativeDirectoryIsTheStartDirectory) {
  // The current directory is the work directory, wiped at the end; a relative path names the
  // directory the user started Kelpo in.
  TempDir elsewhere;
  // Moves away from the directory SetUp chose, so that "out" can be found only through the start
  // directory.
  fs::current_path(elsewhere.path());
  set_start_dir(work_.path());
  GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "3"});
  save(p, {1}, "Sout<Enter>kept.txt<Enter>");
  // The start directory is not restored by the fixture, and the other tests rely on the current
  // directory for "out".
  set_start_dir("");
  EXPECT_EQ(out("kept.txt"), p.text_of(1));
  EXPECT_FALSE(fs::exists(elsewhere.file("out/kept.txt")));
}

TEST_F(SaveTest, QwkLineEndsBecomeCrLf) {
  GeneratedPacket p(kPacketQwk, {"--areas", "1", "--messages", "3"});
  save(p, {1}, "Sout<Enter>q.txt<Enter>");
  std::string want = p.text_of(1);
  // Without a 0xE3 in the text the loop below would change nothing and the test would not show any
  // conversion.
  ASSERT_NE(want.find('\xE3'), std::string::npos);
  for (std::size_t at; (at = want.find('\xE3')) != std::string::npos;) want.replace(at, 1, "\r\n");
  EXPECT_EQ(out("q.txt"), want);
}

TEST_F(SaveTest, RefusalsAndErrors) {
  struct Case {
    std::vector<int> marked;
    std::string keys;
    // The nullptr cases check only that leaving the dialog early creates no file.
    const char* message;  // in the snapshot "m", or nullptr
  } cases[] = {
      {{}, "<snap m>x", "No message has been marked for this process"},
      {{0}, "<snap m><Esc>", " Save marked messages to  :"},
      {{0}, "I<snap m>x", "0 messages saved to the INBOX"},  // no folder is open
      {{0}, "Snosuch<Enter><snap m>x", "nosuch does not exist"},
      {{0}, "S<Enter>", nullptr},
      {{0}, "Sout<Esc>", nullptr},
      {{0}, "Sout<Enter><Esc>", nullptr},
      {{0}, "Mout<Enter>N<Enter><snap m><Esc>", " File extension type : U) UUE, N) Numeric"},
      {{0}, "Sout<Enter>sub<Enter><snap m>x", "Can not create file"},
      {{0}, "S/dev<Enter>full<Enter><snap m>x", "Disk full"},
  };
  // A directory named "sub" makes creating a file of that name fail.
  fs::create_directories(work_.file("out/sub"));
  for (const Case& c : cases) {
    // A full disk is the device that is always full.
    if (c.keys.find("/dev") != std::string::npos && !fs::exists("/dev/full")) continue;
    GeneratedPacket p(kPacketBluewave, {"--areas", "1", "--messages", "3"});
    save(p, c.marked, c.keys);
    if (c.message) {
      EXPECT_TRUE(snap("m").contains(c.message)) << c.keys;
    }
    // All cases share "out", so a file left by one, even an empty one, would show here.
    EXPECT_EQ(out_names(), std::vector<std::string>{"sub"}) << c.keys;
  }
}

}  // namespace
}  // namespace kelpo
