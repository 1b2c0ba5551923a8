// Hosts and the per-host format file: the host list and its window, new hosts and their
// information files, and the order in which the format file's sections are looked up.

#include "shell/hosts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/scripted_screen.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/host_list_window.h"
#include "support/temp_dir.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty home with a HOST directory and a default settings record. Files are
// written into that home first, and then the host or format functions read them through the
// derived program paths.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    derive_program_files(home_.path() + "/");
    fs::create_directories(home_.file("HOST"));
    // The record is shared by the whole program, so it is reset here and a test does not see the
    // host id or packet kind left by another.
    config() = default_config_record();
  }
  // Formats loaded by a test stay in memory until they are freed, and would otherwise still answer
  // lookups in the next one.
  void TearDown() override { free_formats(); }

  // A host file whose header holds a system name, a sysop and a packet id.
  void write_host(const std::string& name, const std::string& system, const std::string& sysop,
                  const std::string& packet_id = "", size_t size = 1230) {
    std::string bytes(size, '\0');
    // A text that would run past the end is dropped and the file keeps its size. With 100 bytes
    // none of the three offsets fits, which leaves a short file of NUL bytes.
    auto put = [&](size_t offset, const std::string& text) {
      if (offset + text.size() <= bytes.size()) bytes.replace(offset, text.size(), text);
    };
    // These offsets are the ones at which the test of a new host's header finds the same fields:
    // 235, 192 and 987.
    put(235, system);
    put(192, sysop);
    put(987, packet_id);
    home_.write("HOST/" + name, bytes);
  }

  test::TempDir home_;
};

// Reduces a list to its ids, so that order and content can be compared in one step.
std::vector<std::string> ids(const std::vector<HostEntry>& hosts) {
  std::vector<std::string> out;
  for (const HostEntry& h : hosts) out.push_back(h.id);
  return out;
}

TEST_F(HostTest, ListHoldsTheKindsHostsInIdOrderWithoutCase) {
  // The names are written out of order, with mixed case in both name and extension, and with
  // blanks at the end of some texts. The list must sort them, match the extension without case and
  // trim the blanks.
  write_host("b.inf", "Bravo BBS   ", "Sysop B  ", "BRAVOPKT");
  write_host("A.INF", "Alpha BBS", "Sysop A");
  write_host("C.Inf", "Charlie", "Sysop C", "", 100);  // too short to be a host
  write_host("mybbs.qnf", "My QWK board", "Me");

  const std::vector<HostEntry> bw = build_host_list(kPacketBluewave);
  EXPECT_EQ(ids(bw), (std::vector<std::string>{"A", "B", "C"}));
  ASSERT_EQ(bw.size(), 3u);
  EXPECT_STREQ(bw[0].system_name, "Alpha BBS");
  EXPECT_STREQ(bw[0].packet_id, "A");  // none in the header: the id
  EXPECT_STREQ(bw[1].system_name, "Bravo BBS");
  EXPECT_STREQ(bw[1].sysop, "Sysop B");
  EXPECT_STREQ(bw[1].packet_id, "BRAVOPKT");
  EXPECT_EQ(bw[0].valid, 1);
  // A file that is too short still gets its place in the list, marked invalid and without a name;
  // it is the window that refuses to choose it.
  EXPECT_EQ(bw[2].valid, 0);
  EXPECT_STREQ(bw[2].system_name, "");
  // The id is in capitals, but the path keeps the spelling on disk, which a file system with case
  // needs to open the file.
  EXPECT_EQ(std::string(bw[1].path), home_.file("HOST/b.inf"));
  EXPECT_EQ(std::string(bw[1].date).size(), 8u);  // MM-DD-YY

  EXPECT_EQ(ids(build_host_list(kPacketQwk)), (std::vector<std::string>{"MYBBS"}));
  // No file here belongs to this packet kind, and the result is an empty list.
  EXPECT_TRUE(build_host_list(kPacketSoup).empty());
}

TEST_F(HostTest, ListWindowShowsRowsAndRefusesAnInvalidHost) {
  write_host("A.INF", "Alpha BBS", "Sysop A");
  write_host("C.INF", "Charlie", "Sysop C", "", 10);
  std::vector<HostEntry> hosts = build_host_list(kPacketBluewave);
  // Down and Enter try the short host C and bring the message, the next Enter dismisses it, and Up
  // and Enter then choose A.
  start_scripted_screen("<snap list><Down><Enter><snap refused><Enter><Up><Enter>");
  // The window returns the key that ended it: 13 for Enter here, 27 for Esc in the next test.
  EXPECT_EQ(run_host_list(hosts), 13);
  EXPECT_STREQ(config().host_id, "A");
  EXPECT_EQ(hosts[0].chosen, 1);

  const ScreenSnapshot* list = find_snapshot("list");
  ASSERT_NE(list, nullptr);
  auto cells = [&](int row, int col, int n) {
    return cp437_to_utf8(list->cp437[row].substr(col, n));
  };
  EXPECT_EQ(cells(5, 4, 4), "Host");
  EXPECT_EQ(cells(5, 13, 11), "System Name");
  EXPECT_EQ(cells(6, 3, 2), "├─");
  // The id column is 9 cells wide, so the name starts at 4 + 9 = 13, under its heading. The 18
  // characters and 32 blanks make up the 50 cells compared.
  EXPECT_EQ(cells(7, 4, 50), "A        Alpha BBS" + std::string(32, ' '));
  EXPECT_EQ(cells(8, 4, 26), "C        Not a valid host ");
  EXPECT_EQ(cells(14, 53, 2), "─┤");
  // The line at the bottom belongs to the host under the bar, which is the first one when the
  // window opens.
  EXPECT_EQ(cells(15, 4, 18), "(" + std::string(hosts[0].date) + ") Sysop A");
  EXPECT_EQ(list->attr(15, 4), 0x17);
  EXPECT_NE(list->row(24).find("F1 - Help, ↑,↓ - Move, Esc - Quit"), std::string::npos);
  EXPECT_TRUE(find_snapshot("refused")->contains("This is not a valid host"));
}

TEST_F(HostTest, ListWindowF3SetsTheDownloadDirectoryAndEscChoosesNothing) {
  write_host("A.INF", "Alpha BBS", "Sysop A");
  std::vector<HostEntry> hosts = build_host_list(kPacketBluewave);
  // Cleared first, so that the directory found afterwards can only come from the typed text.
  config().down_load[0] = '\0';
  start_scripted_screen("<F3>/New/Dir<Enter><Esc>");
  EXPECT_EQ(run_host_list(hosts), 27);
  EXPECT_STREQ(config().down_load, "/New/Dir");
  // F3 changes the directory without choosing a host, and Esc leaves the id as empty as the
  // defaults have it.
  EXPECT_STREQ(config().host_id, "");

  // The prompt fits the screen: its frame on both sides, the value scrolling inside it and
  // kept whole (69 characters, the setting's width).
  const std::string longest = "/" + std::string(67, 'd') + "x";
  start_scripted_screen("<F3><snap prompt>" + longest + "<snap typed><Enter><Esc>");
  EXPECT_EQ(run_host_list(hosts), 27);
  EXPECT_EQ(config().down_load, longest);
  for (const char* name : {"prompt", "typed"}) {
    const ScreenSnapshot* shown = find_snapshot(name);
    ASSERT_NE(shown, nullptr);
    // The rows above and below this one hold the frame. Both corners of each are looked for,
    // because a box too wide for the screen would lose its right side.
    const int row = prompt_row();
    const std::string line = shown->row(row);
    EXPECT_TRUE(shown->row(row - 1).find("┌") != std::string::npos &&
                shown->row(row - 1).find("┐") != std::string::npos)
        << shown->row(row - 1);
    EXPECT_TRUE(shown->row(row + 1).find("└") != std::string::npos &&
                shown->row(row + 1).find("┘") != std::string::npos)
        << shown->row(row + 1);
    EXPECT_NE(line.find("│ New D/L Dir : "), std::string::npos) << line;
  }
  EXPECT_NE(find_snapshot("typed")->row(prompt_row()).find("dx"), std::string::npos)
      << "the end of the value shows while it is typed";
}

TEST_F(HostTest, IdsThatCannotNameAHost) {
  struct Case {
    const char* id;
    bool refused;
  };
  // A dot inside an id is allowed, but one at the front is not; slashes and wildcards are refused
  // wherever they stand.
  const Case cases[] = {{"MYBBS", false}, {"MY-BBS_1", false}, {"A*", true},    {"A?B", true},
                        {"../X", true},   {"A/B", true},       {".HIDE", true}, {"A.B", false}};
  // The function returns nullptr for a usable id and otherwise the message to show, so the table
  // needs only yes or no.
  for (const Case& c : cases) EXPECT_EQ(host_id_refusal(c.id) != nullptr, c.refused) << c.id;
  EXPECT_STREQ(host_id_refusal("A*"), "BBS ID/Host should not contain wildcard characters");
}

TEST(NewHostFile, HeaderAndAreaRecordAtTheirOffsets) {
  const NewHostFile f = new_host_information("MYNET", kPacketSoup, "Pat Example");
  // The header takes 1230 bytes and the one area record 80, which makes 1310.
  ASSERT_EQ(f.size(), 1310u);
  // Numbers are stored low byte first: 1230 is 0x04CE and lies in the file as CE 04.
  auto u16 = [&](size_t at) { return f[at] | f[at + 1] << 8; };
  auto text = [&](size_t at, size_t size) {
    std::string s(reinterpret_cast<const char*>(&f[at]), size);
    // Fields are padded with NUL, so the text ends at the first one; a field without any is taken
    // whole.
    return s.substr(0, s.find('\0'));
  };
  EXPECT_EQ(text(76, 43), "Pat Example");
  EXPECT_EQ(text(192, 41), "SOUP");
  EXPECT_EQ(text(235, 65), "Internet");
  // The two numbers describe the file's own layout: the area record read below starts at 1230 and
  // is 80 bytes long.
  EXPECT_EQ(u16(976), 1230);
  EXPECT_EQ(u16(978), 80);
  EXPECT_EQ(u16(980), 33);
  EXPECT_EQ(u16(982), 186);
  EXPECT_EQ(f[985], 35);
  EXPECT_EQ(f[986], 71);
  EXPECT_EQ(text(987, 9), "MYNET");
  EXPECT_EQ(text(1230, 6), "1");
  EXPECT_EQ(text(1236, 21), "1");
  EXPECT_EQ(text(1257, 50), "Email");
  EXPECT_EQ(u16(1307), 44);
  EXPECT_EQ(f[1309], 2);
  // Nothing but the bytes checked above is set.
  size_t set = 0;
  for (uint8_t b : f) set += b != 0;
  // The sum of the fields above: 11 + 4 + 8 for the texts from the name to Internet, 5 for the
  // four numbers, 2 for the single bytes, 5 for MYNET, 1 + 1 + 5 for the area's texts and 2 for
  // its last two values.
  EXPECT_EQ(set, 44u);

  // A long user name keeps the field's terminating NUL.
  const NewHostFile g = new_host_information("X", kPacketInternet, std::string(60, 'n').c_str());
  // The name field is 43 bytes, so 42 of the 60 letters fit, at indexes 0 to 41, and index 42 has
  // to stay NUL.
  EXPECT_EQ(g[76 + 41], 'n');
  EXPECT_EQ(g[76 + 42], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&g[192])), "Internet");
}

TEST_F(HostTest, NewHostAsksForTheIdAndWritesInternetAndSoupFiles) {
  // The user name goes into the header of each new file, so it must match the one used below to
  // build the expected bytes.
  u4ncpy(config().name, "Pat Example", sizeof config().name);
  struct Case {
    int kind;
    const char* typed;
    const char* id;    // nullptr: no host
    const char* file;  // written in HOST, or nullptr
    const char* message;
  };
  // Ids are turned to capitals and cut to 8 characters, as in TOOLONGN. The QWK and Bluewave kinds
  // accept an id but write no file, and a refused, cancelled or empty input gives no host.
  const Case cases[] = {
      {kPacketInternet, "mynet<Enter>", "MYNET", "MYNET.NNF", nullptr},
      {kPacketSoup, "news<Enter>", "NEWS", "NEWS.SNF", nullptr},
      {kPacketQwk, "mybbs<Enter>", "MYBBS", nullptr, nullptr},
      {kPacketBluewave, "toolongname<Enter>", "TOOLONGN", nullptr, nullptr},
      {kPacketInternet, "a*b<Enter>", nullptr, nullptr,
       "BBS ID/Host should not contain wildcard characters"},
      {kPacketInternet, "../up<Enter>", nullptr, nullptr, "should not contain \"/\""},
      {kPacketInternet, "<Esc>", nullptr, nullptr, nullptr},
      {kPacketInternet, "<Enter>", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    config().packet_type = static_cast<int16_t>(c.kind);
    // Without this the id from the round before would still be there, and a refused input would
    // seem to have set one.
    config().host_id[0] = '\0';
    // The last Enter dismisses the message that a refused id brings up.
    start_scripted_screen(std::string(c.typed) + "<snap said><Enter>");
    EXPECT_EQ(new_host(), c.id != nullptr);
    EXPECT_STREQ(config().host_id, c.id ? c.id : "");
    if (c.file) {
      const std::string bytes = home_.read(std::string("HOST/") + c.file);
      const NewHostFile expected = new_host_information(c.id, c.kind, "Pat Example");
      EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));
    }
    if (c.message) {
      EXPECT_TRUE(find_snapshot("said")->contains(c.message));
    }
  }
  EXPECT_FALSE(fs::exists(home_.file("HOST/MYBBS.QNF")));
  // Exactly two files, MYNET.NNF and NEWS.SNF: the refused ids left nothing behind, and neither
  // did the kinds that write no file.
  EXPECT_EQ(std::distance(fs::directory_iterator(home_.file("HOST")), fs::directory_iterator()), 2);
}

TEST_F(HostTest, NewInternetHostKeepsAnExistingFileAndMakesTheHostDirectory) {
  // Four bytes that are no valid header make any overwriting visible. An existing file counts as
  // success and is left as it is.
  home_.write("HOST/MYNET.NNF", "kept");
  EXPECT_TRUE(create_host_information("MYNET", kPacketInternet));
  EXPECT_EQ(home_.read("HOST/MYNET.NNF"), "kept");

  // With the directory gone as well, the function has to create it before it can write the file.
  fs::remove_all(home_.file("HOST"));
  EXPECT_TRUE(create_host_information("MYNET", kPacketInternet));
  EXPECT_EQ(fs::file_size(home_.file("HOST/MYNET.NNF")), 1310u);
}

TEST_F(HostTest, UnwritableHostFileIsDiskFull) {
  // A directory in the way of the file stops the write, for root too.
  fs::create_directories(home_.file("HOST/MYNET.NNF/x"));
  start_scripted_screen("<snap said><Enter>");
  // Unlike the existing regular file in the test above, a directory under this name does not count
  // as a host that is already there.
  EXPECT_FALSE(create_host_information("MYNET", kPacketInternet));
  EXPECT_TRUE(find_snapshot("said")->contains("Disk full while processing header information"));
}

// --- the format file ---

TEST_F(HostTest, TemplateSectionsAreSearchedInOrder) {
  // HELLO stands in three sections and is taken from the host before the kind and from the kind
  // before COMMON. Editor is taken from the addressee before the area and from the area before the
  // kind. Section names match without case, so [H-mybbs] serves MYBBS, and the quotes around a
  // value are removed.
  home_.write("format.ini",
              "[COMMON]\r\nHELLO=common hello\r\nSignoff=common signoff\r\nPacket_ID=common\r\n"
              "[qwk]\r\nHELLO=qwk hello\r\nReply=qwk reply\r\nEditor=qwk editor\r\n"
              "[H-mybbs]\r\nHELLO=host hello\r\nReply=\r\nSignoff=\"host signoff\"\r\n"
              "[A-Local Chat]\r\nEditor=area editor\r\n"
              "[I-Pat Example]\r\nEditor=addressee editor\r\n"
              "[I-]\r\nspell_checker=for no addressee\r\n"
              "[A-]\r\nIs_QWK_Tear=for no area\r\n");
  // The file is read once into memory and the lookups work on that, so it must be written before
  // this call.
  load_formats();
  struct Case {
    const char* addressee;
    const char* area;
    const char* host;
    int kind;
    int slot;
    const char* value;
  };
  // An empty addressee or area is looked up like any other name and finds [I-] or [A-]. The last
  // row names both, so the tear line set under [A-] is not found.
  const Case cases[] = {
      {"", "", "MYBBS", kPacketQwk, kTemplateHello, "host hello"},
      {"", "", "MYBBS", kPacketQwk, kTemplateReply, "qwk reply"},  // empty does not block
      {"", "", "MYBBS", kPacketQwk, kTemplateSignoff, "host signoff"},
      {"", "", "MYBBS", kPacketQwk, kTemplatePacketId, "common"},
      {"", "", "OTHER", kPacketQwk, kTemplateHello, "qwk hello"},
      {"", "", "OTHER", kPacketBluewave, kTemplateHello, "common hello"},
      {"", "", "OTHER", kPacketBluewave, kTemplateReply, ""},
      {"", "Local Chat", "MYBBS", kPacketQwk, kTemplateEditor, "area editor"},
      {"Pat Example", "Local Chat", "MYBBS", kPacketQwk, kTemplateEditor, "addressee editor"},
      {"", "", "MYBBS", kPacketQwk, kTemplateEditor, "qwk editor"},
      {"", "", "MYBBS", kPacketQwk, kTemplateSpellChecker, "for no addressee"},
      {"", "", "MYBBS", kPacketQwk, kTemplateQwkTear, "for no area"},
      {"Someone", "Other", "MYBBS", kPacketQwk, kTemplateQwkTear, ""},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(lookup_template(c.addressee, c.area, c.host, c.kind)[c.slot], c.value)
        << c.addressee << "/" << c.area << "/" << c.host << " " << template_key(c.slot);
}

TEST_F(HostTest, TemplateSectionNamesAndLongTitles) {
  const std::string title(60, 't');
  EXPECT_EQ(template_section('H', "MYBBS"), "[H-MYBBS]");
  // Written whole, the section would have 3 + 60 + 1 = 64 characters; the built name is held to
  // 51.
  EXPECT_EQ(template_section('A', title.c_str()).size(), 51u);
  EXPECT_STREQ(kind_section(kPacketInternet), "[INTERNET]");
  EXPECT_STREQ(kind_section(kPacketSoup), "[SOUP]");
  // A section for a long area title is found written whole or cut.
  for (const std::string& header : {"[A-" + title + "]", template_section('A', title.c_str())}) {
    home_.write("format.ini", header + "\r\nSignature=long.sig\r\n");
    // Each round replaces the file and loads again, so the second header is not answered from the
    // sections of the first.
    load_formats();
    EXPECT_STREQ(lookup_template("", title.c_str(), "X", 0)[kTemplateSignature], "long.sig")
        << header;
  }
}

TEST_F(HostTest, MissingOrDamagedFormatFileReadsEmpty) {
  // The empty string stands for a missing file, as nothing is written for it. The other one needs
  // its length of 11 spelled out, because it begins with NUL bytes that would end a plain literal
  // at once.
  for (const std::string& bytes : {std::string(), std::string("\0\0\xff=\r\n[\r\n=x", 11)}) {
    fs::remove(home_.file("format.ini"));
    if (!bytes.empty()) home_.write("format.ini", bytes);
    load_formats();
    const ReplyTemplate t = lookup_template("a", "b", "c", kPacketSoup);
    // Each slot has to be an empty string and not a null pointer, so callers can use a template
    // without asking whether a format file exists.
    for (int slot = 0; slot < kTemplateSlotCount; ++slot) EXPECT_STREQ(t[slot], "");
  }
  // A value longer than a slot is cut to 79 characters.
  home_.write("format.ini", "[COMMON]\r\nHELLO=" + std::string(200, 'h') + "\r\n");
  load_formats();
  EXPECT_EQ(std::string(lookup_template("", "", "", 0)[kTemplateHello]), std::string(79, 'h'));
}

}  // namespace
}  // namespace kelpo
