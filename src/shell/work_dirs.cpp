/*
 * Prepares the work directories at start-up and finishes a reply packing that was cut short. The
 * wipe and the replay both act on the current directory, so a successful change_dir has to come
 * before either. prepare_work_dirs starts in the program directory, sees to the work directory,
 * then to the reply directory, and ends in the work directory.
 */
#include "shell/work_dirs.h"

#include <cstdio>
#include <string>

#include "external/runner.h"
#include "platform/environment.h"
#include "shell/fatal.h"
#include "shell/program_files.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/text_utils.h"

namespace kelpo {

namespace {

constexpr const char kSafetyMessage[] =
    "Something might be wrong with your system;config.sys/command.com found in the "
    "directory;about to be erased, for the safety of your system;Kelpo is going to abort at "
    "this point;Press any key please";

bool dir_exists(const std::string& path) {
  return file_exists(path.c_str(), kAttrDirectory);
}

std::string read_info_line(Handle h) {
  char line[2049];
  read_line(h, line);
  return trim_both(line, nullptr);
}

}  // namespace

int safe_wipe(const char* mask) {
  // Both names are looked up whatever the mask is, before anything is deleted.
  if (file_exists("config.sys", 0) || file_exists("command.com", 0)) {
    if (screen_up()) {
      ask_choice(kSafetyMessage, nullptr, kAlertAttr);
    } else {
      std::string text = kSafetyMessage;
      // Semicolons separate the lines of the message; plain output needs real newlines.
      for (char& c : text)
        if (c == ';') c = '\n';
      std::puts(text.c_str());
    }
    abort_program(false);
  }
  return delete_files(mask);
}

void replay_info() {
  Handle h = file_open("info", kOpenRead);
  if (h < 0) return;
  const std::string command = read_info_line(h);
  const std::string packet = read_info_line(h);
  file_close(h);
  // "info" must go first: the archiver is about to pack every file of this directory.
  file_delete("info");
  if (command.empty() || packet.empty()) return;  // a damaged note: nothing sensible to run
  // A leftover packet is removed so that the archiver starts a new one.
  file_delete(packet.c_str());
  const std::string arguments = packet + " " + "*.*";
  run_program(command.c_str(), arguments.c_str(), true, false, "", false);
}

bool prepare_work_dirs() {
  const ProgramFiles& f = program_files();
  if (!change_dir(f.program_dir)) return false;
  bool ok = true;
  if (!dir_exists(f.work_dir)) {
    ok = make_dir(f.work_dir);
  } else if ((ok = change_dir(f.work_dir))) {
    // Reached only once change_dir succeeded; otherwise the wipe would hit the program directory.
    safe_wipe("*.*");
  }
  if (ok) {
    // Without the reply directory no reply could be written: that is a failure too.
    if (!dir_exists(f.reply_work_dir)) {
      ok = make_dir(f.reply_work_dir);
    } else if (change_dir(f.reply_work_dir)) {
      // The wipe would take the note and the files still to be packed, so the replay runs first.
      if (file_exists("info", 0)) replay_info();
      safe_wipe("*.*");
    }
  }
  change_dir(f.program_dir);
  // change_dir stands before ok so that the move is tried even after a failure.
  return change_dir(f.work_dir) && ok;
}

}  // namespace kelpo
