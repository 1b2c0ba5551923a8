/*
 * Shows short texts in a framed list and reports the choice. The window class supplies size, frame
 * and row text, while run_pick_list repeats its key loop and turns the ending key into an index or
 * -1.
 */
#include "tui/pick_list.h"

#include <algorithm>
#include <cstring>

#include "tui/row_list_window.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

// A framed list of short texts.
class PickList : public RowListWindow {
 public:
  PickList(int row, int column, const std::vector<const char*>& items, int current)
      : items_(items) {
    int widest = 1;
    for (const char* item : items_) widest = std::max<int>(widest, std::strlen(item));
    // An empty list still gets a frame with one row.
    const int n = std::max<int>(1, items_.size());
    init(row + 1, column + 1, row + n, column + widest, ui_colors.list_text, ui_colors.list_bar,
         ui_colors.list_third);
    set_margins(1, 1, 1, 1);
    set_list_size(static_cast<int>(items_.size()), current);
    // The bar starts on the entry that is lit first.
    set_bar_row(top() + std::max(0, this->current()));
  }

  void draw_window() override {
    draw_box(outer_top(), outer_left(), outer_bottom(), outer_right(), "", normal_attr());
  }
  void draw_row(int row, Attribute attr, int is_current) override {
    (void)is_current;
    draw_row_text(row, has_current() ? items_[current()] : "", attr);
  }

 private:
  // Only a reference is kept, so the caller's vector must outlive the list.
  const std::vector<const char*>& items_;
};

}  // namespace

int run_pick_list(int row, int column, const std::vector<const char*>& items, int current,
                  void (*on_enter)(int index)) {
  PickList list(row, column, items, current);
  // Has to be made before the first run draws anything.
  const SavedScreen saved(list.outer_top(), list.outer_left(), list.outer_bottom() + 1,
                          list.outer_right() + 2);
  int chosen = -1;
  for (;;) {
    // Enter on an empty list ends it like Esc, so no invalid index gets out.
    if (list.run() != key::kEnter || !list.has_current()) break;
    if (!on_enter) {
      chosen = list.current();
      break;
    }
    // The cursor survives, so the next run opens on the same entry; chosen stays -1 in this mode.
    on_enter(list.current());
  }
  return chosen;
}

}  // namespace kelpo
