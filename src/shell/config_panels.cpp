/*
 * Holds the tables that say what the configuration dialog can edit, and converts between a setting
 * and the text of its field. The tables name settings by member pointers or by functions that take
 * a record, never by address, so one table serves any ConfigRecord. Both tables are built on first
 * use and then stay unchanged, so callers may keep references to them. For a form field,
 * value_capacity gives the room, value_text the text to show, and take_value_text puts the typed
 * text back.
 */
#include "shell/config_panels.h"

#include <cstdio>
#include <limits>
#include <string>

#include "external/archivers.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

using R = ConfigRecord;

// Stops at the limits of T where a plain cast would wrap: for int16_t, 40000 becomes 32767, not
// -25536.
template <typename T>
T clamped(int32_t n) {
  return static_cast<T>(n < std::numeric_limits<T>::min()   ? std::numeric_limits<T>::min()
                        : n > std::numeric_limits<T>::max() ? std::numeric_limits<T>::max()
                                                            : n);
}

// The archiver table has seven entries; the digits 7 to 9 would name none of them (the
// packet list's text-file conversion uses the setting as an index).
const char* check_archiver(const char* value) {
  // Static because the caller gets a pointer into it, which must stay valid after the return. It
  // is put together once, on the first check, from the archiver table, so the names follow that
  // table.
  static const std::string message = [] {
    std::string text = "The default archiver is a number from 0 to 6:;";
    for (int i = 0; i < kArchiverCount; ++i)
      text += std::to_string(i) + " " + archiver_name(i) + (i + 1 < kArchiverCount ? ", " : "");
    return text;
  }();
  const int32_t n = text_to_number(value);
  // With seven archivers "6" is accepted and "7" refused. A text without digits counts as 0 and is
  // accepted as the first archiver.
  return n >= 0 && n < kArchiverCount ? nullptr : message.c_str();
}

// A macro, because each text has an array of its own size: text_ref takes the size from the
// member's type, so a setting made longer in the record gets a longer field without a change here.
#define KELPO_TEXT(field) text_value([](R& r) { return text_ref(r.field); })

std::vector<ConfigField> alias_fields() {
  // ConfigField keeps only the pointer to its label, so the labels must outlive this function.
  // Eight characters just hold "Alias 9" and its NUL; a tenth alias would need a larger array.
  static char labels[9][8];
  std::vector<ConfigField> fields;
  for (int i = 0; i < 9; ++i) {
    std::snprintf(labels[i], sizeof labels[i], "Alias %d", i + 1);
    fields.push_back(
        {labels[i], 3 + 2 * i, text_value([i](R& r) { return text_ref(r.Alias[i]); })});
  }
  return fields;
}

// The order here is the order on the screen, and the dialog uses the position as the category's
// index. Each entry gives its name, kind, help topic, fields and switches, with the list that its
// kind does not use left empty.
std::vector<ConfigCategory> build_categories() {
  std::vector<ConfigCategory> list;
  list.push_back({" Aliases ", PanelKind::kForm, "helpcfg.ali", alias_fields(), {}});
  list.push_back({" Addresses ",
                  PanelKind::kForm,
                  "helpcfg.adr",
                  {{"Internet Address", 4, KELPO_TEXT(Internet)},
                   {"WWW", 6, KELPO_TEXT(WWW)},
                   {"Fido Address", 8, KELPO_TEXT(Fido)},
                   {"City,Country", 10, KELPO_TEXT(Place)}},
                  {}});
  list.push_back({" Files ",
                  PanelKind::kForm,
                  "helpcfg.fil",
                  {{"Signature file", 4, KELPO_TEXT(Signature)},
                   {"Address Book", 6, KELPO_TEXT(Address_Book)}},
                  {}});
  list.push_back({" Upload/Download",
                  PanelKind::kForm,
                  "helpcfg.upd",
                  {{"Download Directory.", 4, KELPO_TEXT(down_load)},
                   {"Upload Directory.", 6, KELPO_TEXT(up_load)},
                   {"File Extension for BW Packets", 8, KELPO_TEXT(EXT_BW)},
                   {"File Extension for QWK Packets", 10, KELPO_TEXT(EXT_qwk)},
                   {"File Extension for RFC/SOUP", 12, KELPO_TEXT(EXT_INTERNET)},
                   {"Incoming", 14, KELPO_TEXT(Incoming_Export_File)},
                   {"Outgoing", 16, KELPO_TEXT(Outgoing_Export_File)}},
                  {}});
  list.push_back({" Programs ",
                  PanelKind::kForm,
                  "helpcfg.prg",
                  {{"Editor", 4, KELPO_TEXT(editor)},
                   {"Spell Checker", 6, KELPO_TEXT(spell_checker)},
                   {"External Tagline Mgr", 8, KELPO_TEXT(tagline_mgr)},
                   {"External Comm. Prog.", 10, KELPO_TEXT(comm_prog)}},
                  {}});
  list.push_back({" Folders",
                  PanelKind::kForm,
                  "helpcfg.fdr",
                  {{"Folder directory", 4, KELPO_TEXT(folder_dir)},
                   {"Folder 4 BBS", 6, KELPO_TEXT(folder_bbs)},
                   {"Folder 4 Inet", 8, KELPO_TEXT(folder_internet)},
                   {"Folder Auto save", 10, flag_value(&R::folder_auto_save)},
                   {"Max.len of message to save to INBOX(in bytes)", 12,
                    number_value(&R::MAX_INBOX_MSG_LENGTH, 11)}},
                  {}});
  list.push_back({" Archivers ",
                  PanelKind::kForm,
                  "helpcfg.arc",
                  {{"Default Archiver", 3, number_value(&R::default_archiver, 1), check_archiver},
                   {"PKZIP", 5, KELPO_TEXT(ZIP)},
                   {"PKUNZIP", 7, KELPO_TEXT(UNZIP)},
                   {"ARC", 9, KELPO_TEXT(ARC)},
                   {"LZH", 11, KELPO_TEXT(LZH)},
                   {"PAK", 13, KELPO_TEXT(PAK)},
                   {"ARJ", 15, KELPO_TEXT(ARJ)},
                   {"UC2", 17, KELPO_TEXT(UC2)},
                   {"PAR", 19, KELPO_TEXT(RAR)}},
                  {}});
  list.push_back({" Msg Format",
                  PanelKind::kForm,
                  "helpcfg.fmt",
                  {{"Quote macro for Internet", 3, KELPO_TEXT(Quote_Internet)},
                   {"Quote macro for BBS(QWK/BW)", 5, KELPO_TEXT(Quote_Fido)},
                   {"Quote Wrap", 7, flag_value(&R::quote_wrap)},
                   {"Quote Right Margin", 9, number_value(&R::quote_margin, 3)},
                   {"Fwd'd message START line", 11, KELPO_TEXT(Fwd_start)},
                   {"Fwd'd message DATE line", 13, KELPO_TEXT(Fwd_date)},
                   {"Fwd'd message FROM line", 15, KELPO_TEXT(Fwd_from)},
                   {"Fwd'd message TO line", 17, KELPO_TEXT(Fwd_to)},
                   {"Fwd'd message SUBJ line", 19, KELPO_TEXT(Fwd_subj)}},
                  {}});
  list.push_back({" Mem Swap",
                  PanelKind::kSwitches,
                  "helpcfg.swp",
                  {},
                  {{" Swap to EMS/XMS/DISK when edit    ", &R::Swap_on_Edit},
                   {" Swap to EMS/XMS/DISK when shell   ", &R::swap_on_shell},
                   {" Swap to EMS/XMS/DISK when archive ", &R::Swap_on_Archive},
                   {" Swap to EMS/XMS/DISK when spell   ", &R::Swap_on_Spell}}});
  list.push_back({" Misc. Flags 1",
                  PanelKind::kSwitches,
                  "helpcfg.fl1",
                  {},
                  {{" Redirect DOS Output", &R::is_redirect},
                   {" QWK Expert Mode ", &R::qwk_expert_mode},
                   {" Pack RFC Replies", &R::Compress_Internet_Replies},
                   {" Append From Line", &R::append_from_line},
                   {" Decode Messages ", &R::Decode_Messages}}});
  list.push_back({" Misc. Flags 2",
                  PanelKind::kSwitches,
                  "helpcfg.fl2",
                  {},
                  {{" Show Bulletin ", &R::show_bulletin},
                   {" Show Kludges ", &R::show_kludges},
                   {" Use  Bookmark ", &R::use_bookmark},
                   {" Use RE: for Reply", &R::is_re_4_reply},
                   {" Sort Address Book", &R::Sort_Address},
                   {" Disable Tagline ", &R::Disable_Tagline},
                   {" Tagline Highbit ", &R::Tagline_HighBit},
                   {" Tagline Random ", &R::Tagline_Random},
                   {" Delete Empty Packet ", &R::Delete_Empty_Packet},
                   {" Display Empty Area ", &R::List_Empty_Area},
                   {" Del as ESC ", &R::Use_Del_As_Esc},
                   {" Allow Typematic ", &R::Set_Keyboard_fast},
                   {" Convert Fido 2 Inet", &R::is_fido_2_internet}},
                  6});
  list.push_back({" UUCP (FIDO)",
                  PanelKind::kForm,
                  "helpcfg.gat",
                  {{"Addressee", 4, KELPO_TEXT(To)}, {"FIDO Address", 6, KELPO_TEXT(Address)}},
                  {}});
  // No fields or switches here: the dialog takes the rows of this panel from config_colours().
  list.push_back({" Colors", PanelKind::kColours, "helpcfg.col", {}, {}});
  // Enter on this item ends the dialog and no panel opens, so it carries the help topic of the
  // category list itself.
  list.push_back({" Quit ", PanelKind::kQuit, kCategoryListHelp, {}, {}});
  return list;
}

#undef KELPO_TEXT

}  // namespace

const std::vector<ConfigCategory>& config_categories() {
  static const std::vector<ConfigCategory> list = build_categories();
  return list;
}

// The dialog uses the bar's position as the index into this list, and compares `setting` to find
// the colours that need more than the preview redrawn.
const std::vector<ConfigColour>& config_colours() {
  static const std::vector<ConfigColour> list = {
      {" Main Screen ", &R::main_color},
      {" Status bar ", &R::status_color},
      {" Header Frame ", &R::hdr_frame},
      {" Header Text ", &R::hdr_text},
      {" Quoted Message ", &R::msg_quote},
      {" Quoted Initial", &R::msg_initial},
      {" Initial Separator ", &R::msg_initial_spc},
      {" Tagline ", &R::msg_tagline},
      {" Origin Line", &R::msg_origin},
      {" Tearline", &R::msg_tearline},
      {" Text ", &R::msg_text},
      {" Kludge Lines", &R::msg_kludge},
  };
  return list;
}

// The kind is left at its default, kText, and the width at 0: the size comes from the TextRef that
// the function returns.
ConfigValue text_value(std::function<TextRef(ConfigRecord&)> text) {
  ConfigValue v;
  v.text = std::move(text);
  return v;
}

ConfigValue flag_value(Bool16 ConfigRecord::*flag) {
  ConfigValue v;
  v.kind = ConfigValue::Kind::kFlag;
  v.flag = flag;
  // Room for the single letter, "Y" or "N".
  v.width = 1;
  return v;
}

// The type of the member picks between the two overloads, and with it the limits applied when the
// number is stored.
ConfigValue number_value(int16_t ConfigRecord::*number, int width) {
  ConfigValue v;
  v.kind = ConfigValue::Kind::kInt16;
  v.int16 = number;
  v.width = width;
  return v;
}

ConfigValue number_value(int32_t ConfigRecord::*number, int width) {
  ConfigValue v;
  v.kind = ConfigValue::Kind::kInt32;
  v.int32 = number;
  v.width = width;
  return v;
}

int value_capacity(const ConfigValue& value, ConfigRecord& record) {
  // A text's capacity leaves out the NUL, so an array of 40 gives 39. The other kinds use the
  // width from the table.
  return value.kind == ConfigValue::Kind::kText ? value.text(record).capacity() : value.width;
}

std::string value_text(const ConfigValue& value, ConfigRecord& record) {
  std::string text;
  switch (value.kind) {
    case ConfigValue::Kind::kText:
      return value.text(record).text;
    case ConfigValue::Kind::kFlag:
      return record.*value.flag ? "Y" : "N";
    case ConfigValue::Kind::kInt16:
      text = std::to_string(record.*value.int16);
      break;
    case ConfigValue::Kind::kInt32:
      text = std::to_string(record.*value.int32);
      break;
  }
  // A number wider than its field loses its last digits: 1000 with a width of 3 gives "100". The
  // text is then no true copy of the setting, so a caller should store it only if the user changed
  // it.
  return text.substr(0, static_cast<std::size_t>(value.width));
}

void take_value_text(const ConfigValue& value, const char* text, ConfigRecord& record) {
  switch (value.kind) {
    case ConfigValue::Kind::kText: {
      const TextRef t = value.text(record);
      // The size passed counts the NUL, unlike value_capacity, which is one less.
      u4ncpy(t.text, text, static_cast<std::size_t>(t.size));
      break;
    }
    case ConfigValue::Kind::kFlag:
      // Only a capital Y means yes.
      record.*value.flag = text[0] == 'Y' ? 1 : 0;
      break;
    case ConfigValue::Kind::kInt16:
      // The number is read as 32 bits and then brought into the setting's range, so a large one
      // stops at 32767 and does not turn negative.
      record.*value.int16 = clamped<int16_t>(text_to_number(text));
      break;
    case ConfigValue::Kind::kInt32:
      record.*value.int32 = text_to_number(text);
      break;
  }
}

}  // namespace kelpo
