#pragma once
// A framed pick list of short texts.

#include <vector>

namespace kelpo {

// A pick list of the given texts with its first row at `row` and its text at `column`, framed
// around them; `current` is the entry lit first. Returns the chosen index, or -1 for Esc.
// `on_enter`, when given, is called with each choice and the list stays until Esc.
int run_pick_list(int row, int column, const std::vector<const char*>& items, int current,
                  void (*on_enter)(int index) = nullptr);

}  // namespace kelpo
