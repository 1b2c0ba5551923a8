/*
 * Prepares and empties the directories the program works in, and removes unwanted entries after a
 * packet has been unpacked. The wiping and cleaning functions act on the current directory, so
 * each change of directory has to succeed before anything is deleted. prepare_work_dirs starts
 * from the program directory, deals with the work directory and then the reply directory, and ends
 * in the work directory.
 */
#include "settings/work_dirs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/os_files.h"
#include "settings/fatal.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

constexpr const char kSafetyMessage[] =
    "Something might be wrong with your system;config.sys/command.com found in the "
    "directory;about to be erased, for the safety of your system;Kelpo is going to abort at "
    "this point;Press any key please";

constexpr const char* kGuardedNames[] = {"config.sys", "command.com"};

bool dir_exists(const std::string& path) {
  return file_exists(path.c_str(), kAttrDirectory);
}

// The names of a message list, with bytes that are no text shown as "?" and a long list cut.
std::string shown_names(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& n : names) {
    // The length is tested before a name is added, so no name is split and the list can pass 60
    // bytes by one name.
    if (list.size() > 60) {
      list += ", ...";
      break;
    }
    if (!list.empty()) list += ", ";
    // A ";" is replaced too, because message texts use it as their line break.
    for (unsigned char c : n)
      list += c < 0x20 || c == 0x7F || c == ';' ? '?' : static_cast<char>(c);
  }
  return list;
}

bool any_guarded_file() {
  for (const char* guarded : kGuardedNames)
    if (file_exists(guarded, 0)) return true;
  return false;
}

}  // namespace

int clean_unpacked_files() {
  std::vector<std::string> removed;
  os_remove_non_plain(".", removed);
  for (const char* guarded : kGuardedNames) {
    // One per spelling: COMMAND.COM and command.com are both there when a packet holds both.
    char found[kNameBufferSize];
    // Searching again after each delete finds the next spelling. A failed delete has to leave the
    // loop, or the same name would be found again without end.
    while (find_first(guarded, 0, found) && found[0]) {
      if (file_delete(found) != 0) break;
      removed.emplace_back(found);
    }
  }
  if (!removed.empty()) {
    const std::string text =
        " Not kept from this mail packet (no plain files, or system file names): ;" +
        shown_names(removed) + "; ;Press any key please ";
    show_message(text.c_str());
  }
  return static_cast<int>(removed.size());
}

int safe_wipe(const char* mask) {
  if (any_guarded_file()) {
    if (screen_up()) {
      ask_choice(kSafetyMessage, nullptr, kAlertAttr);
    } else {
      // Without a screen the ";" line breaks must become real newlines.
      std::string text = kSafetyMessage;
      for (char& c : text)
        if (c == ';') c = '\n';
      std::puts(text.c_str());
    }
    abort_program(false);
  }
  return delete_files(mask);
}

bool prepare_work_dirs(bool (*finish_interrupted_packing)()) {
  const ProgramFiles& f = program_files();
  if (!change_dir(f.program_dir)) return false;
  bool ok = true;
  if (!dir_exists(f.work_dir)) {
    ok = make_dir(f.work_dir);
  } else if ((ok = change_dir(f.work_dir))) {
    // Reached only after change_dir succeeded; otherwise the wipe would hit the program directory.
    safe_wipe("*.*");
  }
  if (ok) {
    // Without the reply directory no reply could be written: that is a failure too.
    if (!dir_exists(f.reply_work_dir)) {
      ok = make_dir(f.reply_work_dir);
    } else if (change_dir(f.reply_work_dir)) {
      // Stays true when there is no callback or no "info" file, so the directory is then emptied.
      bool finished = true;
      if (finish_interrupted_packing && file_exists("info", 0))
        finished = finish_interrupted_packing();
      if (finished) safe_wipe("*.*");
    }
  }
  change_dir(f.program_dir);
  if (ok) os_refuse_links_below(absolute_path(f.work_dir));
  // change_dir stands first so that the work directory is entered even when ok is already false.
  return change_dir(f.work_dir) && ok;
}

}  // namespace kelpo
