#include "settings/work_dirs.h"

#include <cstdio>
#include <string>

#include "platform/environment.h"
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

bool dir_exists(const std::string& path) {
  return file_exists(path.c_str(), kAttrDirectory);
}

}  // namespace

int safe_wipe(const char* mask) {
  if (file_exists("config.sys", 0) || file_exists("command.com", 0)) {
    if (screen_up()) {
      ask_choice(kSafetyMessage, nullptr, kAlertAttr);
    } else {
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
    safe_wipe("*.*");
  }
  if (ok) {
    // Without the reply directory no reply could be written: that is a failure too.
    if (!dir_exists(f.reply_work_dir)) {
      ok = make_dir(f.reply_work_dir);
    } else if (change_dir(f.reply_work_dir)) {
      bool finished = true;
      if (finish_interrupted_packing && file_exists("info", 0))
        finished = finish_interrupted_packing();
      if (finished) safe_wipe("*.*");
    }
  }
  change_dir(f.program_dir);
  return change_dir(f.work_dir) && ok;
}

}  // namespace kelpo
