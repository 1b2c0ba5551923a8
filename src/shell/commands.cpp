#include "shell/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "external/runner.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "shell/config_record.h"
#include "shell/formats.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/identity.h"
#include "shell/program_files.h"
#include "shell/startup.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/qbfbrse.h"
#include "tui/row_list_window.h"
#include "tui/text_utils.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

// A framed list of short texts.
class PickList : public RowListWindow {
 public:
  PickList(int row, int column, const std::vector<const char*>& items, int current)
      : items_(items) {
    int widest = 1;
    for (const char* item : items_) widest = std::max<int>(widest, std::strlen(item));
    const int n = std::max<int>(1, items_.size());
    init(row + 1, column + 1, row + n, column + widest, ui_colors.list_text, ui_colors.list_bar,
         ui_colors.list_third);
    set_margins(1, 1, 1, 1);
    set_list_size(static_cast<int>(items_.size()), current);
    // The bar starts on the entry that is lit first.
    set_bar_row(top() + std::max(0, this->current()));
  }

  void draw_window() override {
    draw_box(outer_top(), outer_left(), outer_bottom(), outer_right(), "", normal_attr());
  }
  void draw_row(int row, Attribute attr, int is_current) override {
    (void)is_current;
    draw_row_text(row, has_current() ? items_[current()] : "", attr);
  }

 private:
  const std::vector<const char*>& items_;
};

void save_whole_screen() {
  save_region(0, 0, screen_last_row(), screen_last_col());
}

// The kind's extension names a DOS program.
bool dos_program_extension(const char* name) {
  const char* base = std::strrchr(name, '/');
  const char* dot = std::strrchr(base ? base : name, '.');
  if (!dot) return false;
  char ext[kNameBufferSize];
  text_lower(dot + 1, ext);
  return std::strstr(ext, "exe") || std::strstr(ext, "com") || std::strstr(ext, "bat");
}

bool program_file_exists(const char* name) {
  if (file_exists(name, 0)) return true;
  if (std::strchr(name, '/')) return false;
  char found[kPathBufferSize] = "";
  search_path(name, found);
  return found[0] != '\0';
}

// The communication program must be one: on this system an executable file is one the user
// may run, whatever its name; names of DOS programs are accepted as well.
bool acceptable_comm_program(const char* name) {
  if (!dos_program_extension(name)) {
    if (!find_program(name).empty()) return true;
    show_message("Not a executable file");
    return false;
  }
  if (program_file_exists(name)) return true;
  char text[120];
  std::snprintf(text, sizeof text, "%s not found", name);
  show_message(text);
  return false;
}

void reload_run_list(RunList which) {
  release_run_list(which);
  load_run_list(which);
}

// Asks whether to read the help first; edits the file unless the help was left with Esc,
// then lets the list be read again.
void edit_program_file(const std::string& path, const char* help_topic, void (*reload)()) {
  save_whole_screen();
  bool edit = true;
  if (ask_yes_no("Do you like to view Help first", kAlertAttr) == 1)
    edit = view_help_topic(help_topic, " Help") != key::kEsc;
  if (edit) {
    edit_with_editor(path.c_str());
    reload();
  }
  restore_region();
}

void choose_export_file(char* setting, char* upper_copy) {
  char name[70];
  u4ncpy(name, setting, sizeof name);
  // "@X" keeps letter case: the name is a Linux path.
  if (ask_line(prompt_row(), " File Name : ", name, 54, "@X") != key::kEnter) return;
  trim_both(name, nullptr);
  if (name[0] == '\0') return;
  if (has_wildcards(name)) {
    not_available_yet();  // the file picker
    return;
  }
  u4ncpy(setting, name, 70);
  text_upper(setting, upper_copy);
}

void quick_menu_choice(int index) {
  switch (index) {
    case 0:
      view_new_messages();
      break;
    case 8:
      dos_shell();
      break;
    case 7:
      view_acronyms();
      break;
    case 9:
      view_manual();
      break;
    default:  // the outbox, the folders, the address book and the taglines
      not_available_yet();
      break;
  }
}

}  // namespace

void not_available_yet() {
  show_message("This function is not available yet");
}

void show_message(const char* text) {
  ask_choice(text, nullptr, kAlertAttr);
}

int run_pick_list(int row, int column, const std::vector<const char*>& items, int current,
                  void (*on_enter)(int index)) {
  PickList list(row, column, items, current);
  const bool saved = save_region(list.outer_top(), list.outer_left(), list.outer_bottom() + 1,
                                 list.outer_right() + 2) != 0;
  int chosen = -1;
  for (;;) {
    if (list.run() != key::kEnter || !list.has_current()) break;
    if (!on_enter) {
      chosen = list.current();
      break;
    }
    on_enter(list.current());
  }
  if (saved) restore_region();
  return chosen;
}

void choose_packet_type() {
  static const std::vector<const char*> kinds = {
      " Bluewave - BBS, Fidonet, RIME     ", " QWK      - BBS, Fidonet, RIME     ",
      " RFC      - Internet, Pine, Eudora ", " SOUP     - Usenet, News           "};
  const int chosen = run_pick_list(5, 18, kinds, config().packet_type);
  if (chosen >= 0) config().packet_type = static_cast<int16_t>(chosen);
}

void dial() {
  ConfigRecord& c = config();
  if (is_blank(c.comm_prog)) {
    char name[46] = "";
    // "@X" keeps letter case: the name is a Linux path.
    if (ask_line(prompt_row(), "Path name of comm program: ", name, 45, "@X") != key::kEnter)
      return;
    trim_both(name, nullptr);
    if (name[0] == '\0' || !acceptable_comm_program(name)) return;
    u4ncpy(c.comm_prog, name, sizeof c.comm_prog);
  }
  show_cursor(1);
  save_whole_screen();
  run_program(c.comm_prog, "", c.swap_on_shell != 0, false, "", true);
  restore_region();
  show_cursor(0);
}

void dos_shell() {
  save_whole_screen();
  show_cursor(1);
  fill_screen(0x07, " ");
  put_text(0, 0, "Type Exit to return to Kelpo", 0x07);
  set_cursor(1, 0);
  // The shell gets the terminal's own screen: the hint is written there for it to show
  // above the prompt.
  if (!find_program(env_lookup("comspec")).empty()) {
    screen_suspend();
    std::fputs("Type Exit to return to Kelpo\r\n", stdout);
    std::fflush(stdout);
  }
  run_program("", "", config().swap_on_shell != 0, false, "", true);
  screen_resume();
  show_cursor(0);
  restore_region();
}

void show_about() {
  constexpr int kTop = 3, kBottom = 19, kWidth = 68;
  save_region(kTop, 0, kBottom + 1, screen_last_col());
  draw_box_centred(kTop, kBottom, kWidth, "", 31);
  char version[20];
  std::snprintf(version, sizeof version, "Ver. %s", program_version());
  const std::pair<int, const char*> lines[] = {
      {5, "Kelpo-Mail, the Offline Mail Reader"},
      {7, version},
      {9, "Internet(RFC822)/SOUP/Bluewave/QWK Compatible"},
      {11, "Read mail and news offline; replies wait for your next call."},
      {13, "Settings, folders and replies live in the program home."},
      {16, "Press any key to continue..."},
  };
  for (const auto& [row, text] : lines)
    put_text(row, (80 - static_cast<int>(std::strlen(text))) / 2, text, 31);
  wait_for_key();
  restore_region();
}

bool edit_with_editor(const char* path) {
  const ConfigRecord& c = config();
  if (is_blank(c.editor)) {
    show_message("Editor not yet defined, pls update Kelpo.ini first");
    return false;
  }
  char program[kPathBufferSize], arguments[kPathBufferSize];
  expand_command(c.editor, path, program, arguments, sizeof program, 1);
  save_whole_screen();
  show_cursor(1);
  run_program(program, arguments, c.Swap_on_Edit != 0, false, "", true);
  show_cursor(0);
  restore_region();
  return true;
}

void edit_signature() {
  const char* setting = config().Signature;
  if (is_blank(setting)) {
    show_message("No signature file is set;(Signature in the [INFO] section of the settings)");
    return;
  }
  // The current directory is the work directory, which is emptied at the end: a name
  // without a directory is the home's file.
  std::string path = setting;
  if (path[0] != '/') path = program_files().program_dir + path;
  edit_with_editor(path.c_str());
}

void edit_groups() {
  edit_program_file(program_files().groups_file, "help.grp",
                    [] { reload_run_list(RunList::kGroups); });
}

void edit_format() {
  edit_program_file(program_files().format_file, "help.fmt", [] {
    free_formats();
    load_formats();
  });
}

void edit_keyword() {
  edit_program_file(program_files().keyword_file, "helpkw.int",
                    [] { reload_run_list(RunList::kKeywords); });
}

void view_read_me() {
  view_document(program_files().read_me.c_str());
}
void view_manual() {
  view_document(program_files().manual.c_str());
}
void view_faq() {
  view_document(program_files().faq.c_str());
}
void view_help_me() {
  view_document(program_files().help_me.c_str());
}
void view_whats_new() {
  view_document(program_files().whats_new.c_str());
}

// The heading comes from the topic itself, so the title is not shown.
KeyCode view_help_topic(const char* name, const char* title) {
  (void)title;
  return help_browser().view_topic(name, [](const char* text) { show_status(text); });
}

void view_acronyms() {
  view_help_topic("smiles.txt", " Smileys and Acronyms ");
}

void open_quick_menu() {
  static const std::vector<const char*> items = {" View/Edit Reply          ",
                                                 " View Outbox ",
                                                 " View/Reply-to Inbox (Local) ",
                                                 " View/Reply-to Inbox (Global) ",
                                                 " View address book ",
                                                 " Edit address book ",
                                                 " View Taglines ",
                                                 " View Acronyms ",
                                                 " Shell to DOS ",
                                                 " Manual  "};
  save_whole_screen();
  run_pick_list(6, 20, items, 0, quick_menu_choice);
  restore_region();
}

void choose_incoming_export_file() {
  choose_export_file(config().Incoming_Export_File, config().incoming_export_upper);
}

void choose_outgoing_export_file() {
  choose_export_file(config().Outgoing_Export_File, config().outgoing_export_upper);
}

void view_new_messages() {
  if (!need_packet()) return;
  not_available_yet();  // the reply list
}

void import_new_messages() {
  if (!need_packet()) return;
  not_available_yet();  // a new message from a file
}

}  // namespace kelpo
