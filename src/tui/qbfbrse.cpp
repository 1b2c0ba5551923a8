/*
 * Looks up a named help topic in one open library and shows it in a window. The lookup gives the
 * buffer size, the read fills the buffer, and the text is split at "//" into heading and body for
 * the window, whose closing key is returned. A topic can be shown only after a successful open. A
 * failed open leaves its path and a damage flag behind, from which the next request for a topic
 * builds its message.
 */
#include "tui/qbfbrse.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/assertion.h"
#include "storage/file_layer.h"
#include "tui/help_window.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen_target.h"

namespace kelpo {

// "\xC4\x10,\x11\xC4,\x18,\x19" are the arrows of code page 437: ─►,◄─,↑,↓.
const char kHelpStatusText[] =
    " ~\xC4\x10,\x11\xC4,\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~Esc~ - Quit";

HelpBrowser& help_browser() {
  static HelpBrowser browser;
  return browser;
}

int HelpBrowser::help_open(const char* path) {
  const HelpLibrary* bnd = library_.get();
  KELPO_ASSERT(bnd == 0, "qbfbrse");
  path_ = path ? path : "";
  damaged_ = false;
  // The new library stays local until its open succeeds, so library_ is either null or ready for
  // lookups.
  auto library = std::make_unique<HelpLibrary>();
  if (!library->open(path_.c_str())) {
    damaged_ = file_exists(path_.c_str(), 0) != 0;
    return 0;
  }
  library_ = std::move(library);
  return 1;
}

void HelpBrowser::help_close() {
  library_.reset();
}

int HelpBrowser::help_find(const char* name) {
  return library_ ? library_->find(name) : 0;
}

int HelpBrowser::help_read(char* buffer) {
  return library_ ? library_->read(buffer) : 0;
}

KeyCode HelpBrowser::view_topic(const char* name, void (*show_status)(const char* text)) {
  if (!library_) {
    if (!path_.empty()) {
      const std::string message =
          damaged_ ? "The help file " + path_ + " is damaged" : "Can not find help file " + path_;
      ask_choice(message.c_str(), nullptr, kAlertAttr);
    }
    return 0;
  }
  const int size = help_find(name);
  if (size == 0) return 0;  // a missing topic: the help key does nothing visible

  ScreenTarget target;
  std::vector<char> text(static_cast<std::size_t>(size));
  if (!help_read(text.data())) {
    const std::string message = std::string("The help topic ") + name + " is damaged in " + path_;
    ask_choice(message.c_str(), nullptr, kAlertAttr);
    return 0;
  }
  const std::string_view all(text.data(), std::strlen(text.data()));
  std::string heading = "No Heading";
  std::string_view body = all;
  // For "Keys//", CR LF, "F1" the mark is 4: the heading is "Keys" and start moves from 6 to 8,
  // where the body begins. Without a mark the whole text is the body.
  if (const std::size_t mark = all.find("//"); mark != std::string_view::npos) {
    heading = std::string(all.substr(0, mark));
    // The body starts past "//" and its line end (CR LF; a bare LF is taken too).
    std::size_t start = mark + 2;
    if (start < all.size() && all[start] == '\r') ++start;
    if (start < all.size() && all[start] == '\n') ++start;
    body = all.substr(start);
  }
  HelpWindow window(heading, body);
  // Saved before the status line is drawn, so leaving the scope puts that row back as well.
  SavedScreen screen;
  if (show_status) show_status(kHelpStatusText);
  return window.run();
}

}  // namespace kelpo
