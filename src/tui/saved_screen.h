#pragma once
// A region of the screen, or all of it, saved on the save stack and put back when the scope
// ends. When no copy could be kept (no memory, the stack full) the caller goes on and nothing
// is put back, so the guard never takes an entry of the stack that belongs to another.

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
