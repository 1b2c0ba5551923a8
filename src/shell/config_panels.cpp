#include "shell/config_panels.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "external/archivers.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

using R = ConfigRecord;

template <std::size_t N>
void put_number(char (&out)[N], long value) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value);
  u4ncpy(out, digits, N);
}

void put_flag(char (&out)[2], Bool16 value) {
  out[0] = value ? 'Y' : 'N';
  out[1] = '\0';
}

// Only a capital Y means yes.
Bool16 flag_of(const char* text) {
  return text[0] == 'Y' ? 1 : 0;
}

int16_t int16_of(const char* text) {
  const int32_t n = text_to_number(text);
  return static_cast<int16_t>(n < INT16_MIN ? INT16_MIN : n > INT16_MAX ? INT16_MAX : n);
}

// The archiver table has seven entries; the digits 7 to 9 would name none of them (the
// packet list's text-file conversion uses the setting as an index).
const char* check_archiver(const char* value) {
  static const std::string message = [] {
    std::string text = "The default archiver is a number from 0 to 6:;";
    for (int i = 0; i < kArchiverCount; ++i)
      text += std::to_string(i) + " " + archiver_name(i) + (i + 1 < kArchiverCount ? ", " : "");
    return text;
  }();
  const int32_t n = text_to_number(value);
  return n >= 0 && n < kArchiverCount ? nullptr : message.c_str();
}

#define KELPO_TEXT(field) [](ConfigCopy& c) { return text_ref(c.record.field); }
#define KELPO_CONVERTED(field) [](ConfigCopy& c) { return text_ref(c.texts.field); }

std::vector<ConfigField> alias_fields() {
  static char labels[9][8];
  std::vector<ConfigField> fields;
  for (int i = 0; i < 9; ++i) {
    std::snprintf(labels[i], sizeof labels[i], "Alias %d", i + 1);
    fields.push_back(
        {labels[i], 3 + 2 * i, [i](ConfigCopy& c) { return text_ref(c.record.Alias[i]); }});
  }
  return fields;
}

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
  list.push_back(
      {" Folders",
       PanelKind::kForm,
       "helpcfg.fdr",
       {{"Folder directory", 4, KELPO_TEXT(folder_dir)},
        {"Folder 4 BBS", 6, KELPO_TEXT(folder_bbs)},
        {"Folder 4 Inet", 8, KELPO_TEXT(folder_internet)},
        {"Folder Auto save", 10, KELPO_CONVERTED(folder_auto_save)},
        {"Max.len of message to save to INBOX(in bytes)", 12, KELPO_CONVERTED(max_inbox)}},
       {}});
  list.push_back({" Archivers ",
                  PanelKind::kForm,
                  "helpcfg.arc",
                  {{"Default Archiver", 3, KELPO_CONVERTED(default_archiver), check_archiver},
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
                   {"Quote Wrap", 7, KELPO_CONVERTED(quote_wrap)},
                   {"Quote Right Margin", 9, KELPO_CONVERTED(quote_margin)},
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
                   {" Append From Line", &R::append_from_line}}});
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
  list.push_back({" Colors", PanelKind::kColours, "helpcfg.col", {}, {}});
  list.push_back({" Quit ", PanelKind::kQuit, kCategoryListHelp, {}, {}});
  return list;
}

#undef KELPO_TEXT
#undef KELPO_CONVERTED

void make_texts(const ConfigRecord& r, ConfigTexts& t) {
  put_number(t.quote_margin, r.quote_margin);
  put_flag(t.quote_wrap, r.quote_wrap);
  put_flag(t.folder_auto_save, r.folder_auto_save);
  put_number(t.default_archiver, r.default_archiver);
  put_number(t.max_inbox, r.MAX_INBOX_MSG_LENGTH);
}

bool edited(const char* now, const char* start) {
  return std::strcmp(now, start) != 0;
}

}  // namespace

const std::vector<ConfigCategory>& config_categories() {
  static const std::vector<ConfigCategory> list = build_categories();
  return list;
}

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

ConfigCopy make_config_copy(const ConfigRecord& record) {
  ConfigCopy copy{};
  copy.record = record;
  make_texts(record, copy.texts);
  copy.start_texts = copy.texts;
  return copy;
}

ConfigRecord take_config_copy(const ConfigCopy& copy) {
  ConfigRecord r = copy.record;
  const ConfigTexts& t = copy.texts;
  const ConfigTexts& s = copy.start_texts;
  if (edited(t.quote_margin, s.quote_margin)) r.quote_margin = int16_of(t.quote_margin);
  if (edited(t.quote_wrap, s.quote_wrap)) r.quote_wrap = flag_of(t.quote_wrap);
  if (edited(t.folder_auto_save, s.folder_auto_save))
    r.folder_auto_save = flag_of(t.folder_auto_save);
  if (edited(t.default_archiver, s.default_archiver)) {
    const int16_t archiver = int16_of(t.default_archiver);
    // The form refuses what names no archiver; this keeps the record sound whatever came in.
    if (archiver >= 0 && archiver < kArchiverCount) r.default_archiver = archiver;
  }
  if (edited(t.max_inbox, s.max_inbox)) r.MAX_INBOX_MSG_LENGTH = text_to_number(t.max_inbox);
  text_upper(r.Incoming_Export_File, r.incoming_export_upper);
  text_upper(r.Outgoing_Export_File, r.outgoing_export_upper);
  return r;
}

}  // namespace kelpo
