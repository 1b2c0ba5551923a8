#include "shell/shutdown.h"

#include <cstdio>

#include "platform/environment.h"
#include "settings/fatal.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "settings/work_dirs.h"
#include "shell/startup.h"
#include "storage/file_layer.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr int kNoticeRow = 10;
constexpr const char* kNotice[] = {
    "Kelpo reads Bluewave, QWK and SOUP packets and Internet mailboxes offline, and",
    "builds the reply packet for your next call. Settings, folders and replies are",
    "kept in the program home: $KELPO_HOME when it is set, else ~/.kelpo/.",
    "Run \"kelpo /?\" for the command-line options.",
};
constexpr int kNoticeLines = sizeof kNotice / sizeof kNotice[0];

std::string title_line() {
  return std::string("Kelpo/") + program_version() + " " + program_banner();
}

}  // namespace

std::vector<std::string> clean_work_dirs() {
  const ProgramFiles& f = program_files();
  std::vector<std::string> kept;
  // A directory that cannot be entered is not wiped: the wipe would hit the wrong one.
  if (change_dir(f.work_dir)) safe_wipe("*.*");
  // Replies a packing could not finish stay with their "info" note for the next start.
  if (change_dir(f.reply_work_dir) && !file_exists("info", 0)) safe_wipe("*.*");
  change_dir(f.program_dir);
  if (!remove_dir(f.reply_work_dir)) {
    char text[600];
    std::snprintf(text, sizeof text, "Directory %s might have some files left",
                  f.reply_work_dir.c_str());
    kept.push_back(text);
  }
  return kept;
}

void draw_exit_screen() {
  set_draw_target(nullptr);
  fill_screen(0x07, " ");
  put_text(2, 0, title_line().c_str(), 31);
  put_text(4, 0, "Thanks for using Kelpo, the most compact OMR in Cyberspace", 7);
  put_text(6, 0, "Kelpo-Mail,", 11);
  // The slogan follows the name: placed at column 9 it would cut the name to "Kelpo-Mai".
  put_text(6, 11, " The complete E-mail management system for all the networks!", 15);
  for (int i = 0; i < kNoticeLines; ++i) put_text(kNoticeRow + i, 0, kNotice[i], 15);
  set_cursor(kNoticeRow + kNoticeLines, 0);
}

int shut_down() {
  for (int i = 0; i < kRunListCount; ++i) release_run_list(static_cast<RunList>(i));
  const std::vector<std::string> kept = clean_work_dirs();

  show_cursor(1);
  set_cursor(0, 0);
  if (screen_up()) {
    draw_exit_screen();
    screen_close();
    set_screen_up(false);
  }
  // The terminal writes the exit screen out again when it is given back; the kept texts
  // follow below it.
  for (const std::string& line : kept) std::printf("%s\r\n", line.c_str());
  std::fflush(stdout);

  change_dir(start_dir());
  return 0;
}

}  // namespace kelpo
