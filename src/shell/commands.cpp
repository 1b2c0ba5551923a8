/*
 * Carries out the commands behind the menus: choosing the packet type, running outside programs,
 * editing the user's files, and opening documents and folders. Most are thin steps that take the
 * shared config() record or the program_files() paths and hand them to a viewer, picker or runner.
 * Editing goes through edit_with_editor, and lists the program holds in memory are loaded again
 * after their file was edited. Choices made here change the record in memory; none of these
 * functions writes the settings file.
 */
#include "shell/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "external/runner.h"
#include "folders/folder_views.h"
#include "packetdir/outbox.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "settings/config_record.h"
#include "settings/formats.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "shell/frame.h"
#include "shell/host_visit.h"
#include "shell/startup.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/file_picker.h"
#include "tui/prompts.h"
#include "tui/qbfbrse.h"
#include "tui/row_list_window.h"
#include "tui/saved_screen.h"
#include "tui/text_viewer.h"
#include "writer/address_book.h"
#include "writer/compose.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

// The kind's extension names a DOS program.
bool dos_program_extension(const char* name) {
  // Only the last part of the path is searched for a dot, so the directory name in "tools.exe/run"
  // does not count as an extension.
  const char* base = std::strrchr(name, '/');
  const char* dot = std::strrchr(base ? base : name, '.');
  if (!dot) return false;
  char ext[kNameBufferSize];
  text_lower(dot + 1, ext);
  // The text after the dot only has to contain one of these, and it was lowered first, so
  // "DIAL.EXE" matches.
  return std::strstr(ext, "exe") || std::strstr(ext, "com") || std::strstr(ext, "bat");
}

// A name with a "/" is a path and is checked just where it points. A bare name is tried as it
// stands first and then through search_path; found starts out empty so that a search without a
// result reads as not found.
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
  // A name without a DOS extension must be something find_program can locate, while one with such
  // an extension only has to exist as a file.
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
  // Declared first so that its scope covers the question, the help, the editor and the reload
  // together.
  SavedScreen screen;
  bool edit = true;
  if (ask_yes_no("Do you like to view Help first", kAlertAttr) == 1)
    edit = view_help_topic(help_topic, " Help") != key::kEsc;
  if (edit) {
    edit_with_editor(path.c_str());
    reload();
  }
}

// Works on a copy, so leaving the prompt or entering only blanks keeps the old setting. Only
// pointers arrive here, so no size can be checked: setting must have room for 70 bytes and
// upper_copy for its upper-case form. Both are updated together, because they must name the same
// file.
void choose_export_file(char* setting, char* upper_copy) {
  char name[70];
  u4ncpy(name, setting, sizeof name);
  // A name with wildcards is chosen from the file picker.
  if (ask_file_name(name, sizeof name, 1) != key::kEnter) return;
  trim_both(name, nullptr);
  if (name[0] == '\0') return;
  u4ncpy(setting, name, 70);
  text_upper(setting, upper_copy);
}

// The index is a row of the items list in open_quick_menu, not the order of the cases here: 0 is
// "View/Edit Reply", 7 is "View Acronyms" and 9 is "Manual". A row that is added or moved there
// needs its number changed here.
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
    case 1:
      view_sent_replies();
      break;
    case 4:
      view_address_book();
      break;
    case 5:
      edit_address_book_file();
      break;
    case 6:
      view_taglines();
      break;
    case 2:
      view_local_inbox();
      break;
    case 3:
      view_global_inbox();
      break;
    default:
      break;
  }
}

}  // namespace

// The chosen row number is stored directly as the packet type, so the rows must stay in the order
// of the type numbers. A negative result means nothing was chosen and keeps the current type.
void choose_packet_type() {
  static const std::vector<const char*> kinds = {
      " Bluewave - BBS, Fidonet, RIME     ", " QWK      - BBS, Fidonet, RIME     ",
      " RFC      - Internet, Pine, Eudora ", " SOUP     - Usenet, News           "};
  const int chosen = run_pick_list(5, 18, kinds, config().packet_type);
  if (chosen >= 0) config().packet_type = static_cast<int16_t>(chosen);
}

// Asks for a program only while none is set. The name is stored after it has passed
// acceptable_comm_program, so a refused one leaves comm_prog blank and the question comes up again
// next time.
void dial() {
  ConfigRecord& c = config();
  if (is_blank(c.comm_prog)) {
    // Room for the 45 characters the prompt accepts and the NUL.
    char name[46] = "";
    // "@X" keeps letter case: the name is a Linux path.
    if (ask_line(prompt_row(), "Path name of comm program: ", name, 45, "@X") != key::kEnter)
      return;
    trim_both(name, nullptr);
    if (name[0] == '\0' || !acceptable_comm_program(name)) return;
    u4ncpy(c.comm_prog, name, sizeof c.comm_prog);
  }
  show_cursor(1);
  {
    // The inner block ends the saved screen's life right after the program returns, before the
    // cursor is hidden again.
    SavedScreen screen;
    run_program(c.comm_prog, "", {.swap = c.swap_on_shell != 0, .quiet = true});
  }
  show_cursor(0);
}

// Writes the hint on the program's own screen, and also on the terminal's when the shell named by
// comspec can be found. The screen is resumed only after the shell has ended and the directory has
// been put back.
void dos_shell() {
  SavedScreen screen;
  show_cursor(1);
  fill_screen(0x07, " ");
  put_text(0, 0, "Type Exit to return to Kelpo", 0x07);
  set_cursor(1, 0);
  // The shell gets the terminal's own screen: the hint is written there for it to show
  // above the prompt.
  if (!find_program(env_lookup("comspec")).empty()) {
    screen_suspend();
    std::fputs("Type Exit to return to Kelpo\r\n", stdout);
    // Flushed before the shell starts; text left in the stdio buffer could otherwise appear only
    // after the shell's own output.
    std::fflush(stdout);
  }
  // The shell starts where the user started Kelpo: the work directory is wiped at the end,
  // so a file made there would be lost. The work directory is current again afterwards.
  std::string work;
  // The tests run in this order so that the current directory is noted before it is left. If one
  // fails, moved is false, the shell starts where the program is, and there is nothing to go back
  // to.
  const bool moved = !start_dir().empty() && get_current_dir(work) && change_dir(start_dir());
  run_program("", "", {.swap = config().swap_on_shell != 0, .quiet = true});
  if (moved) change_dir(work);
  screen_resume();
  show_cursor(0);
}

void show_about() {
  constexpr int kTop = 3, kBottom = 19, kWidth = 68;
  SavedScreen screen(kTop, 0, kBottom + 1, screen_last_col());
  draw_box_centred(kTop, kBottom, kWidth, "", 31);
  // "Ver. " takes five of the 19 usable characters, so a version longer than 14 is cut.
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
  // Centres each text on 80 columns: the 28 characters of the last line start at column (80 - 28)
  // / 2 = 26.
  for (const auto& [row, text] : lines)
    put_text(row, (80 - static_cast<int>(std::strlen(text))) / 2, text, 31);
  wait_for_key();
}

// True means that an editor is set and was handed to run_program; it does not tell how the editor
// ended or whether the file was changed.
bool edit_with_editor(const char* path) {
  const ConfigRecord& c = config();
  if (is_blank(c.editor)) {
    show_message("Editor not yet defined, pls update Kelpo.ini first");
    return false;
  }
  // Both buffers must keep the same size, because a single size is passed for the two of them.
  char program[kPathBufferSize], arguments[kPathBufferSize];
  expand_command(c.editor, path, program, arguments, sizeof program, 1);
  SavedScreen screen;
  show_cursor(1);
  run_program(program, arguments, {.swap = c.Swap_on_Edit != 0, .quiet = true});
  show_cursor(0);
  return true;
}

void edit_signature() {
  const char* setting = config().Signature;
  if (is_blank(setting)) {
    show_message("No signature file is set;(Signature in the [INFO] section of the settings)");
    return;
  }
  // The temporary string lives until the whole call is finished, so its pointer stays valid while
  // the editor runs.
  edit_with_editor(user_file_path(setting).c_str());
}

// The address book code receives the editor as a callback and decides itself which path to open.
// The lambda drops the bool result.
void edit_address_book_file() {
  edit_address_book([](const char* path) { edit_with_editor(path); });
}

void edit_tagline_file() {
  edit_taglines([](const char* path) { edit_with_editor(path); });
}

// The reload step is a plain function pointer, so the lambda must not capture anything; the list
// to reload is named inside it.
void edit_groups() {
  edit_program_file(program_files().groups_file, "help.grp",
                    [] { reload_run_list(RunList::kGroups); });
}

// The formats in memory are freed before the file is loaded again, so the edited file replaces
// them and is not added to them.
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
  view_document(program_files().read_me.c_str(), status_attr(config()));
}
void view_manual() {
  view_document(program_files().manual.c_str(), status_attr(config()));
}
void view_faq() {
  view_document(program_files().faq.c_str(), status_attr(config()));
}
void view_help_me() {
  view_document(program_files().help_me.c_str(), status_attr(config()));
}
void view_whats_new() {
  view_document(program_files().whats_new.c_str(), status_attr(config()));
}

// The heading comes from the topic itself, so the title is not shown.
KeyCode view_help_topic(const char* name, const char* title) {
  (void)title;
  // The key that closed the help is passed back, since edit_program_file compares it with Esc to
  // decide whether to go on to the editor.
  return help_browser().view_topic(name, [](const char* text) { show_status(text); });
}

void view_acronyms() {
  view_help_topic("smiles.txt", " Smileys and Acronyms ");
}

void open_quick_menu() {
  // Static, so the list is built once, on the first call; the row order is tied to the numbers in
  // quick_menu_choice.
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
  SavedScreen screen;
  run_pick_list(6, 20, items, 0, quick_menu_choice);
}

// Passes the upper-case copy that transfer_settings also maintains, so the pair matches at once
// and not only after the next load or save.
void choose_incoming_export_file() {
  choose_export_file(config().Incoming_Export_File, config().incoming_export_upper);
}

void choose_outgoing_export_file() {
  choose_export_file(config().Outgoing_Export_File, config().outgoing_export_upper);
}

// The packet check comes first; when it answers false the outbox is not opened.
void view_new_messages() {
  if (!need_packet()) return;
  run_outbox();
}

// Unlike view_new_messages, this does not ask for a packet first, and neither do the two inbox
// views below.
void view_sent_replies() {
  view_sent_folder(folder_status_text());
}

void import_new_messages() {
  if (!need_packet()) return;
  // The null pointer hands over no message; the import option alone sets this call apart.
  compose(nullptr, {.import = true});
}

void view_local_inbox() {
  view_received_folder(ReceivedFolderChoice::kLocal, folder_status_text());
}

void view_global_inbox() {
  view_received_folder(ReceivedFolderChoice::kGlobal, folder_status_text());
}

}  // namespace kelpo
