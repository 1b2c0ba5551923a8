#pragma once
// TextPageView: a row list whose rows are the screen lines of one text held in memory (a
// message, a folder entry, a reply). The lines are wrapped to the view's width and drawn in
// the colours of their kind from the [MESSAGE_COLOR] settings. Its own key loop pages through
// the text and hands every other key to view_key, which subclasses give their commands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reader/line_splitter.h"
#include "tui/row_list_window.h"

namespace kelpo {

// Drawing between construction and show() goes to an off-screen copy of the screen; show()
// puts the whole frame on the screen in one step. Inside another frame it draws into that one.
class OffscreenFrame {
 public:
  OffscreenFrame();
  ~OffscreenFrame();  // shows the frame if show() was not called
  OffscreenFrame(const OffscreenFrame&) = delete;
  OffscreenFrame& operator=(const OffscreenFrame&) = delete;
  void show();

 private:
  std::vector<Cell> cells_;
  bool active_ = false;
};

class TextPageView : public RowListWindow {
 public:
  TextPageView() = default;
  ~TextPageView() override;

  // Splitting parameters kept for the next set_text.
  void set_packet_kind(int kind) { packet_kind_ = kind; }
  void set_header_block(bool on) { header_block_ = on; }
  // The text is UTF-8 (a decoded message) rather than code page 437.
  void set_utf8(bool on) { utf8_ = on; }
  int packet_kind() const { return packet_kind_; }
  bool utf8() const { return utf8_; }

  // Builds the line table of `text` (owned by the caller, which keeps it alive while it is
  // shown) with the packet kind, the header-block flag and the `show_kludges` setting; puts
  // the first line at the top. A table that cannot be built keeps the previous one.
  void set_text(const char* text, int message_mode);
  void set_text(const char* text, std::size_t length, int message_mode);

  // Pages through the text until Enter, Esc or a key view_key ends the run with; returns it.
  KeyCode run() override;

  // A command key offered by run before it is taken as a paging key: kIgnored lets run
  // handle it, kHandled reads the next key, kEndsRun ends run with result_key(). The plain
  // view handles no key.
  virtual KeyHandling view_key(KeyCode key) {
    (void)key;
    return KeyHandling::kIgnored;
  }

  // While a line is being chosen the bar row is drawn in the bar colour across the width and
  // the cursor keys move the bar instead of the page.
  void set_bar_shown(bool on) { bar_shown_ = on; }
  bool bar_shown() const { return bar_shown_; }
  // While a line is being chosen: Up, Down, PgUp, PgDn, Home and End move the bar; false for
  // any other key.
  bool move_bar(KeyCode key);

  // Draws every row into an off-screen frame and shows it in one step.
  void draw_page();

  // The screen as the view left it, kept so that a command that drew over it can be undone.
  void save_view_screen();
  void restore_view_screen();
  // Runs a command that draws over the view, then puts the view back; the key is handled.
  template <typename Command>
  KeyHandling over_view(Command command) {
    save_view_screen();
    command();
    restore_view_screen();
    return KeyHandling::kHandled;
  }

  void draw_row(int row, Attribute attr, int is_current) override;
  void draw_title() override {}
  void draw_border(int top, int left, int bottom, int right) override {
    (void)top, (void)left, (void)bottom, (void)right;
  }
  KeyHandling handle_key(KeyCode key) override {
    (void)key;
    return KeyHandling::kIgnored;
  }

  const std::vector<LineEntry>& lines() const { return lines_; }
  int line_count() const { return static_cast<int>(lines_.size()); }
  const char* text() const { return text_; }
  // The address of the text's origin line (empty when it has none).
  const char* origin_address() const { return origin_address_; }
  // The line on the top row.
  int top_line() const { return current(); }
  // True when the last line is on the screen.
  bool at_end() const;
  // The text of a line from a screen column on (the column counted from the row's start).
  std::string line_text_from(int line, int column) const;

  // The paging steps of run; each redraws the page.
  void show_line(int line);  // puts `line` on the top row (kept within the last page)
  void page_line_down();
  void page_line_up();
  void page_next();
  void page_previous();
  void page_first();
  void page_last();

 private:
  int last_top() const;

  const char* text_ = nullptr;
  std::size_t text_length_ = 0;
  std::vector<LineEntry> lines_;
  char origin_address_[kOriginAddressSize] = {};
  int packet_kind_ = 0;
  bool header_block_ = false;
  bool utf8_ = false;
  bool bar_shown_ = false;
  std::vector<Cell> saved_screen_;
};

// The colour a line of this kind word is drawn in, from the [MESSAGE_COLOR] settings.
Attribute line_colour(uint16_t kind);

}  // namespace kelpo
