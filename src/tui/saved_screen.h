#pragma once
// A region of the screen, or all of it, saved on the save stack and put back when the scope
// ends. Without memory for the copy the caller goes on; nothing is then put back, so the save
// stack never loses an entry that belongs to another guard.

#include "tui/screen.h"

namespace kelpo {

class SavedScreen {
 public:
  SavedScreen() : SavedScreen(0, 0, screen_last_row(), screen_last_col()) {}
  SavedScreen(int top, int left, int bottom, int right)
      : saved_(save_region(top, left, bottom, right) != 0) {}
  ~SavedScreen() {
    if (saved_) restore_region();
  }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

  bool saved() const { return saved_; }

 private:
  bool saved_;
};

}  // namespace kelpo
