#pragma once
// The whole screen saved on the save stack and put back when the scope ends.

#include "tui/screen.h"

namespace kelpo {

class SavedScreen {
 public:
  SavedScreen() : saved_(save_region(0, 0, screen_last_row(), screen_last_col()) != 0) {}
  ~SavedScreen() {
    if (saved_) restore_region();
  }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  bool saved_;
};

}  // namespace kelpo
