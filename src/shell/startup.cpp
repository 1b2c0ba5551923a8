#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "external/archivers.h"
#include "packetdir/reply_packing.h"
#include "platform/environment.h"
#include "platform/limits.h"
#include "platform/run_lock.h"
#include "settings/config_record.h"
#include "settings/fatal.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "settings/work_dirs.h"
#include "shell/command_line.h"
#include "shell/install_hooks.h"
#include "shell/main_menu.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/screen.h"
#include "writer/taglines.h"

namespace kelpo {

namespace {

constexpr const char kRunLockName[] = ".kelpo.lock";
RunListHooks run_lists[kRunListCount];

// Texts printed before the screen is up go to stdout, as they went to DOS output.
[[noreturn]] void end_before_screen(const char* text, int status) {
  std::fputs(text, stdout);
  std::fflush(stdout);
  std::exit(status);
}

void check_environment() {
  if (system_file_count() < kMinFileEntries) {
    char text[100];
    std::snprintf(text, sizeof text,
                  "\nFiles=XXX in config.sys should be set to a value greater than %d",
                  kMinFileEntries);
    // Status 1: the program cannot run, and a caller must not take that for success.
    end_before_screen(text, 1);
  }
  // The look-up of "temp" also answers TMP, TMPDIR and /tmp.
  const std::string temp = env_lookup("temp");
  if (is_blank(temp.c_str())) {
    end_before_screen(
        "\nPlease use following command to set a directory for Kelpo to"
        "\nswap when running external programs, example:\n"
        "\nSET TEMP=C:\\DOS\n",
        1);
  }
  raise_handle_limit(kMinFileEntries);
}

// A message the user must see before the program ends: it waits for a key.
void show_fatal_message(const char* text) {
  ask_choice(text, nullptr, kAlertAttr);
}

void open_screen() {
  install_out_of_memory_hook();
  install_file_layer_hook();
  install_menu_key_hook();
  // The terminal refuses with its own message on stderr.
  if (!screen_open()) std::exit(1);
  set_screen_up(true);
  set_settings_message_hook(show_fatal_message);
  show_cursor(0);
  if (screen_is_mono()) use_mono_colors();
}

void find_program_home(const std::string& ini_path) {
  const std::string home = program_dir();
  if (home.empty()) {
    show_fatal_message(
        "The program home does not exist;set KELPO_HOME to a directory made by "
        "kelpo-setup, or make ~/.kelpo/ with it");
    abort_program(false);
  }
  derive_program_files(home, ini_path);
}

void check_memory() {
  const int free_kb = free_memory_kb();
  if (free_kb >= kMinFreeMemoryKb) return;
  char text[120];
  std::snprintf(text, sizeof text,
                "Free memory is %dk, below the required min. memory %dk,;Continue anyway", free_kb,
                kMinFreeMemoryKb);
  if (!ask_yes_no(text, kAlertAttr)) abort_program(false);
}

// Seam: reply packing starts the run with the current default archiver's pack command as
// the command its "info" note records; it is handed over here once reply packing exists.
void take_reply_pack_command() {}

void load_settings_file() {
  if (!load_settings(program_files().ini_path.c_str(), config())) abort_program(false);
  ConfigRecord& c = config();
  archivers_take_settings(c);
  take_reply_pack_command();
  c.add_tear_line = 0;
  set_taglines_disabled(c.Disable_Tagline != 0);
  set_use_del_as_esc(c.Use_Del_As_Esc != 0);
}

void enter_work_dirs() {
  std::string start_directory;
  const bool have_start = get_current_dir(start_directory) && !start_directory.empty();
  set_start_dir(start_directory);
  if (!have_start) {
    show_fatal_message("Error in getting current directory");
    abort_program(true);
  }
  const ProgramFiles& f = program_files();
  // A running copy holds the lock on a file in the work directory for its whole run, so no
  // question is needed: a lock held is a second copy, and work directories without one are
  // leftovers of an interrupted run, prepared as usual. The name starts with a dot, so the
  // wipes of the work directory leave it (and its lock) alone.
  const bool ok = file_exists(f.work_dir.c_str(), kAttrDirectory) || make_dir(f.work_dir);
  const RunLock lock = ok ? take_run_lock(f.work_dir + "/" + kRunLockName) : RunLock::kFailed;
  if (lock == RunLock::kHeldElsewhere) {
    change_dir(start_directory);
    show_fatal_message("Can not run two Kelpo in the same time...");
    abort_program(true);
  }
  if (lock != RunLock::kTaken || !prepare_work_dirs(replay_info)) {
    change_dir(start_directory);
    show_fatal_message("Error in creating tempoary directories");
    abort_program(true);
  }
}

}  // namespace

void register_run_list(RunList which, RunListHooks hooks) {
  run_lists[static_cast<int>(which)] = hooks;
}

void load_run_list(RunList which) {
  if (auto load = run_lists[static_cast<int>(which)].load) load();
}

void release_run_list(RunList which) {
  if (auto release = run_lists[static_cast<int>(which)].release) release();
}

KeyCode wait_for_key(int ticks) {
  screen_flush();
  return poll_key(ticks);
}

void start_up(int argc, const char* const* argv) {
  install_shell_hooks();
  register_shell_run_lists();
  check_environment();
  // There is no multitasker to detect: the platform always answers plain DOS.
  const CommandLine line = parse_command_line(argc, argv);
  if (line.show_usage) end_before_screen(usage_text().c_str(), 0);
  auto_open = line.any_option;

  open_screen();
  check_memory();

  find_program_home(line.ini_path);
  ensure_address_book();
  load_settings_file();

  load_run_list(RunList::kKeywords);
  load_run_list(RunList::kGroups);
  load_run_list(RunList::kHostFormats);

  config().packet_type = static_cast<int16_t>(line.packet_type);
  if (config().Set_Keyboard_fast) set_typematic_fast();

  load_run_list(RunList::kMenus);
  enter_work_dirs();

  load_run_list(RunList::kAddressBook);
  load_run_list(RunList::kTaglines);
  use_on_screen_out_of_memory_hook();
  load_run_list(RunList::kHelpFile);
}

}  // namespace kelpo
