// The viewer's commands on one message: its text as a file takes it, print and write in each
// kind's form, the file prompt's append and overwrite, the RFC export, saving to a folder, the
// header list and decoding with the real munpack.

#include "reader/message_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "built_packet.h"
#include "packets/message_base.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "reader/folder_hooks.h"
#include "reader/message_decode.h"
#include "reader/message_viewer.h"
#include "reader/rfc_header_view.h"
#include "settings/program_files.h"
#include "shell/install_hooks.h"
#include "text/text_utils.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

using test::BuiltMessage;
using test::BuiltPacket;
using test::TempDir;
using namespace std::string_literals;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class OneMessage : public MessageSequence {
 public:
  explicit OneMessage(uint32_t offset) : offset_(offset) {}
  int message_position() const override { return 0; }
  int message_total() const override { return 1; }
  uint32_t message_header_offset() const override { return offset_; }
  bool step_message(int) override { return false; }

 private:
  uint32_t offset_;
};

// The work directory is the current one while the program runs: temp files go there.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) {
    get_current_dir(saved_);
    change_dir(dir);
  }
  ~InDirectory() { change_dir(saved_); }

 private:
  std::string saved_;
};

class MessageCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = config();
    saved_start_ = start_dir();
    config() = default_config_record();
    set_start_dir(user_dir.path());
    forget_written_files();
    install_shell_hooks();
  }
  void TearDown() override {
    config() = saved_;
    set_start_dir(saved_start_);
    forget_written_files();
  }

  // Views the packet's first message with the keys of `script` (which must leave the viewer).
  // `kind`: the packet kind the viewer is run as, when not the packet's own.
  void view(BuiltPacket& p, const std::string& script, int kind = -1) {
    ASSERT_EQ(open_area(*p.base, "TEST", p.base->areas().front()), 1);
    if (kind >= 0) config().packet_type = static_cast<int16_t>(kind);
    start_scripted_screen(script);
    {
      InDirectory in(work.path());
      MessageViewer viewer(p.base.get());
      OneMessage list(p.offsets.at(0));
      viewer.view(list);
    }
    close_area(*p.base);
  }

  TempDir user_dir;  // where Kelpo was started
  TempDir work;      // the work directory

 private:
  ConfigRecord saved_{};
  std::string saved_start_;
};

const ScreenSnapshot& snap(const char* name) {
  static const ScreenSnapshot none;
  const ScreenSnapshot* s = find_snapshot(name);
  EXPECT_NE(s, nullptr) << name;
  return s ? *s : none;
}

TEST(CopyMessageForFile, EachKindsText) {
  struct Case {
    int kind;
    std::string text, expected;
  };
  const Case cases[] = {
      // Bluewave: the leading blank goes, CR ends a line, LF goes.
      {kPacketBluewave, " Hi Sam,\r\nsecond\rthird\r", "Hi Sam,\nsecond\nthird\n"},
      {kPacketBluewave, "  two blanks\r", " two blanks\n"},
      // QWK: 0xE3 ends a line; the block's fill of blanks and zeros at the end goes, blanks
      // inside stay.
      {kPacketQwk, "Hi  Sam\xE3 indented\xE3   \0\0  "s, "Hi  Sam\n indented\n"},
      {kPacketQwk, "   \0\0"s, ""},
      // Internet and SOUP: as they are, header block included.
      {kPacketInternet, "From: pat@x\n\n body\r\n", "From: pat@x\n\n body\r\n"},
      {kPacketSoup, "Subject: s\n\nline\n", "Subject: s\n\nline\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.file("text"), "x" + c.text);
    File text = File::open(dir.file("text").c_str(), kOpenRead);
    File out = File::create(dir.file("out").c_str(), 0);
    FtiRecord h;
    h.text_offset = 1;  // past the "x": the copy starts at the message's own offset
    h.text_length = static_cast<uint32_t>(c.text.size());
    EXPECT_TRUE(copy_message_for_file(text.get(), h, c.kind, out.get()));
    out.close();
    EXPECT_EQ(read_file(dir.file("out")), c.expected) << c.kind << " " << c.text;
  }
}

// The printable header: seven lines of 79 columns with CR LF; then the text with LF.
std::string printable_header(const std::string& packet, const std::string& area,
                             const std::string& number, const std::string& attributes,
                             const std::string& subject, const std::string& read) {
  auto line = [](std::vector<std::pair<int, std::string>> texts, char fill = ' ') {
    std::string row(79, fill);
    for (const auto& [col, text] : texts)
      row.replace(static_cast<std::size_t>(col), text.size(), text);
    return row + "\r\n";
  };
  auto empty = std::string("\r\n");
  return empty + line({{2, " Area : "}, {10, area + " "}, {60, "( " + packet + " )"}}, '-') +
         line({{2, "Msg#"},
               {8, number + " "},
               {30, attributes},
               {52, "Date:"},
               {58, "01 Feb 24  10:11:12"}}) +
         line({{2, "From:"},
               {8, "Pat Example"},
               {52, "Read:"},
               {58, read},
               {65, "Replied:"},
               {74, "No"}}) +
         line({{2, "  To:"}, {8, "Sam Sample"}, {52, "Mark:"}}) +
         line({{2, "Subj:"}, {8, subject}}) + line({}, '-');
}

TEST_F(MessageCommandsTest, WriteGivesThePrintableHeaderAndEachKindsText) {
  struct Case {
    int kind;
    std::string text, expected;
  };
  const Case cases[] = {
      {kPacketBluewave, " Hello\r\nthere\r", "Hello\nthere\n"},
      {kPacketQwk, "Hello\xE3there\xE3    ", "Hello\nthere\n"},
      {kPacketInternet, "Subject: Hi\n\nHello\n", "Subject: Hi\n\nHello\n"},
  };
  for (const Case& c : cases) {
    BuiltPacket p(c.kind, {{.subject = "Greetings", .text = c.text, .flags = 1}});
    const std::string target = user_dir.file("out" + std::to_string(c.kind) + ".txt");
    // W starts in the start directory; a bare name is taken there, not in the work directory.
    forget_written_files();
    view(p, "w<snap ask><Esc><Esc>");
    EXPECT_TRUE(snap("ask").contains(user_dir.path() + "/*.*")) << snap("ask").text();
    view(p, "wout" + std::to_string(c.kind) + ".txt<Enter><Esc>");
    // Read by the first view.
    EXPECT_EQ(read_file(target),
              printable_header("TEST.BW", "General chat", "1", " Prv't ", "Greetings", "Yes") +
                  c.expected)
        << c.kind;
    EXPECT_EQ(last_written_file(), target);
    EXPECT_FALSE(file_exists(work.file("out1.txt").c_str(), 0));
  }
}

TEST_F(MessageCommandsTest, AnExistingFileIsAppendedToOrOverwritten) {
  BuiltPacket p(kPacketBluewave, {{.text = "Body\r"}});
  const std::string target = user_dir.file("saved.txt");
  write_file(target, "old\n");
  // Enter appends; the next W starts from the last name.
  view(p, "w" + target + "<Enter><snap exists><Enter><Esc>");
  EXPECT_TRUE(snap("exists").contains("File already exists, [Enter] to Append, O)verwrite"));
  const std::string one = read_file(target);
  ASSERT_EQ(one.rfind("old\n", 0), 0u);
  EXPECT_TRUE(one.ends_with("Body\n"));
  // Esc at the question goes back to the name; O replaces the file.
  view(p, "w<snap again><Enter><Esc><Enter>o<Esc>");
  EXPECT_TRUE(snap("again").contains(target));
  const std::string two = read_file(target);
  EXPECT_EQ(two.find("old"), std::string::npos);
  EXPECT_TRUE(two.ends_with("Body\n"));
  EXPECT_EQ(two.find("Body"), two.rfind("Body"));
  EXPECT_FALSE(file_exists(replacement_path(target.c_str()).c_str(), 0));
  // The set default wins over the last name.
  u4ncpy(config().Incoming_Export_File, user_dir.file("default.txt").c_str(), 70);
  view(p, "w<snap default><Esc><Esc>");
  EXPECT_TRUE(snap("default").contains(user_dir.file("default.txt")));
}

TEST_F(MessageCommandsTest, AFileThatCannotBeMadeIsSaidAndNothingIsRemembered) {
  BuiltPacket p(kPacketBluewave, {{.text = "Body\r"}});
  const std::string bad = user_dir.file("no-such-dir/out.txt");
  view(p, "w" + bad + "<Enter><snap error><Esc><Esc>");
  EXPECT_TRUE(snap("error").contains("Error in opening file " + bad));
  EXPECT_EQ(last_written_file(), "");
  // A directory is no file to write either.
  view(p, "w" + user_dir.path() + "<Enter><snap dir><Esc><Esc>");
  EXPECT_TRUE(snap("dir").contains("Error in opening file"));
  // A disk that takes nothing: said, and nothing remembered.
  view(p, "w/dev/full<Enter><Enter><snap full><Esc><Esc>");
  EXPECT_TRUE(snap("full").contains("Error in writing file /dev/full")) << snap("full").text();
  EXPECT_EQ(last_written_file(), "");
  // V with nothing written.
  view(p, "v<snap none><Esc><Esc>");
  EXPECT_TRUE(snap("none").contains("No message has been saved yet"));
}

TEST_F(MessageCommandsTest, VShowsTheFileLastWritten) {
  BuiltPacket p(kPacketBluewave, {{.text = "Body of the message\r"}});
  view(p, "wview.txt<Enter>v<snap viewing><Esc><Esc>");
  EXPECT_TRUE(snap("viewing").contains("Viewing File"));
  EXPECT_TRUE(snap("viewing").contains("Body of the message"));
}

TEST_F(MessageCommandsTest, PrintGoesToThePrinterAndLeavesNoWorkFile) {
  BuiltPacket p(kPacketQwk, {{.subject = "Printed", .text = "Line one\xE3Line two\xE3  "}});
  const std::string printer = user_dir.file("printer.out");
  const char* old = std::getenv("KELPO_PRINTER");
  const std::string saved = old ? old : "";
  setenv("KELPO_PRINTER", printer.c_str(), 1);
  view(p, "p<snap ask>n<Esc>");  // no: nothing printed
  EXPECT_TRUE(snap("ask").contains("Do you want to print this message"));
  EXPECT_FALSE(file_exists(printer.c_str(), 0));
  view(p, "py<snap pause>n<Esc>");
  if (old)
    setenv("KELPO_PRINTER", saved.c_str(), 1);
  else
    unsetenv("KELPO_PRINTER");
  const std::string printed = read_file(printer);
  EXPECT_NE(printed.find(" Area : General chat"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Subj: Printed"), std::string::npos);
  EXPECT_NE(printed.find("Line one\r\nLine two\r\n"), std::string::npos) << printed;
  EXPECT_FALSE(file_exists(work.file("temp.$$$").c_str(), 0));
}

TEST_F(MessageCommandsTest, RfcExportIsForInternetPacketsOnly) {
  // A SOUP message (an Internet packet's, shown as SOUP).
  BuiltPacket soup(kPacketInternet, {{.text = "Subject: s\n\nx\n", .word180 = 12}});
  view(soup, "<Alt-w><snap soup><Esc><Esc>", kPacketSoup);
  EXPECT_TRUE(snap("soup").contains("This option is only available to Internet mode ( kelpo /i )"));

  const std::string text = "From: pat@example.org\nSubject: s\n\nThe body\r\n";
  BuiltPacket mail(kPacketInternet, {{.text = text, .word180 = 34}});
  u4ncpy(config().down_load, user_dir.path().c_str(), 70);
  u4ncpy(config().Saved_RFC_To, "saved.rfc", 70);
  view(mail, "<Alt-w><snap ask><Enter><Esc>");
  EXPECT_TRUE(snap("ask").contains(user_dir.file("saved.rfc")));
  EXPECT_EQ(read_file(user_dir.file("saved.rfc")), text);
  EXPECT_EQ(last_rfc_export(), user_dir.file("saved.rfc"));
  EXPECT_EQ(last_written_file(), "");  // V shows what W wrote, not the export

  // H lists the header block, and only that.
  view(mail, "h<snap header><Esc><Esc>");
  EXPECT_TRUE(snap("header").contains("<< RFC Header>>"));
  EXPECT_TRUE(snap("header").contains("From: pat@example.org"));
  EXPECT_FALSE(snap("header").contains("The body"));
}

TEST_F(MessageCommandsTest, WriteTakesTheTextShownTheExportTheStoredOne) {
  const std::string headers =
      "Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: quoted-printable\n\n";
  const std::string text = headers + "K=C3=B6ln\n";
  BuiltPacket mail(kPacketInternet, {{.subject = "=?utf-8?q?Gr=C3=BC=C3=9Fe?=",
                                      .text = text,
                                      .word180 = static_cast<uint16_t>(headers.size()),
                                      .word182 = 8}});
  view(mail, "wdecoded.txt<Enter><Esc>");
  const std::string decoded = read_file(user_dir.file("decoded.txt"));
  EXPECT_NE(decoded.find("Subj: Grüße"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("\nSubject: Grüße\n"), std::string::npos) << decoded;
  EXPECT_EQ(decoded.substr(decoded.size() - 6), "Köln\n");
  // In the raw view W writes the message as stored.
  forget_written_files();
  view(mail, "owraw.txt<Enter><Esc>");
  const std::string raw = read_file(user_dir.file("raw.txt"));
  EXPECT_EQ(raw.substr(raw.size() - text.size()), text);
  // The export is for other mail programs: always as stored.
  u4ncpy(config().down_load, user_dir.path().c_str(), 70);
  u4ncpy(config().Saved_RFC_To, "saved.rfc", 70);
  view(mail, "<Alt-w><Enter><Esc>");
  EXPECT_EQ(read_file(user_dir.file("saved.rfc")), text);
}

// Folder hooks that keep what they were given.
struct FakeFolders {
  static inline bool open = true;
  static inline std::vector<std::string> saved;
  static void install() {
    saved.clear();
    set_folder_hooks({
        .available = [](ReceivedFolderChoice) { return open; },
        .save =
            [](ReceivedFolderChoice which, const ReceivedMessage& m, const char* base) {
              m.status[1] |= kXtiSavedToFolder;
              saved.push_back(
                  std::string(which == ReceivedFolderChoice::kLocal ? "local " : "global ") +
                  m.header.subject + " " + m.area_title + " " + base);
              return 1;
            },
        .commit = [](ReceivedFolderChoice) {},
        .name =
            [](ReceivedFolderChoice which) {
              return std::string(which == ReceivedFolderChoice::kLocal ? "MYBBS" : "GLOBAL");
            },
    });
  }
};

TEST_F(MessageCommandsTest, SavingToAFolderAsksTheSecondTime) {
  BuiltPacket p(kPacketBluewave, {{.subject = "Keep me", .text = "Body\r"}});
  FakeFolders::open = false;
  FakeFolders::install();
  view(p, "<Alt-f><snap closed><Esc><Esc>");
  EXPECT_TRUE(snap("closed").contains("Inbox is empty, can't save messages"));

  FakeFolders::open = true;
  view(p, "<Alt-f><snap saved><Esc><Alt-g><snap again>n<Alt-g><Esc>y<snap global><Esc><Esc>");
  EXPECT_TRUE(snap("saved").contains("Message has been saved to the folder - MYBBS"));
  EXPECT_TRUE(snap("again").contains("Message has been marked as 'SAVED', save anyway"));
  EXPECT_TRUE(snap("global").contains("Message has been saved to the folder - GLOBAL"));
  EXPECT_EQ(FakeFolders::saved, (std::vector<std::string>{"local Keep me General chat TEST",
                                                          "global Keep me General chat TEST"}));
  install_shell_hooks();
}

TEST(RfcHeaderView, ShowsEveryLineAndHandsBackAValue) {
  config() = default_config_record();
  config().show_kludges = 0;     // forced on while the block is shown
  config().Decode_Messages = 0;  // the stored lines, each on its own
  const std::string block =
      "From: Pat Example <pat@example.org>\nSubject:   Kiwis and\n more\nX-Long: " +
      std::string(150, 'a') + "\n\n";
  start_scripted_screen("<snap list><Down><Down><Enter>");
  std::string value;
  EXPECT_TRUE(show_rfc_header(block.data(), block.size(), &value));
  const ScreenSnapshot& list = snap("list");
  EXPECT_TRUE(list.contains("<< RFC Header>>"));
  EXPECT_TRUE(list.contains("From: Pat Example <pat@example.org>"));
  EXPECT_EQ(list.attr(4, 5), 0x70);  // the bar
  EXPECT_EQ(list.attr(5, 5), config().msg_kludge);
  // The third row is the continuation of Subject: its own line's value is taken.
  EXPECT_EQ(value, "more");
  start_scripted_screen("<Down><Enter>");
  EXPECT_TRUE(show_rfc_header(block.data(), block.size(), &value));
  EXPECT_EQ(value, "Kiwis and");
  start_scripted_screen("<Esc>");
  EXPECT_FALSE(show_rfc_header(block.data(), block.size(), &value));
  EXPECT_EQ(config().show_kludges, 0);
}

TEST(RfcHeaderView, DecodedValuesAndTheStoredAddress) {
  config() = default_config_record();
  const std::string block =
      "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@example.org>\r\n"
      "Subject: =?ISO-8859-1?Q?Gr=FC=DFe_aus?=\r\n =?UTF-8?B?0JzQvtGB0LrQstCw?=\r\n"
      "Reply-To: jm@example.org\r\n"
      "X-Long: " +
      std::string(150, 'a') + "\r\n\r\n";
  start_scripted_screen("<snap list><Enter>");
  std::string value;
  EXPECT_TRUE(show_rfc_header(block.data(), block.size(), &value));
  const ScreenSnapshot& list = snap("list");
  EXPECT_TRUE(list.contains("From: J\xC3\xBCrgen M\xC3\xBCller <jm@example.org>"));
  // A folded header is one line, its words decoded across the fold.
  EXPECT_TRUE(
      list.contains("Subject: Gr\xC3\xBC\xC3\x9F"
                    "e aus\xD0\x9C\xD0\xBE\xD1\x81"));
  EXPECT_TRUE(list.contains("Reply-To: jm@example.org"));
  // A decoded value comes back in code page 437 when it fits.
  EXPECT_EQ(value, "J\x81rgen M\x81ller <jm@example.org>");
  // A value without encoded words comes back as stored; the bar moves by shown lines.
  start_scripted_screen("<Down><Down><Enter>");
  EXPECT_TRUE(show_rfc_header(block.data(), block.size(), &value));
  EXPECT_EQ(value, "jm@example.org");
  // A long header wraps over rows; its second row hands back the same value.
  start_scripted_screen("<Down><Down><Down><Down><Enter>");
  EXPECT_TRUE(show_rfc_header(block.data(), block.size(), &value));
  EXPECT_EQ(value, std::string(150, 'a'));
}

// --- decoding with the real munpack ---

const char kMimeMessage[] =
    "From: pat@example.org\n"
    "Subject: files\n"
    "Mime-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"XX\"\n"
    "\n"
    "--XX\n"
    "Content-Type: text/plain\n"
    "\n"
    "See the files.\n"
    "--XX\n"
    "Content-Type: application/octet-stream; name=\"hello.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"hello.bin\"\n"
    "\n"
    "aGVsbG8gd29ybGQK\n"
    "--XX\n"
    "Content-Type: application/octet-stream; name=\"../../escape.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"../../escape.bin\"\n"
    "\n"
    "aGVsbG8gd29ybGQK\n"
    "--XX\n"
    "Content-Type: application/octet-stream; name=\".profile\"\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\".profile\"\n"
    "\n"
    "aGVsbG8gd29ybGQK\n"
    "--XX--\n";

const char kUuMessage[] =
    "Here it is:\n"
    "\n"
    "begin 644 ../greeting.txt\n"
    ",:&5L;&\\@=V]R;&0*\n"
    "`\n"
    "end\n";

class DecodeTest : public MessageCommandsTest {
 protected:
  void SetUp() override {
    MessageCommandsTest::SetUp();
    unpacker = mime_unpacker_program();
    if (unpacker.empty()) GTEST_SKIP() << "munpack (package mpack) is not installed";
  }
  std::string unpacker;
};

TEST_F(DecodeTest, MimePartsLandInTheTargetUnderTheirOwnNamesOnly) {
  TempDir target;
  write_file(target.file("hello.bin"), "mine");  // never overwritten
  write_file(work.file("msg"), kMimeMessage);
  DecodeResult r;
  {
    InDirectory in(work.path());
    start_scripted_screen("");
    r = decode_file(unpacker, "msg", "decode.$$$", target.path());
  }
  EXPECT_TRUE(r.ran);
  EXPECT_TRUE(r.failed.empty()) << r.failed;
  EXPECT_EQ(read_file(target.file("hello.bin")), "mine");
  EXPECT_EQ(read_file(target.file("hello.bin.1")), "hello world\n");
  // A name with directories keeps its own part; a leading dot is made "_".
  for (const char* name : {"hello.bin.1", "escape.bin", "_profile"})
    EXPECT_NE(std::find(r.files.begin(), r.files.end(), name), r.files.end()) << name;
  for (const std::string& name : r.files) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(name[0], '.') << name;
    EXPECT_TRUE(file_exists(target.file(name).c_str(), 0)) << name;
  }
  EXPECT_FALSE(file_exists((work.path() + "/../escape.bin").c_str(), 0));
  EXPECT_FALSE(file_exists(work.file("decode.$$$").c_str(), kAttrDirectory));
}

TEST_F(DecodeTest, UuencodedMessageThroughTheViewer) {
  // Bluewave lines end in CR.
  std::string text = kUuMessage;
  std::replace(text.begin(), text.end(), '\n', '\r');
  BuiltPacket p(kPacketBluewave, {{.text = text}});
  TempDir target;
  // U, then the directory (relative to where Kelpo was started).
  const std::string sub = "files";
  make_dir(user_dir.file(sub));
  view(p, "d<snap choose>u<snap dir>" + sub + "<Enter><snap done><Esc><Esc>");
  EXPECT_TRUE(snap("choose").contains("Choose : M) MIME, U) UUDecode, Q) Quit"));
  EXPECT_TRUE(snap("dir").contains("Directory path to decode:"));
  EXPECT_TRUE(snap("done").contains("Decoded into " + user_dir.file(sub) + ":"))
      << snap("done").text();
  EXPECT_EQ(read_file(user_dir.file(sub + "/greeting.txt")), "hello world\n");
  EXPECT_FALSE(file_exists(user_dir.file("greeting.txt").c_str(), 0));
  EXPECT_FALSE(file_exists(work.file("temp.$$$").c_str(), 0));

  // A directory that is not there, a message that is no MIME, X, and Q.
  view(p, "du/nowhere<Enter><snap missing><Esc><Esc>");
  EXPECT_TRUE(snap("missing").contains("/nowhere does not seem to exists"));
  view(p, "dm<snap notmime>n<Esc>");
  EXPECT_TRUE(snap("notmime").contains("This message does not seem to be MIME compliant"));
  view(p, "dx<Enter><snap xx><Esc><Esc>");
  EXPECT_TRUE(snap("xx").contains("XXDECODE still under development"));
  view(p, "dq<snap quit><Esc>");
  EXPECT_FALSE(snap("quit").contains("Directory path"));
}

// An unpacker that reports a problem leaves its output on the screen until a key is pressed.
TEST_F(DecodeTest, AFailingUnpackerKeepsItsOutput) {
  TempDir target;
  write_file(work.file("msg"), kUuMessage);
  const std::string failing = work.file("failing-unpacker");
  write_file(failing, "#!/bin/sh\necho cannot decode this\nexit 2\n");
  ASSERT_TRUE(make_executable(failing));
  DecodeResult r;
  {
    InDirectory in(work.path());
    start_scripted_screen("<snap kept>x");
    r = decode_file(failing, "msg", "decode.$$$", target.path());
  }
  EXPECT_FALSE(r.ran);
  EXPECT_TRUE(snap("kept").contains("cannot decode this"));
  EXPECT_TRUE(snap("kept").contains("Press any key to continue"));
  EXPECT_TRUE(script_exhausted());
}

TEST_F(DecodeTest, AMessageWithNothingToDecodeSaysSo) {
  BuiltPacket p(kPacketBluewave, {{.text = "Just words.\r"}});
  view(p, "du" + user_dir.path() + "<Enter><snap nothing><Esc><Esc>");
  EXPECT_TRUE(snap("nothing").contains("Nothing was decoded from this message"));
}

}  // namespace
}  // namespace kelpo
