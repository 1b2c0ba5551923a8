// The configuration dialog through the scripted screen, on the settings file of a home made
// by the set-up tool: every form, switch list and colour changed and found in the written
// file, the live colour preview, the save question, and values that do not fit.

#include "shell/config_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "external/archivers.h"
#include "platform/codepage.h"
#include "settings/config_record.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "support/scripted_session.h"
#include "support/snapshot.h"
#include "tui/qbfile.h"
#include "tui/screen_script.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;

// The category list starts on its first entry, so downs(n) puts the bar on the category with index
// n; downs(0) is empty and stays on the first.
std::string downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<Down>";
  return keys;
}

// The value of `key` as the settings file holds it ("" when the key is not there).
std::string ini_value(const std::string& ini, const std::string& key) {
  // The line feed in front and the "=" behind pin the whole key: looking for ZIP does not stop at
  // the line of UNZIP. A key on the very first line of the file would not be found, as no line
  // feed comes before it.
  const std::string wanted = "\n" + key + "=";
  const std::size_t at = ini.find(wanted);
  if (at == std::string::npos) return "";
  const std::size_t start = at + wanted.size();
  // The value runs up to the next CR LF. On a last line without one, find gives npos, the length
  // becomes huge and substr stops at the end of the file.
  return ini.substr(start, ini.find("\r\n", start) - start);
}

// `n` cells of a row from `col`, as UTF-8.
std::string cells(const ScreenSnapshot& s, int row, int col, int n) {
  // The cut is made on the CP437 bytes, where one byte is one cell. After the conversion a frame
  // character takes several bytes and columns would no longer match offsets.
  return cp437_to_utf8(s.cp437.at(row).substr(col, n));
}

// Text settings stand between quotes in the file, while numbers and YES or NO stand bare, so the
// expected values differ by kind.
std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

std::string yes_no(bool on) {
  return on ? "YES" : "NO";
}

// The dialog edits the shared record behind config(), so the fixture saves that record, loads the
// settings of a fresh home into it and puts the old one back afterwards. Each test gets its own
// home and settings file.
class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before load_settings writes into the same record, or TearDown would
    // restore the test's values.
    saved_ = config();
    derive_program_files(home_.path());
    ASSERT_TRUE(load_settings(ini_path(), config()));
    // The archiver code holds a current default of its own, apart from the record, so it has to be
    // given the settings just loaded.
    archivers_take_settings(config());
  }
  void TearDown() override { config() = saved_; }

  std::string ini_path() const { return home_.file("kelpo.ini"); }
  std::string ini() const { return home_.read("kelpo.ini"); }

  // The dialog on a script that ends it and answers the save question.
  void configure_with(const std::string& script) {
    // The script has to be in place before configure() runs, since the dialog takes its keys from
    // it.
    start_scripted_screen(script);
    configure();
  }

  test::KelpoHome home_;
  ConfigRecord saved_{};
};

// One form of the dialog: the texts go in by field order, while the results are looked up by key,
// so only the typed list depends on how the form is laid out.
struct FormCase {
  int category;                                            // its place in the category list
  std::vector<std::pair<std::string, std::string>> typed;  // into each field in turn
  std::vector<std::pair<std::string, std::string>> saved;  // key, value in the file
};

TEST_F(ConfigDialog, EveryFormWritesEveryValueIntoTheSettingsFile) {
  std::vector<FormCase> cases;
  FormCase aliases{0, {}, {}};
  // Nine aliases follow one pattern: for i = 1 the text Alias1Name is typed and expected in quotes
  // under the key Alias1.
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "Alias" + std::to_string(i) + "Name";
    aliases.typed.push_back({name, ""});
    aliases.saved.push_back({"Alias" + std::to_string(i), quoted(name)});
  }
  cases.push_back(aliases);
  cases.push_back(
      {1,
       {{"pat@example.org", ""}, {"http://example.org/", ""}, {"2:250/1.0", ""}, {"Leeds,UK", ""}},
       {{"Internet", quoted("pat@example.org")},
        {"WWW", quoted("http://example.org/")},
        {"Fido", quoted("2:250/1.0")},
        {"Place", quoted("Leeds,UK")}}});
  cases.push_back(
      {2,
       {{"/tmp/my.sig", ""}, {"/tmp/book.adr", ""}},
       {{"Signature", quoted("/tmp/my.sig")}, {"Address_Book", quoted("/tmp/book.adr")}}});
  cases.push_back({3,
                   {{"/tmp/down", ""},
                    {"/tmp/up", ""},
                    {"BW?", ""},
                    {"QW?,QWK", ""},
                    {"MBX", ""},
                    {"/tmp/in.txt", ""},
                    {"/tmp/out.txt", ""}},
                   {{"down_load", quoted("/tmp/down")},
                    {"up_load", quoted("/tmp/up")},
                    {"EXT_BW", quoted("BW?")},
                    {"EXT_qwk", quoted("QW?,QWK")},
                    {"EXT_INTERNET", quoted("MBX")},
                    {"Incoming_Export_File", quoted("/tmp/in.txt")},
                    {"Outgoing_Export_File", quoted("/tmp/out.txt")}}});
  cases.push_back({4,
                   {{"vim", ""}, {"aspell", ""}, {"tagman", ""}, {"minicom", ""}},
                   {{"editor", quoted("vim")},
                    {"spell_checker", quoted("aspell")},
                    {"tagline_mgr", quoted("tagman")},
                    {"comm_prog", quoted("minicom")}}});
  // This form mixes kinds of value: the directory and folder names come back quoted, Y comes back
  // as YES, and the number 123456 comes back bare.
  cases.push_back({5,
                   {{"/tmp/fold", ""}, {"BBSBOX", ""}, {"NETBOX", ""}, {"Y", ""}, {"123456", ""}},
                   {{"folder_dir", quoted("/tmp/fold")},
                    {"folder_bbs", quoted("BBSBOX")},
                    {"folder_internet", quoted("NETBOX")},
                    {"folder_auto_save", "YES"},
                    {"MAX INBOX MSG LENGTH", "123456"}}});
  cases.push_back({6,
                   {{"4", ""},
                    {"zip -q", ""},
                    {"unzip -o", ""},
                    {"arc a", ""},
                    {"lha a", ""},
                    {"pak a", ""},
                    {"arj a", ""},
                    {"uc a", ""},
                    {"rar a", ""}},
                   {{"default", "4"},
                    {"ZIP", quoted("zip -q")},
                    {"UNZIP", quoted("unzip -o")},
                    {"ARC", quoted("arc a")},
                    {"LZH", quoted("lha a")},
                    {"PAK", quoted("pak a")},
                    {"ARJ", quoted("arj a")},
                    {"UC2", quoted("uc a")},
                    {"RAR", quoted("rar a")}}});
  // Only a capital Y means yes: "y" turns quote wrapping off.
  cases.push_back({7,
                   {{"In@M", ""},
                    {"On@D", ""},
                    {"y", ""},
                    {"72", ""},
                    {"-Start-", ""},
                    {"Date:@D", ""},
                    {"From:@F", ""},
                    {"To:@T", ""},
                    {"Subj:@S", ""}},
                   {{"Quote_Internet", quoted("In@M")},
                    {"Quote_Fido", quoted("On@D")},
                    {"quote_wrap", "NO"},
                    {"quote_margin", "72"},
                    {"Fwd_start", quoted("-Start-")},
                    {"Fwd_date", quoted("Date:@D")},
                    {"Fwd_from", quoted("From:@F")},
                    {"Fwd_to", quoted("To:@T")},
                    {"Fwd_subj", quoted("Subj:@S")}}});
  cases.push_back(
      {11, {{"UUCP", ""}, {"1:1/1", ""}}, {{"To", quoted("UUCP")}, {"Address", quoted("1:1/1")}}});

  // The cases share one home and one record, so each round starts from what the rounds before it
  // saved.
  for (const FormCase& c : cases) {
    SCOPED_TRACE("category " + std::to_string(c.category));
    // A field added to a form without a text here stops the test at this point; otherwise the keys
    // would go to the wrong fields or leave the new one unchecked.
    ASSERT_EQ(config_categories()[c.category].fields.size(), c.typed.size());
    // Enter opens the form, and after each text it moves on to the next field. The Enter on the
    // last field leaves the form, which is why a single Esc then reaches the save question.
    std::string script = downs(c.category) + "<Enter>";
    for (const auto& [text, unused] : c.typed) script += text + "<Enter>";
    configure_with(script + "<Esc>y");
    const std::string written = ini();
    for (const auto& [key, value] : c.saved) EXPECT_EQ(ini_value(written, key), value) << key;
  }
  // The running record has to agree with the file as well: the 4 typed in category 6 and the small
  // "y" typed in category 7 are both still there after the last round.
  EXPECT_TRUE(config().default_archiver == 4 && config().quote_wrap == 0);
}

// Pairs each key of the file with a pointer to its member in the record, so one entry serves to
// read the old value, the new value and the written text.
struct SwitchCase {
  int category;
  std::vector<std::pair<std::string, Bool16 ConfigRecord::*>> keys;  // in the list's order
};

TEST_F(ConfigDialog, EverySwitchTurnsAndIsWritten) {
  using R = ConfigRecord;
  const std::vector<SwitchCase> cases = {
      {8,
       {{"Swap_on_Edit", &R::Swap_on_Edit},
        {"swap_on_shell", &R::swap_on_shell},
        {"Swap_on_Archive", &R::Swap_on_Archive},
        {"Swap_on_Spell", &R::Swap_on_Spell}}},
      {9,
       {{"is_redirect", &R::is_redirect},
        {"qwk_expert_mode", &R::qwk_expert_mode},
        {"Compress_Internet_Replies", &R::Compress_Internet_Replies},
        {"append_from_line", &R::append_from_line},
        {"Decode_Messages", &R::Decode_Messages}}},
      {10,
       {{"show_bulletin", &R::show_bulletin},
        {"show_kludges", &R::show_kludges},
        {"use_bookmark", &R::use_bookmark},
        {"is_re_4_reply", &R::is_re_4_reply},
        {"Sort_Address", &R::Sort_Address},
        {"Disable_Tagline", &R::Disable_Tagline},
        {"Tagline_HighBit", &R::Tagline_HighBit},
        {"Tagline_Random", &R::Tagline_Random},
        {"Delete_Empty_Packet", &R::Delete_Empty_Packet},
        {"List_Empty_Area", &R::List_Empty_Area},
        {"Use_Del_As_Esc", &R::Use_Del_As_Esc},
        {"Set_Keyboard_fast", &R::Set_Keyboard_fast},
        {"is_fido_2_internet", &R::is_fido_2_internet}}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE("category " + std::to_string(c.category));
    ASSERT_EQ(config_categories()[c.category].switches.size(), c.keys.size());
    // Taken anew for each category, before the dialog runs: the expected value is the opposite of
    // this one, whatever the settings file began with.
    const ConfigRecord start = config();
    std::string script = downs(c.category) + "<Enter>";
    // Left turns the first switch back and forth; Right turns each one once.
    script += "<Left><Left>";
    // Two Lefts cancel out, so with the Right that follows, the first switch is turned three times
    // and the others once. Each ends up opposite to its start.
    for (std::size_t i = 0; i < c.keys.size(); ++i) script += "<Right><Down>";
    // The snapshot comes before the first Esc, while the switch list is still open. That Esc
    // leaves the list, the second leaves the categories, and y saves.
    script += "<snap turned><Esc><Esc>y";
    configure_with(script);
    const std::string written = ini();
    for (const auto& [key, field] : c.keys) {
      EXPECT_EQ(ini_value(written, key), yes_no(!(start.*field))) << key;
      EXPECT_EQ(config().*field, !(start.*field)) << key;
    }
    // The long list of category 10 begins on row 6 of the screen, the two shorter ones on row 4.
    const std::string first = test::snap("turned").row(c.category == 10 ? 6 : 4);
    // A switch that was on at the start must now show No, and one that was off must show Yes.
    EXPECT_NE(first.find(start.*c.keys[0].second ? "[No ]" : "[Yes]"), std::string::npos) << first;
  }
}

TEST_F(ConfigDialog, ColoursChangeByOneAndShowInThePreviewAtOnce) {
  // Starting at 0 makes the later keys cross zero: one Right gives 1, two Lefts give -1, which
  // tests a negative number both on the screen and in the file.
  config().msg_kludge = 0;
  // Copied after msg_kludge is set, so that the comparisons below start from what the dialog was
  // really given.
  const ConfigRecord start = config();
  // Right on every colour; then Left twice on the last, Kludge Lines, from 0 + 1 to -1.
  std::string script = downs(12) + "<Enter><snap colours>";
  script += "<Right><snap main><Down><Right><snap status><Down><Right><snap frame>";
  // The first three colours are stepped one by one for their snapshots; this loop does the other
  // nine, from index 3 to 11, and ends on the twelfth.
  for (int i = 3; i < 12; ++i) script += "<Down><Right>";
  script += "<Left><Left><snap kludge><Esc><Esc>y";
  configure_with(script);

  // This snapshot is taken before any colour is changed, so each part of the preview must carry
  // the attribute from the starting record.
  const ScreenSnapshot& colours = test::snap("colours");
  EXPECT_EQ(cells(colours, 1, 54, 5), "Msg#:");
  EXPECT_EQ(colours.attr(1, 54), start.hdr_frame);
  EXPECT_EQ(colours.attr(1, 72), start.hdr_frame);
  EXPECT_EQ(cells(colours, 2, 60, 11), "Pat Example");
  EXPECT_EQ(colours.attr(2, 60), start.hdr_text);
  EXPECT_EQ(cells(colours, 4, 60, 5), "Color");
  // Row 7 of the preview uses three settings within four columns: the initials at 54, the space
  // colour at 56 and the quote colour at 57.
  EXPECT_EQ(colours.attr(7, 54), start.msg_initial);
  EXPECT_EQ(colours.attr(7, 56), start.msg_initial_spc);
  EXPECT_EQ(colours.attr(7, 57), start.msg_quote);
  EXPECT_EQ(colours.attr(8, 54), start.msg_text);
  EXPECT_EQ(cells(colours, 22, 54, 24), "* Origin Kelpo beta site");
  EXPECT_EQ(colours.attr(22, 54), start.msg_origin);
  EXPECT_EQ(colours.attr(21, 54), start.msg_tagline);
  EXPECT_EQ(colours.attr(20, 54), start.msg_tearline);
  // The row is 25 cells wide: 13 for the label with its blanks, 11 more blanks and the number at
  // the right edge.
  EXPECT_EQ(cells(colours, 4, 27, 25), " Main Screen " + std::string(11, ' ') + "3");

  // Main Screen: the background and the category list are drawn again in the new colour.
  const ScreenSnapshot& main = test::snap("main");
  EXPECT_EQ(main.attr(20, 10), start.main_color + 1);
  EXPECT_EQ(main.attr(20, 40), start.main_color + 1);
  EXPECT_NE(main.row(3).find("Aliases"), std::string::npos);
  EXPECT_EQ(cells(main, 4, 27, 25), " Main Screen " + std::string(11, ' ') + "4");
  // The status line still has its old colour here, because its own setting is changed only after
  // this snapshot.
  EXPECT_EQ(main.attr(24, 40), start.status_color);
  // Status bar: the status line at once; Header Frame: the preview's header.
  EXPECT_EQ(test::snap("status").attr(24, 40), start.status_color + 1);
  EXPECT_EQ(test::snap("status").attr(1, 54), start.hdr_frame);
  EXPECT_EQ(test::snap("frame").attr(1, 54), start.hdr_frame + 1);
  EXPECT_EQ(test::snap("frame").attr(5, 60), start.hdr_frame + 1);
  // The last colour stands on row 15, eleven below Main Screen on row 4. The number stays against
  // the right edge: 13 cells of label, 10 blanks and 2 for "-1" make 25 again.
  EXPECT_EQ(cells(test::snap("kludge"), 15, 27, 25), " Kludge Lines" + std::string(10, ' ') + "-1");

  const std::string written = ini();
  EXPECT_EQ(ini_value(written, "msg_kludge"), "-1");
  using R = ConfigRecord;
  // These eleven colours each got a single Right, so the file must hold the start value plus one.
  // Kludge Lines ended elsewhere and is checked above.
  for (const auto& [key, field] :
       std::vector<std::pair<std::string, int16_t R::*>>{{"main_color", &R::main_color},
                                                         {"status_color", &R::status_color},
                                                         {"hdr_frame", &R::hdr_frame},
                                                         {"hdr_text", &R::hdr_text},
                                                         {"msg_quote", &R::msg_quote},
                                                         {"msg_initial", &R::msg_initial},
                                                         {"msg_initial_spc", &R::msg_initial_spc},
                                                         {"msg_tagline", &R::msg_tagline},
                                                         {"msg_origin", &R::msg_origin},
                                                         {"msg_tearline", &R::msg_tearline},
                                                         {"msg_text", &R::msg_text}})
    EXPECT_EQ(ini_value(written, key), std::to_string(start.*field + 1)) << key;
}

TEST_F(ConfigDialog, MovingInTheCategoryListShowsThePanelWithoutEnteringIt) {
  // The keys visit index 1, then 1 + 9 = 10, then the last entry, with no Enter before Quit. Enter
  // on Quit brings the save question, which n answers.
  configure_with("<Down><snap addresses>" + downs(9) + "<snap flags2><End><snap quit><Enter>n");
  const ScreenSnapshot& addresses = test::snap("addresses");
  EXPECT_EQ(cells(addresses, 4, 30, 16), "Internet Address");
  EXPECT_EQ(addresses.attr(4, 30), 27);
  EXPECT_EQ(addresses.attr(5, 30), 30);  // the field, not active
  EXPECT_EQ(addresses.attr(2, 29), 31);  // the form's box
  // The cursor belongs to a form being edited, and here the form is only shown beside the list.
  EXPECT_FALSE(addresses.cursor.visible);
  EXPECT_EQ(addresses.attr(4, 4), 0x20);  // the bar on " Addresses "
  EXPECT_NE(addresses.row(24).find("Enter - Select"), std::string::npos);
  EXPECT_NE(test::snap("flags2").row(6).find("Show Bulletin [No ]"), std::string::npos);
  // The thirteen switches of this list fill rows 6 to 18, so this is the last of them.
  EXPECT_NE(test::snap("flags2").row(18).find("Convert Fido 2 Inet[Yes]"), std::string::npos);
  // Quit has no panel: only the background.
  EXPECT_EQ(test::snap("quit").cp437.at(10).substr(25, 55), std::string(55, '\xB0'));
}

TEST_F(ConfigDialog, EscKeepsTheEditsForTheRunWhenTheyAreNotSaved) {
  // The whole file is kept for the comparison, so a rewrite that changed anything else in it would
  // show too.
  const std::string old_ini = ini();
  // Esc in the form and in the category list; then no to the question.
  configure_with("<Down><Down><Down><Down><Enter>nano<Esc><Esc><snap question>n");
  EXPECT_NE(test::snap("question").text().find("Save the changes to " + ini_path()),
            std::string::npos);
  EXPECT_STREQ(config().editor, "nano");
  EXPECT_EQ(ini(), old_ini);
}

TEST_F(ConfigDialog, DefaultArchiverSixChangesTheSettingOnly) {
  // Read before the dialog runs, because the test is about this value staying as it was while the
  // record takes the 6.
  const int current = current_default_archiver();
  configure_with(downs(6) + "<Enter>6<Esc><Esc>y");
  EXPECT_EQ(config().default_archiver, 6);
  EXPECT_EQ(current_default_archiver(), current);
  EXPECT_EQ(ini_value(ini(), "default"), "6");
  // The next start reads it as ZIP.
  ConfigRecord next{};
  ASSERT_TRUE(load_settings(ini_path(), next));
  EXPECT_EQ(next.default_archiver, 0);
}

TEST_F(ConfigDialog, DefaultArchiverThatNamesNoArchiverIsRefused) {
  // Enter on 7 keeps the user in the field; 5 then goes in. 8 left with Esc goes back to 5.
  configure_with(downs(6) +
                 "<Enter>7<Enter><snap refused><Enter>5<Enter><Esc><Enter>8<Esc>"
                 "<snap back><Enter><Esc>y");
  // The Enter after each snapshot in the script dismisses the message, and without it the next
  // typed number would not reach the field.
  EXPECT_TRUE(test::snap("refused").contains("The default archiver is a number from 0 to 6:"));
  EXPECT_TRUE(test::snap("refused").contains("6 RAR"));
  EXPECT_TRUE(test::snap("back").contains("The default archiver is a number from 0 to 6:"));
  // The 5 was accepted by Enter before the 8 was tried, so a refused number falls back to the last
  // accepted one and not to the value from the file.
  EXPECT_EQ(config().default_archiver, 5);
  EXPECT_EQ(ini_value(ini(), "default"), "5");
}

TEST_F(ConfigDialog, AFieldTypedPastItsSizeSaysSoAndKeepsWhatFits) {
  // Six characters more than the 69 that the fields hold. After the editor's message one Enter
  // dismisses it and another moves on to the spell checker.
  const std::string long_text(75, 'e');
  // Enter on the over-long editor keeps the user there; Esc on an over-long spell checker
  // cuts it as well.
  configure_with(downs(4) + "<Enter>" + long_text + "<Enter><snap editor><Enter><Enter>" +
                 long_text + "<Esc><snap spell><Enter><Esc>y");
  EXPECT_TRUE(
      test::snap("editor").contains("Editor holds at most 69 characters: the rest is not kept"));
  EXPECT_TRUE(test::snap("spell").contains("Spell Checker holds at most 69 characters"));
  EXPECT_EQ(std::string(config().editor), long_text.substr(0, 69));
  EXPECT_EQ(std::string(config().spell_checker), long_text.substr(0, 69));
  // The cut value has to reach the file too, with the quotes added outside the 69 characters.
  EXPECT_EQ(ini_value(ini(), "editor"), quoted(long_text.substr(0, 69)));
}

TEST_F(ConfigDialog, SavingWithoutTheSettingsFileChangesOnlyTheRun) {
  // The settings were already loaded in SetUp, so the dialog runs normally and the missing file
  // matters only when y asks for the save.
  fs::remove(ini_path());
  configure_with(downs(4) + "<Enter>nano<Esc><Esc>y");
  // Saving updates a file that is there and does not create one.
  EXPECT_FALSE(fs::exists(ini_path()));
  EXPECT_STREQ(config().editor, "nano");
}

TEST_F(ConfigDialog, ANumberWiderThanItsFieldSurvivesUnlessEdited) {
  // The margin field is three characters wide, so 1000 is shown as "100". Storing the shown text
  // of a field nobody touched would turn the setting into 100.
  config().quote_margin = 1000;
  configure_with(downs(7) + "<Enter><Esc><Esc>y");
  // The form was opened and left without typing, and the full number must still be written.
  EXPECT_EQ(ini_value(ini(), "quote_margin"), "1000");
  // Edited, and typed back as it was shown, it is taken.
  configure_with(downs(7) +
                 "<Enter><Down><Down><Down>50<Esc><Enter><Down><Down><Down>100<Esc>"
                 "<Esc>y");
  // Three Downs reach the margin, the fourth field. It first becomes 50, so the 100 typed on the
  // second visit is a real edit and replaces the number.
  EXPECT_EQ(config().quote_margin, 100);
}

TEST(ConfigValues, TypedTextsGoBackAsNumbersAndFlags) {
  using R = ConfigRecord;
  // A local record is enough here, since the value functions take the record as an argument;
  // neither config() nor a screen is needed.
  ConfigRecord r = default_config_record();
  const ConfigValue margin = number_value(&R::quote_margin, 3);
  const ConfigValue inbox = number_value(&R::MAX_INBOX_MSG_LENGTH, 11);
  const ConfigValue wrap = flag_value(&R::quote_wrap);
  EXPECT_EQ(value_text(wrap, r), "Y");
  r.quote_margin = -100;
  // Only the first three characters of "-100" fit the field, the minus sign included.
  EXPECT_EQ(value_text(margin, r), "-10");
  EXPECT_EQ(value_capacity(margin, r), 3);
  // The capacity of a text comes from the record's own member, while that of a number is the width
  // given to number_value.
  EXPECT_EQ(value_capacity(text_value([](R& c) { return text_ref(c.editor); }), r), 69);

  // Each row holds three typed texts and the values they must become. Reading a number stops at
  // the first other character ("12abc" gives 12), text without leading digits gives 0, and a
  // number too large for 32 bits gives INT32_MAX. A flag is on only when the text begins with a
  // capital Y.
  const struct {
    const char* margin;
    const char* max_inbox;
    const char* wrap;
    int16_t margin_value;
    int32_t max_value;
    Bool16 wrap_value;
  } cases[] = {
      {"72", "5000", "Y", 72, 5000, 1},
      {"7x", "12abc", "Yes", 7, 12, 1},
      {"", "none", "y", 0, 0, 0},
      {"-5", "-1", "N", -5, -1, 0},
      {"abc", "99999999999", "n", 0, INT32_MAX, 0},
  };
  // The rows share one record on purpose: the empty margin of the third row must overwrite the 7
  // left by the second with 0, so an empty text does not mean "keep the old value".
  for (const auto& c : cases) {
    take_value_text(margin, c.margin, r);
    take_value_text(inbox, c.max_inbox, r);
    take_value_text(wrap, c.wrap, r);
    EXPECT_EQ(r.quote_margin, c.margin_value) << c.margin;
    EXPECT_EQ(r.MAX_INBOX_MSG_LENGTH, c.max_value) << c.max_inbox;
    EXPECT_EQ(r.quote_wrap, c.wrap_value) << c.wrap;
  }
}

TEST(ConfigHelp, EveryPanelHasItsTopicInTheHelpLibrary) {
  HelpLibrary library;
  ASSERT_EQ(library.open(KELPO_HELP_LIBRARY), 1);
  // The category list has a help topic of its own, which belongs to no category and has to be
  // added by hand.
  std::vector<std::string> topics = {kCategoryListHelp};
  for (const ConfigCategory& c : config_categories()) topics.push_back(c.help_topic);
  // The result of find is the size of the topic, so the limit of 200 catches a topic that is
  // absent and also one that is hardly filled in.
  for (const std::string& topic : topics) EXPECT_GT(library.find(topic.c_str()), 200) << topic;
}

}  // namespace
}  // namespace kelpo
