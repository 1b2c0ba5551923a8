/*
 * Moves the program's settings between an INI file and a ConfigRecord, using one key table for
 * both directions. transfer_settings names the keys section by section, and a SettingsWalk, which
 * remembers the current section and the direction, either fetches each value into its field or
 * stores the field back. Loading starts from a fresh record, checks the version, runs the walk and
 * then repairs a few fields; saving loads the file again, runs the same walk the other way and
 * writes the result. All messages go through one shared hook that the program can replace.
 */
#include "settings/settings.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"

namespace kelpo {

namespace {

void message_to_stderr(const char* text) {
  std::fputs(text, stderr);
  std::fputs("\n", stderr);
}

// Shared by all messages of this module. It starts at the stderr writer, so a failure can be
// reported before the program has installed its own hook.
SettingsMessageHook message_hook = message_to_stderr;

void show(const char* text) {
  if (message_hook) message_hook(text);
}

// One pass over the key table; the direction picks what each of the four value kinds does.
class SettingsWalk {
 public:
  SettingsWalk(IniFile& ini, SettingsDirection direction) : ini_(ini), direction_(direction) {}

  // The value calls that follow act on this section until the next call. When the header is not
  // found the section is null and each value call returns at once, so a reading walk leaves the
  // fields as they were and a writing walk stores nothing.
  void section(const char* header) { section_ = ini_find_section(ini_, header); }

  void integer(const char* key, int16_t& field) {
    if (!section_) return;
    if (reading())
      ini_get_int(*section_, key, field);
    else
      ini_set_int(line_for(key), field);
  }

  void long_integer(const char* key, int32_t& field) {
    if (!section_) return;
    if (reading())
      ini_get_long(*section_, key, field);
    else
      ini_set_long(line_for(key), field);
  }

  // The fallback is passed on only when reading. Writing reduces the field to true or false, so a
  // field holding 5 is stored the same way as one holding 1.
  void boolean(const char* key, Bool16& field, bool fallback) {
    if (!section_) return;
    if (reading())
      ini_get_bool(*section_, key, field, fallback);
    else
      ini_set_bool(line_for(key), field != 0);
  }

  // N is deduced from the field, so the reader gets the real size of each array and no call in the
  // key table has to state one.
  template <std::size_t N>
  void text(const char* key, char (&field)[N]) {
    if (!section_) return;
    if (reading()) {
      ini_get_string(*section_, key, field, N);
    } else {
      std::string value(field, strnlen(field, N));  // a field filled to its end has no NUL
      ini_set_string(line_for(key), value.c_str());
    }
  }

 private:
  bool reading() const { return direction_ == SettingsDirection::kRead; }

  // Call this only after the section check, because it dereferences section_. A missing key is
  // first added with an empty value and the setter then fills the line returned here, which is how
  // a file that lacks a key gains it on saving.
  IniLine& line_for(const char* key) {
    IniLine* line = ini_find_key(*section_, key);
    return line ? *line : ini_add_key(*section_, key, "");
  }

  IniFile& ini_;
  SettingsDirection direction_;
  // Belongs to ini_, which is held by reference, so the IniFile must outlive the walk and its
  // sections must not be moved while the walk runs.
  IniSection* section_ = nullptr;
};

// The template forces both arrays to the same size, and the loop stops at N - 1 so the NUL has
// room even when the source has none. With N = 4 and four letters in the source, three are mapped
// and to[3] becomes the NUL.
template <std::size_t N>
void upper_copy(const char (&from)[N], char (&to)[N]) {
  std::size_t i = 0;
  // The cast keeps a byte above 0x7F from turning into a negative table index where char is
  // signed.
  for (; i + 1 < N && from[i]; ++i) to[i] = static_cast<char>(upper_map[(unsigned char)from[i]]);
  to[i] = '\0';
}

// One trailing "/" goes, so that joining a name with "/" gives no double separator; the root
// "/" (and a "x:/" written the DOS way) keeps it.
template <std::size_t N>
void drop_trailing_separator(char (&path)[N]) {
  // For "mail/" n is 5 and path[3] is "l", so path[4] becomes the NUL; "mail//" loses just one of
  // its separators.
  std::size_t n = strnlen(path, N - 1);
  if (n > 1 && path[n - 1] == '/' && path[n - 2] != ':') path[n - 1] = '\0';
}

// An empty string counts as blank, since the loop meets no character that could refuse it.
bool blank_text(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

struct FidoAddress {
  long zone = 0, net = 0, node = 0, point = 0;
};

// zone:net/node.point after any leading non-digits; a part that is missing reads as 0.
FidoAddress parse_fido(const char* text) {
  FidoAddress a;
  while (*text && (*text < '0' || *text > '9')) ++text;
  // Reads digits and moves text past them, so the calls below must follow the order of the parts.
  // Once n has reached 100000 further digits are skipped but not added, which keeps n at 999999 or
  // less: "1234567" gives 123456.
  auto number = [&text]() {
    long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n < 100000 ? n * 10 + (*text - '0') : n;
    return n;
  };
  // Without a zone ("net/node") the first number is the net, as the writer reads it.
  const char* colon = std::strchr(text, ':');
  const char* slash = std::strchr(text, '/');
  // A colon marks a zone only if it stands before the first slash. "2:345/6.7" gives zone 2, net
  // 345, node 6 and point 7, while "345/6" gives zone 0, net 345 and node 6.
  if (!colon || (slash && slash < colon)) {
    a.net = number();
  } else {
    a.zone = number();
    if (*text == ':') ++text, a.net = number();
  }
  // A part is read only when its own mark comes next, so text that ends early leaves the remaining
  // parts at 0.
  if (*text == '/') ++text, a.node = number();
  if (*text == '.') ++text, a.point = number();
  return a;
}

}  // namespace

// Null puts the stderr writer back. Keep the returned hook if the earlier one is to be restored
// later.
SettingsMessageHook set_settings_message_hook(SettingsMessageHook hook) {
  SettingsMessageHook previous = message_hook;
  message_hook = hook ? hook : message_to_stderr;
  return previous;
}

const char* fidonet_gateway_domain() {
  return ".fidonet.org";
}

std::string fidonet_internet_address(const char* fido_address, const char* name) {
  std::string user;
  bool in_word = false;
  for (const char* p = name ? name : ""; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      in_word = false;
      continue;
    }
    // The dot is added when a new word starts and something is already written, so leading,
    // trailing and repeated blanks add none.
    if (!in_word && !user.empty()) user += '.';
    in_word = true;
    user += static_cast<char>(lower_map[(unsigned char)*p]);
  }
  FidoAddress a = parse_fido(fido_address ? fido_address : "");
  // Each part has at most six digits, so the longest host is four groups of seven characters and
  // three dots, 31 in all, and fits.
  char host[64];
  if (a.point != 0)
    std::snprintf(host, sizeof host, "p%ld.f%ld.n%ld.z%ld", a.point, a.node, a.net, a.zone);
  else
    std::snprintf(host, sizeof host, "f%ld.n%ld.z%ld", a.node, a.net, a.zone);
  std::string address = user + "@" + host + fidonet_gateway_domain();
  if (address.size() > 99) address.resize(99);
  return address;
}

// One list serves reading and writing, so a key added here is handled in both. Each value call
// belongs to the last section named above it; moving a line past a section call changes where its
// key is looked for and stored.
void transfer_settings(IniFile& ini, ConfigRecord& r, SettingsDirection direction) {
  SettingsWalk w(ini, direction);

  w.section("[MESSAGE_COLOR]");
  w.integer("msg_quote", r.msg_quote);
  w.integer("msg_initial", r.msg_initial);
  w.integer("msg_initial_spc", r.msg_initial_spc);
  w.integer("msg_tagline", r.msg_tagline);
  w.integer("msg_origin", r.msg_origin);
  w.integer("msg_tearline", r.msg_tearline);
  w.integer("msg_text", r.msg_text);
  w.integer("msg_kludge", r.msg_kludge);
  w.integer("hdr_frame", r.hdr_frame);
  w.integer("hdr_text", r.hdr_text);
  w.integer("main_color", r.main_color);
  w.integer("status_color", r.status_color);

  w.section("[PATHS]");
  w.text("up_load", r.up_load);
  w.text("down_load", r.down_load);
  w.text("folder_dir", r.folder_dir);
  w.text("folder_bbs", r.folder_bbs);
  w.text("folder_internet", r.folder_internet);
  w.boolean("folder_auto_save", r.folder_auto_save, false);
  w.text("editor", r.editor);
  w.text("comm_prog", r.comm_prog);
  w.text("tagline_mgr", r.tagline_mgr);
  w.text("EXT_qwk", r.EXT_qwk);
  w.text("EXT_BW", r.EXT_BW);
  w.text("EXT_INTERNET", r.EXT_INTERNET);
  w.text("spell_checker", r.spell_checker);

  w.section("[archiver]");
  w.integer("default", r.default_archiver);
  w.text("ZIP", r.ZIP);
  w.text("UNZIP", r.UNZIP);
  w.text("ARC", r.ARC);
  w.text("LZH", r.LZH);
  w.text("PAK", r.PAK);
  w.text("ARJ", r.ARJ);
  w.text("UC2", r.UC2);
  w.text("RAR", r.RAR);

  w.section("[MISC]");
  // The list order is kept outside the record, so it travels through a local. Fetching it first
  // means that a file without the key hands the current order back unchanged, and that a writing
  // walk has the right value to store.
  int16_t order = message_list_order();
  w.integer("message_list_order", order);
  set_message_list_order(order);
  w.text("Quote_Internet", r.Quote_Internet);
  w.text("Quote_Fido", r.Quote_Fido);
  w.integer("quote_margin", r.quote_margin);
  w.boolean("quote_wrap", r.quote_wrap, true);
  w.long_integer("MAX INBOX MSG LENGTH", r.MAX_INBOX_MSG_LENGTH);
  w.text("Fwd_start", r.Fwd_start);
  w.text("Fwd_end", r.Fwd_end);
  w.text("Fwd_date", r.Fwd_date);
  w.text("Fwd_from", r.Fwd_from);
  w.text("Fwd_to", r.Fwd_to);
  w.text("Fwd_subj", r.Fwd_subj);

  w.section(kUserSection);
  w.text("name", r.name);

  w.section("[INFO]");
  w.text("Place", r.Place);
  w.text("Fido", r.Fido);
  w.text("Internet", r.Internet);
  w.text("WWW", r.WWW);
  w.text("Address_Book", r.Address_Book);
  w.text("Signature", r.Signature);
  // Index 5 is the digit: i from 0 to 8 gives "Alias1" to "Alias9" for Alias[0] to Alias[8]. A
  // tenth alias would need another way to build the key.
  char alias_key[] = "Alias1";
  for (int i = 0; i < 9; ++i) {
    alias_key[5] = static_cast<char>('1' + i);
    w.text(alias_key, r.Alias[i]);
  }

  w.section("[INTERNET_GATEWAY]");
  w.text("To", r.To);
  w.text("Address", r.Address);

  // The copies follow their fields even when the section is missing, so they never go stale.
  w.section("[FILES]");
  w.text("Incoming_Export_File", r.Incoming_Export_File);
  upper_copy(r.Incoming_Export_File, r.incoming_export_upper);
  w.text("Outgoing_Export_File", r.Outgoing_Export_File);
  upper_copy(r.Outgoing_Export_File, r.outgoing_export_upper);
  w.text("Saved_RFC_To", r.Saved_RFC_To);

  // The same section as before, entered again. When writing, missing keys of this group are
  // therefore added after those of the earlier one.
  w.section("[MISC]");
  w.boolean("Swap_on_Edit", r.Swap_on_Edit, false);
  w.boolean("use_bookmark", r.use_bookmark, false);
  w.boolean("Swap_on_Spell", r.Swap_on_Spell, false);
  w.boolean("swap_on_shell", r.swap_on_shell, false);
  w.boolean("Swap_on_Archive", r.Swap_on_Archive, false);
  w.boolean("Delete_Empty_Packet", r.Delete_Empty_Packet, false);
  w.boolean("Sort_Address", r.Sort_Address, false);
  w.boolean("Disable_Tagline", r.Disable_Tagline, true);
  w.boolean("Tagline_HighBit", r.Tagline_HighBit, true);
  w.boolean("Tagline_Random", r.Tagline_Random, true);
  w.boolean("is_fido_2_internet", r.is_fido_2_internet, true);
  w.boolean("Decode_Messages", r.Decode_Messages, true);
  w.boolean("List_Empty_Area", r.List_Empty_Area, true);
  w.boolean("Use_Del_As_Esc", r.Use_Del_As_Esc, true);
  w.boolean("is_re_4_reply", r.is_re_4_reply, true);
  w.boolean("Set_Keyboard_fast", r.Set_Keyboard_fast, false);
  w.boolean("show_kludges", r.show_kludges, false);
  w.boolean("show_bulletin", r.show_bulletin, false);
  w.boolean("is_redirect", r.is_redirect, true);
  w.boolean("qwk_expert_mode", r.qwk_expert_mode, true);
  w.integer("page_len", r.page_len);
  // Applied even without [MISC]: the printer divides its output into pages of this length.
  if (r.page_len < 1) r.page_len = 56;

  w.section("[internet]");
  w.boolean("append_from_line", r.append_from_line, true);
  w.boolean("Compress_Internet_Replies", r.Compress_Internet_Replies, false);

  w.section("[LOGO]");
  w.text("curtain", r.curtain);
}

// The record is replaced before the version is compared, so after a mismatch its former contents
// are already gone. The caller should not go on using it when the answer is false.
bool load_settings(const std::string& ini_path, ConfigRecord& record) {
  try {
    IniFile ini = ini_load(ini_path);
    // Absent keys leave their fields alone during the walk, so those fields keep what this fresh
    // record gives them.
    record = zeroed_config_record();
    // The version is read here because transfer_settings does not handle ver_num. For the same
    // reason a save leaves the version line in the file as it was.
    if (const IniSection* system = ini_find_section(ini, "[SYSTEM]"))
      ini_get_string(*system, "ver_num", record.ver_num, sizeof record.ver_num);
    if (std::strcmp(record.ver_num, ini_version()) != 0) {
      char text[70];
      std::snprintf(text, sizeof text, "Kelpo.INI (%s) version not match current Kelpo.EXE (%s) !",
                    record.ver_num, ini_version());
      show(text);
      return false;
    }
    transfer_settings(ini, record, SettingsDirection::kRead);
    ini_free(ini);
  } catch (const std::bad_alloc&) {
    show("Error in openning Kelpo.INI or Kelpo not exists");
    return false;
  }

  // The separators go from the record only; the file keeps them until the record is saved.
  drop_trailing_separator(record.up_load);
  drop_trailing_separator(record.down_load);
  drop_trailing_separator(record.folder_dir);

  // Only 0-4 name an archiver; a negative value is as wrong as one above 4.
  if (record.default_archiver < 0 || record.default_archiver > 4) record.default_archiver = 0;

  // An address the user has set wins. One is built only when Internet is blank and Fido is not,
  // and since it goes into the record, a later save writes it to the file as well.
  if (blank_text(record.Internet) && !blank_text(record.Fido)) {
    std::string address = fidonet_internet_address(record.Fido, record.name);
    u4ncpy(record.Internet, address.c_str(), sizeof record.Internet);
  }
  return true;
}

bool save_settings(ConfigRecord& record) {
  return save_settings(program_files().ini_path, record);
}

// The file is loaded afresh and only the keys of the walk are changed in it, which is how its
// other lines survive the save.
bool save_settings(const std::string& ini_path, ConfigRecord& record) {
  IniFile ini = ini_load(ini_path);
  // The walk creates no sections, so with none loaded there would be no place for any key; this is
  // reported as a missing file.
  if (ini.sections.empty()) {
    show("File could not be found...");
    return false;
  }
  // Saving also touches the record, because the walk refreshes the two upper-case copies; that is
  // why the record is not const.
  transfer_settings(ini, record, SettingsDirection::kWrite);
  bool saved = ini_save(ini);
  ini_free(ini);
  if (!saved) {
    std::string text = "Settings could not be written to " + ini_path;
    show(text.c_str());
  }
  return saved;
}

}  // namespace kelpo
