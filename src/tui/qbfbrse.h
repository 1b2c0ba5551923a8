#pragma once
// HelpBrowser (module qbfbrse): holds the open help library and shows its topics. The program
// has one, opened at start-up and closed at the end.

#include <memory>
#include <string>

#include "tui/qbfile.h"
#include "tui/screen.h"

namespace kelpo {

class HelpBrowser {
 public:
  // 1 when the library opened and its directory was read; 0 otherwise, when the browser stays
  // closed but keeps the path for its messages. Opened only while closed.
  int help_open(const char* path);
  void help_close();
  bool is_open() const { return library_ != nullptr; }
  const std::string& path() const { return path_; }

  int help_find(const char* name);  // the topic's length + 1, or 0
  int help_read(char* buffer);      // the topic found last, NUL-ended; 0 when none

  // Shows the topic in the help window; the key that closed it, 0 when nothing was shown.
  // `show_status` draws the status line of the window (the program's status bar).
  KeyCode view_topic(const char* name, void (*show_status)(const char* text));

 private:
  std::unique_ptr<HelpLibrary> library_;
  std::string path_;
  bool damaged_ = false;  // the file exists but its directory cannot be read
};

// The program's help browser.
HelpBrowser& help_browser();

// The status line of the help window.
extern const char kHelpStatusText[];

}  // namespace kelpo
