#include "shell/print_file.h"

#include <string>

#include "platform/printer.h"
#include "settings/config_record.h"
#include "shell/commands.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

constexpr int kLineBufferSize = 2049;  // the line reader's longest line and its NUL
constexpr int kDefaultPageLength = 56;

// There is one printer on this system, so no port is chosen: it is asked until it is ready
// or the user gives up.
bool wait_until_ready(PrintJob* job) {
  for (;;) {
    if (job ? job->open() : printer_ready()) return true;
    if (ask_yes_no("Printer not ready, retry", kAlertAttr) != 1) return false;
  }
}

}  // namespace

bool print_file(const char* path) {
  if (!wait_until_ready(nullptr)) return false;
  File h = File::open(path, kOpenRead);
  if (!h) {
    show_message("Can not open file...");
    return false;
  }
  const bool pause = ask_yes_no("Pause at end of page", kAlertAttr) == 1;
  PrintJob job;
  if (!wait_until_ready(&job)) return false;

  const int page_length = config().page_len > 0 ? config().page_len : kDefaultPageLength;
  char line[kLineBufferSize];
  int count = 0;
  bool written = true;
  while (written && !file_at_end(h.get())) {
    read_line(h.get(), line);
    written = job.write(std::string(line) + "\r\n");
    if (++count > page_length) {
      if (pause)
        ask_choice("Press any key to continue...", nullptr, kAlertAttr);
      else
        written = written && job.write("\f");
      count = 0;
    }
  }
  h.close();
  // A printer that stopped taking the text has not printed the file.
  if (!job.close() || !written) {
    show_message("The printer did not take the whole file");
    return false;
  }
  return true;
}

}  // namespace kelpo
