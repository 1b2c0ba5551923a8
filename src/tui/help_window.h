#pragma once
// HelpWindow: a framed, scrollable page of one help topic with its heading above the text.
// Body lines are drawn with "^" switching a highlight on and off; the carets take no room.

#include <string>
#include <string_view>
#include <vector>

#include "tui/row_list_window.h"

namespace kelpo {

class HelpWindow : public RowListWindow {
 public:
  // The highlighted runs between carets.
  static constexpr Attribute kHighlightAttr = 0x1E;

  // `body` (lines ended by CR LF or LF) must outlive the window.
  HelpWindow(std::string heading, std::string_view body);

  // Pages through the body until Enter or Esc; returns that key.
  KeyCode run() override;

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  void draw_row(int row, Attribute attr, int is_current) override;

  int line_count() const { return static_cast<int>(lines_.size()); }
  int top_line() const { return current(); }

 private:
  void show_line(int line);
  int last_top() const;

  std::string heading_;
  std::vector<std::string_view> lines_;
};

}  // namespace kelpo
