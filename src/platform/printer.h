#pragma once
// The printer: a spooler command that printed text is piped into (lpr, or the command named
// by $KELPO_PRINTER), or, when $KELPO_PRINTER starts with "/", a file the text is appended to.

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// What $KELPO_PRINTER (or its absence) names.
struct PrinterTarget {
  bool is_file = false;
  std::string file;                  // the file to append to
  std::vector<std::string> command;  // the spooler's words, program first
};
PrinterTarget printer_target();

// Whether a job could be started now: the file can be opened for appending, or the
// spooler's program exists and may be run. False is the printer's "not ready".
bool printer_ready();

// One print job. The spooler's own output is discarded: it would land on the screen.
class PrintJob {
 public:
  PrintJob() = default;
  ~PrintJob();  // closes the job when still open
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  bool open();  // false: not ready
  bool write(std::string_view bytes);
  // Ends the job and waits for the spooler; false when a write failed or the spooler
  // reported an error.
  bool close();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  int pid_ = -1;  // the spooler, when the target is a command
  bool failed_ = false;
};

}  // namespace kelpo
