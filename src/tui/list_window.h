#pragma once
// A browse window over records 0..count-1 with the standard key loop.

#include "tui/browse_window.h"

namespace kelpo {

// What handle_key tells run: kIgnored lets run apply the standard keys; kHandled reads the
// next key; kEndsRun ends run with result_key.
enum class KeyHandling { kIgnored, kHandled, kEndsRun };

class ListWindow : public BrowseWindow {
 public:
  int skip(int n) override;
  int to_bottom() override;
  int to_top() override;

  virtual KeyHandling handle_key(KeyCode key) {
    (void)key;
    return KeyHandling::kIgnored;
  }
  virtual void set_result_key(KeyCode key) { result_key_ = key; }
  // Draws the window and its rows, then moves the bar until Enter or Esc (or a handled key)
  // ends it. The bar and the current record survive for the next run.
  virtual KeyCode run();

  // current is kept inside 0..count-1; an empty list has current -1.
  void set_list_size(int count, int current);
  int count() const { return count_; }
  int current() const { return current_; }
  bool has_current() const { return current_ >= 0 && current_ < count_; }
  KeyCode result_key() const { return result_key_; }

  // The program's usual list: the list colours, 3 heading rows above, 1 on the other sides.
  void init_as_list(int top, int left, int bottom, int right);

 private:
  int count_ = 0;
  int current_ = -1;
  KeyCode result_key_ = 0;
};

}  // namespace kelpo
