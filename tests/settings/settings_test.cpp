/*
 * Loads and saves settings through small ini files and compares the resulting records, file text
 * and user messages. A load first checks the version and gives up with one message if it differs;
 * otherwise it starts from defaults, fills the record from the sections present, then corrects or
 * derives some fields. A save updates the existing file, adding missing keys but not missing
 * sections. The message list order is kept outside the record, so it has to be set and checked
 * separately.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "text/text_utils.h"

namespace kelpo {
namespace {

// Kept at namespace scope because the hook is a plain function and cannot carry state of its own.
// SetUp empties it before each fixture test.
std::vector<std::string> messages;
void capture(const char* text) {
  messages.emplace_back(text);
}

// Routes messages into the list above and gives each test its own directory. The earlier hook is
// saved so that it can be put back afterwards.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    messages.clear();
    previous_ = set_settings_message_hook(capture);
  }
  void TearDown() override {
    set_settings_message_hook(previous_);
    // The order is global state that a load can change, so without this reset one test's value
    // would leak into the next.
    set_message_list_order(0);
  }

  // Puts a valid version in front of the body, so that the test reaches the section under study
  // instead of stopping at the version check.
  bool load(const std::string& body, ConfigRecord& record) {
    dir_.write("kelpo.ini", "[SYSTEM]\r\nver_num=00014\r\n" + body);
    return load_settings(path(), record);
  }
  std::string path() const { return dir_.file("kelpo.ini"); }

  test::TempDir dir_;
  SettingsMessageHook previous_ = nullptr;
};

// Headers without keys. They matter because some defaults are applied only when their section is
// present, and because a save adds keys only to sections already in the file.
const char* kAllSections =
    "[MESSAGE_COLOR]\n[PATHS]\n[archiver]\n[MISC]\n[USER]\n[INFO]\n[INTERNET_GATEWAY]\n"
    "[FILES]\n[internet]\n[LOGO]\n";

// Text widths include the terminating NUL, so a 70-byte field holds 69 characters and folder_bbs,
// at 9, cuts "ABCDEFGHIJK" to "ABCDEFGH". Changing a width changes where a loaded value is cut.
TEST(ConfigRecordLayout, FieldWidths) {
  ConfigRecord r;
  const std::pair<std::size_t, std::size_t> widths[] = {
      {sizeof r.ver_num, 10},
      {sizeof r.host_id, 70},
      {sizeof r.up_load, 70},
      {sizeof r.down_load, 70},
      {sizeof r.folder_dir, 70},
      {sizeof r.folder_auto_save, 2},
      {sizeof r.MAX_INBOX_MSG_LENGTH, 4},
      {sizeof r.folder_internet, 9},
      {sizeof r.folder_bbs, 9},
      {sizeof r.incoming_export_upper, 70},
      {sizeof r.outgoing_export_upper, 70},
      {sizeof r.EXT_qwk, 80},
      {sizeof r.EXT_BW, 80},
      {sizeof r.EXT_INTERNET, 80},
      {sizeof r.packet_type, 2},
      {sizeof r.add_tear_line, 2},
      {sizeof r.editor, 70},
      {sizeof r.spell_checker, 70},
      {sizeof r.comm_prog, 70},
      {sizeof r.tagline_mgr, 70},
      {sizeof r.Quote_Internet, 64},
      {sizeof r.Quote_Fido, 64},
      {sizeof r.quote_margin, 2},
      {sizeof r.quote_wrap, 2},
      {sizeof r.Fido, 30},
      {sizeof r.Internet, 70},
      {sizeof r.WWW, 80},
      {sizeof r.Place, 60},
      {sizeof r.Address_Book, 70},
      {sizeof r.Fwd_start, 71},
      {sizeof r.Fwd_date, 71},
      {sizeof r.Fwd_from, 71},
      {sizeof r.Fwd_to, 71},
      {sizeof r.Fwd_subj, 71},
      {sizeof r.Fwd_end, 71},
      {sizeof r.default_archiver, 2},
      {sizeof r.ZIP, 65},
      {sizeof r.UNZIP, 65},
      {sizeof r.ARC, 65},
      {sizeof r.LZH, 65},
      {sizeof r.PAK, 65},
      {sizeof r.ARJ, 65},
      {sizeof r.UC2, 65},
      {sizeof r.RAR, 65},
      {sizeof r.Incoming_Export_File, 70},
      {sizeof r.Outgoing_Export_File, 70},
      {sizeof r.Saved_RFC_To, 70},
      {sizeof r.Swap_on_Edit, 2},
      {sizeof r.page_len, 2},
      {sizeof r.To, 20},
      {sizeof r.Address, 20},
      {sizeof r.Signature, 70},
      {sizeof r.name, 70},
      {sizeof r.Alias, 9 * 70},
      {sizeof r.Alias[0], 70},
      {sizeof r.main_color, 2},
      {sizeof r.msg_kludge, 2},
      {sizeof r.curtain, 2},
  };
  for (std::size_t i = 0; i < std::size(widths); ++i)
    EXPECT_EQ(widths[i].first, widths[i].second) << "entry " << i;
}

// A missing file and a missing [SYSTEM] section both read as an empty version and give the same
// message. Blanks count, so " 00014" fails, while quotes are stripped and pass. ver_num is 10
// bytes wide, so "000140000000" is reported as its first 9 characters, "000140000".
TEST_F(Settings, VersionCheck) {
  struct Case {
    std::string file;  // empty: no file at all
    const char* message;
  };
  const Case cases[] = {
      {"", "Kelpo.INI () version not match current Kelpo.EXE (00014) !"},
      {"[PATHS]\neditor=vi\n", "Kelpo.INI () version not match current Kelpo.EXE (00014) !"},
      {"[SYSTEM]\nver_num=00013\n",
       "Kelpo.INI (00013) version not match current Kelpo.EXE (00014) !"},
      {"[SYSTEM]\nver_num= 00014\n",
       "Kelpo.INI ( 00014) version not match current Kelpo.EXE (00014) !"},
      {"[SYSTEM]\nver_num=000140000000\n",
       "Kelpo.INI (000140000) version not match current Kelpo.EXE (00014) !"},
      {"[SYSTEM]\nver_num=\"00014\"\n", nullptr},
      {"[system]\nVER_NUM=00014\n", nullptr},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so the rows must clear the list themselves for the count
    // of one to hold.
    messages.clear();
    test::TempDir dir;
    if (!c.file.empty()) dir.write("kelpo.ini", c.file);
    ConfigRecord r;
    bool loaded = load_settings(dir.file("kelpo.ini"), r);
    EXPECT_EQ(loaded, c.message == nullptr) << c.file;
    if (c.message) {
      ASSERT_EQ(messages.size(), 1u) << c.file;
      EXPECT_EQ(messages[0], c.message);
    } else {
      EXPECT_TRUE(messages.empty()) << c.file;
    }
  }
}

TEST_F(Settings, DamagedFilesFailCleanly) {
  std::string binary;
  // 7919 is odd, so any 256 steps in a row run through all byte values, NUL, line ends and '='
  // among them. The data is the same on each run, which keeps a failure repeatable.
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>((i * 7919) % 256);
  dir_.write("binary.ini", binary);
  // Writing a file beneath it makes folder.ini a directory, so the load meets a path that exists
  // but cannot be read as a file.
  dir_.write("folder.ini/x", "");
  for (const char* name : {"binary.ini", "folder.ini"}) {
    messages.clear();
    ConfigRecord r;
    EXPECT_FALSE(load_settings(dir_.file(name), r)) << name;
    EXPECT_EQ(messages.size(), 1u) << name;
  }
  // A NUL in the version reads as a blank, so it cannot pass for "00014".
  std::string with_nul = "[SYSTEM]\nver_num=0001";
  // Appended as a single character because a string built from a literal would end at an embedded
  // NUL.
  with_nul += '\0';
  dir_.write("nul.ini", with_nul + "4\n");
  ConfigRecord r;
  EXPECT_FALSE(load_settings(dir_.file("nul.ini"), r));
}

// With all sections present but empty, the result must equal the default record apart from the
// version, which comes from the file.
TEST_F(Settings, AbsentKeysKeepTheirDefaults) {
  ConfigRecord r;
  ASSERT_TRUE(load(kAllSections, r));
  ConfigRecord expected = default_config_record();
  u4ncpy(expected.ver_num, "00014", sizeof expected.ver_num);
  // The comparison is bytewise, so the bytes behind each string's terminator must match too, not
  // just the visible text.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

TEST_F(Settings, AbsentSectionsAreSkipped) {
  ConfigRecord r;
  // Fills the record with junk first, so a field the load forgets to set shows up as something
  // other than its default.
  std::memset(&r, 0x55, sizeof r);
  ASSERT_TRUE(load("", r));
  EXPECT_STREQ(r.editor, "");
  EXPECT_EQ(r.msg_text, 31);
  EXPECT_EQ(r.status_color, 112);
  EXPECT_EQ(r.is_redirect, 0);  // its default lives in [MISC], which is missing
  EXPECT_EQ(r.page_len, 56);    // never left at 0, or pages would have no length
}

// Each row loads one short body and checks one field through a getter, so a new key needs only a
// new row. The rows also show how the rules of the ini layer, such as the blank kept in " vi",
// reach the record.
TEST_F(Settings, ReadingSingleKeys) {
  using Get = std::function<std::string(const ConfigRecord&)>;
  // Takes a pointer to a char array member and returns a getter for it; the next one does the same
  // for numeric members. An alias entry and the message list order are not direct members of the
  // record, so their rows use lambdas of their own.
  auto text = [](auto member) -> Get {
    return [member](const ConfigRecord& r) { return std::string(r.*member); };
  };
  auto number = [](auto member) -> Get {
    return [member](const ConfigRecord& r) { return std::to_string(r.*member); };
  };
  struct Case {
    const char* body;
    Get get;
    const char* expected;
  };
  // Corrections differ by field. A page_len of 0 or less becomes 56, an archiver of -1 or 6
  // becomes 0, and a quote_margin without digits simply reads as 0. Folder paths lose one trailing
  // slash, so "/up//" becomes "/up/", but "/" and "C:/" keep theirs because it is part of the
  // root. The upper-case export names are derived from the Incoming_Export_File and
  // Outgoing_Export_File keys.
  const Case cases[] = {
      {"[PATHS]\nEDITOR=vi\n", text(&ConfigRecord::editor), "vi"},
      {"[PATHS]\n editor=vi\n", text(&ConfigRecord::editor), ""},
      {"[PATHS]\neditor = vi\n", text(&ConfigRecord::editor), " vi"},
      {"[PATHS]\neditor=\"C:\\EDIT.COM\"\n", text(&ConfigRecord::editor), "C:\\EDIT.COM"},
      {"[PATHS]\neditor=C:\\EDIT.COM\n", text(&ConfigRecord::editor), "C:\\EDIT.COM"},
      {"[MISC]\nSwap_on_Edit=no\n", number(&ConfigRecord::Swap_on_Edit), "0"},
      {"[MISC]\nSwap_on_Edit=\n", number(&ConfigRecord::Swap_on_Edit), "1"},
      {"[MISC]\nSwap_on_Edit=N\n", number(&ConfigRecord::Swap_on_Edit), "1"},
      {"[MISC]\nis_redirect=NO\n", number(&ConfigRecord::is_redirect), "0"},
      {"[MISC]\nDecode_Messages=NO\n", number(&ConfigRecord::Decode_Messages), "0"},
      {"[MISC]\n", number(&ConfigRecord::Decode_Messages), "1"},
      {"[MISC]\npage_len=0\n", number(&ConfigRecord::page_len), "56"},
      {"[MISC]\npage_len=-3\n", number(&ConfigRecord::page_len), "56"},
      {"[MISC]\npage_len=60\n", number(&ConfigRecord::page_len), "60"},
      {"[MISC]\nMAX INBOX MSG LENGTH=100000\n", number(&ConfigRecord::MAX_INBOX_MSG_LENGTH),
       "100000"},
      {"[MISC]\nquote_margin=seventy\n", number(&ConfigRecord::quote_margin), "0"},
      {"[archiver]\ndefault=6\n", number(&ConfigRecord::default_archiver), "0"},
      {"[archiver]\ndefault=-1\n", number(&ConfigRecord::default_archiver), "0"},
      {"[archiver]\ndefault=4\n", number(&ConfigRecord::default_archiver), "4"},
      {"[archiver]\nZIP=zip -j\n", text(&ConfigRecord::ZIP), "zip -j"},
      {"[PATHS]\nup_load=/up/\n", text(&ConfigRecord::up_load), "/up"},
      {"[PATHS]\nup_load=/up//\n", text(&ConfigRecord::up_load), "/up/"},
      {"[PATHS]\nup_load=/\n", text(&ConfigRecord::up_load), "/"},
      {"[PATHS]\nup_load=/up\n", text(&ConfigRecord::up_load), "/up"},
      {"[PATHS]\nup_load=C:/\n", text(&ConfigRecord::up_load), "C:/"},
      {"[PATHS]\ndown_load=\"/mail/in/\"\n", text(&ConfigRecord::down_load), "/mail/in"},
      {"[PATHS]\nfolder_dir=folders/\n", text(&ConfigRecord::folder_dir), "folders"},
      {"[PATHS]\nfolder_bbs=ABCDEFGHIJK\n", text(&ConfigRecord::folder_bbs), "ABCDEFGH"},
      {"[MESSAGE_COLOR]\nmsg_text=7\n", number(&ConfigRecord::msg_text), "7"},
      {"[USER]\nname=Pat Example\n", text(&ConfigRecord::name), "Pat Example"},
      {"[INFO]\nAlias3=Bob\n", [](const ConfigRecord& r) { return std::string(r.Alias[2]); },
       "Bob"},
      {"[INTERNET_GATEWAY]\nTo=UUCP\n", text(&ConfigRecord::To), "UUCP"},
      {"[FILES]\nIncoming_Export_File=/tmp/in.txt\n", text(&ConfigRecord::incoming_export_upper),
       "/TMP/IN.TXT"},
      {"[FILES]\nOutgoing_Export_File=out.txt\n", text(&ConfigRecord::outgoing_export_upper),
       "OUT.TXT"},
      {"[internet]\nappend_from_line=no\n", number(&ConfigRecord::append_from_line), "0"},
      {"[LOGO]\ncurtain=#\n", text(&ConfigRecord::curtain), "#"},
      {"[LOGO]\ncurtain=##\n", text(&ConfigRecord::curtain), "#"},
      {"[MISC]\nmessage_list_order=3\n",
       [](const ConfigRecord&) { return std::to_string(message_list_order()); }, "3"},
  };
  for (const Case& c : cases) {
    ConfigRecord r;
    ASSERT_TRUE(load(c.body, r)) << c.body;
    EXPECT_EQ(c.get(r), c.expected) << c.body;
  }
}

// The address is built only when no Internet key is given and Fido is not blank. The name is
// trimmed, lower-cased and its runs of blanks become one dot; the Fido numbers then follow in
// reverse, so 2:345/6.7 gives p7.f6.n345.z2. A point of 0 is left out, as if it had not been
// written.
TEST_F(Settings, InternetAddressDerivedFromFidoAndName) {
  struct Case {
    const char* info;
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"Fido=2:345/6.7\n", "  Pat   Example ", "pat.example@p7.f6.n345.z2.fidonet.org"},
      {"Fido=1:2/3\n", "Pat Example", "pat.example@f3.n2.z1.fidonet.org"},
      {"Fido=1:2/3.0\n", "Solo", "solo@f3.n2.z1.fidonet.org"},
      {"Fido=1:2/3\nInternet=me@example.com\n", "Pat", "me@example.com"},
      {"Fido=  \n", "Pat", ""},
      {"", "Pat", ""},
  };
  for (const Case& c : cases) {
    ConfigRecord r;
    ASSERT_TRUE(load(std::string("[USER]\nname=") + c.name + "\n[INFO]\n" + c.info, r));
    EXPECT_STREQ(r.Internet, c.expected) << c.info;
  }
  // A long name is cut to the field.
  ConfigRecord r;
  // 69 letters already fill the 70-byte field with its NUL, so nothing from the '@' onwards fits.
  ASSERT_TRUE(load("[USER]\nname=" + std::string(69, 'a') + "\n[INFO]\nFido=1:2/3\n", r));
  EXPECT_EQ(std::string(r.Internet), std::string(69, 'a'));
}

// Keys already in the file are changed where they stand and keep their spelling, as EDITOR does,
// and unknown keys and comments stay. Missing [PATHS] keys follow the section's last line, here
// the blank one, in the order the save writes them. Sections the file lacks, such as [MISC], are
// not added.
TEST_F(Settings, SaveKeepsTheFileAndAppendsMissingKeys) {
  dir_.write("kelpo.ini",
             "[SYSTEM]\n"
             "ver_num=00014\n"
             "[PATHS]\n"
             "; where the editor lives\n"
             "EDITOR=vi\n"
             "my_own_key=kept\n"
             "\n"
             "[Custom]\n"
             "x=1\n");
  ConfigRecord r;
  ASSERT_TRUE(load_settings(path(), r));
  u4ncpy(r.editor, "nano -w", sizeof r.editor);
  u4ncpy(r.up_load, "/up", sizeof r.up_load);
  ASSERT_TRUE(save_settings(path(), r));
  EXPECT_EQ(dir_.read("kelpo.ini"),
            "[SYSTEM]\r\n"
            "ver_num=00014\r\n"
            "[PATHS]\r\n"
            "; where the editor lives\r\n"
            "EDITOR=\"nano -w\"\r\n"
            "my_own_key=kept\r\n"
            "\r\n"
            "up_load=\"/up\"\r\n"
            "down_load=\"\"\r\n"
            "folder_dir=\"\"\r\n"
            "folder_bbs=\"\"\r\n"
            "folder_internet=\"\"\r\n"
            "folder_auto_save=NO\r\n"
            "comm_prog=\"\"\r\n"
            "tagline_mgr=\"\"\r\n"
            "EXT_qwk=\"\"\r\n"
            "EXT_BW=\"\"\r\n"
            "EXT_INTERNET=\"\"\r\n"
            "spell_checker=\"\"\r\n"
            "[Custom]\r\n"
            "x=1\r\n");
  EXPECT_TRUE(messages.empty());
}

// Sets values of each form, including a full field, inner quotes, a negative number and a byte
// above 127, then expects a save and a load to return the same record.
TEST_F(Settings, SavedValuesReadBack) {
  ConfigRecord r;
  ASSERT_TRUE(load(kAllSections, r));
  // 79 characters plus the NUL fill the 80 bytes. In the file the value is two characters longer
  // because of its quotes, so a reader that cut before stripping them would lose text.
  u4ncpy(r.EXT_BW, std::string(79, 'B').c_str(), sizeof r.EXT_BW);  // fills the field
  u4ncpy(r.Quote_Fido, "On @D \"@N\" wrote:", sizeof r.Quote_Fido);
  u4ncpy(r.name, "Pat Example", sizeof r.name);
  u4ncpy(r.Internet, "pat@example.com", sizeof r.Internet);
  u4ncpy(r.Alias[8], "Ninth", sizeof r.Alias[8]);
  u4ncpy(r.Incoming_Export_File, "in.txt", sizeof r.Incoming_Export_File);
  u4ncpy(r.curtain, "\xB0", sizeof r.curtain);
  r.MAX_INBOX_MSG_LENGTH = 123456;
  r.quote_margin = -5;
  r.msg_quote = 200;
  r.default_archiver = 3;
  r.quote_wrap = 0;
  r.Swap_on_Edit = 1;
  r.Compress_Internet_Replies = 1;
  r.page_len = 66;
  set_message_list_order(2);
  ASSERT_TRUE(save_settings(path(), r));

  // Reset between save and load, so that the 2 checked below can only have come from the file.
  set_message_list_order(0);
  ConfigRecord back;
  ASSERT_TRUE(load_settings(path(), back));
  // The test never sets r.incoming_export_upper itself, so for the records to match, the save has
  // to refresh that derived field in r as well.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
  EXPECT_STREQ(back.incoming_export_upper, "IN.TXT");
  EXPECT_EQ(message_list_order(), 2);

  // Every key now exists, so saving once more adds nothing.
  const std::string saved = dir_.read("kelpo.ini");
  // Guards against keys being appended again on each save, which would happen if the save failed
  // to find a key it had written.
  ASSERT_TRUE(save_settings(path(), back));
  EXPECT_EQ(dir_.read("kelpo.ini"), saved);
}

// With no file there is nothing to update, so the save reports it, returns false and creates none.
// A file with just [SYSTEM] saves successfully but gains no sections; only its line ends change,
// and the other settings are not stored.
TEST_F(Settings, SaveNeverCreatesTheFileOrASection) {
  ConfigRecord r = default_config_record();
  EXPECT_FALSE(save_settings(path(), r));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "File could not be found...");
  EXPECT_FALSE(std::filesystem::exists(path()));

  dir_.write("kelpo.ini", "[SYSTEM]\nver_num=00014\n");
  ASSERT_TRUE(save_settings(path(), r));
  EXPECT_EQ(dir_.read("kelpo.ini"), "[SYSTEM]\r\nver_num=00014\r\n");
}

}  // namespace
}  // namespace kelpo
