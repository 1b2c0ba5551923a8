#pragma once
// Drawing goes to the screen itself while this lives, so that what is drawn shows at once, also
// over an off-screen frame; the previous draw target comes back at the end of the scope.

#include "tui/screen.h"

namespace kelpo {

class ScreenTarget {
 public:
  ScreenTarget() : saved_(draw_target()) { set_draw_target(nullptr); }
  ~ScreenTarget() { set_draw_target(saved_); }
  ScreenTarget(const ScreenTarget&) = delete;
  ScreenTarget& operator=(const ScreenTarget&) = delete;

 private:
  Cell* saved_;
};

}  // namespace kelpo
