/*
 * Splits a text into screen lines, draws them in the colour of their kind and pages through them
 * by key. set_text comes first: it fills a line table whose entries hold offsets into the caller's
 * text, and drawing cuts the rows out of that text. A paging key becomes a new top line, which
 * show_line clamps and draws through an off-screen frame. While the bar is shown, the same keys
 * use the base list's movements instead. Width, packet kind and kludge setting are read at the
 * split, so changing them later needs another set_text.
 */
#include "reader/text_page_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/cell_text.h"
#include "settings/config_record.h"

namespace kelpo {

namespace {

Attribute setting_colour(int16_t value) {
  return static_cast<Attribute>(value);
}

}  // namespace

// --- off-screen frames ---

OffscreenFrame::OffscreenFrame() {
  if (draw_target()) return;  // an outer frame collects the drawing already
  const Cell* screen = screen_cells();
  // Starting from a copy of the screen keeps the cells nobody draws over unchanged when the whole
  // frame is written back.
  cells_.assign(screen, screen + static_cast<std::size_t>(screen_rows()) * (screen_last_col() + 1));
  // The target points into cells_, which must keep its size while the frame is active.
  set_draw_target(cells_.data());
  active_ = true;
}

OffscreenFrame::~OffscreenFrame() {
  show();
}

void OffscreenFrame::show() {
  if (!active_) return;
  // Cleared first, so that the destructor does nothing after an explicit show(); a nested frame
  // was never active and leaves the showing to the outer one.
  active_ = false;
  set_draw_target(nullptr);
  write_region(0, 0, screen_last_row(), screen_last_col(), cells_.data());
}

// --- colours ---

Attribute line_colour(uint16_t kind) {
  // The order of the tests decides when several bits are set: a line marked both quote and tear
  // line gets the quote colour. Bits above the low byte do not affect the colour.
  const ConfigRecord& c = config();
  const uint16_t bits = static_cast<uint16_t>(kind & 0xFF);
  if (bits & kLineQuote) return setting_colour(c.msg_quote);
  if (bits & kLineTagline) return setting_colour(c.msg_tagline);
  if (bits & kLineOrigin) return setting_colour(c.msg_origin);
  if (bits & kLineTear) return setting_colour(c.msg_tearline);
  if (bits & kLineControl) return setting_colour(c.msg_kludge);
  return setting_colour(c.msg_text);
}

// --- the text ---

TextPageView::~TextPageView() = default;

void TextPageView::set_text(const char* text, int message_mode) {
  set_text(text, text ? std::strlen(text) : 0, message_mode);
}

void TextPageView::set_text(const char* text, std::size_t length, int message_mode) {
  SplitOptions options;
  options.width = window_width();
  options.message_mode = message_mode != 0;
  options.packet_kind = packet_kind_;
  options.header_block = header_block_;
  options.show_kludges = config().show_kludges != 0;
  options.utf8 = utf8_;
  try {
    // Only the split is expected to fail, and no member has changed by then. After a failure text_
    // still names the previous text, so the caller must keep that one alive too.
    SplitResult split = split_lines(text, length, options);
    lines_ = std::move(split.lines);
    std::memset(origin_address_, 0, sizeof origin_address_);
    // Copies at most one byte less than the array holds, so the zeroed last byte still ends the
    // string.
    std::memcpy(origin_address_, split.origin_address.data(),
                std::min(split.origin_address.size(), sizeof origin_address_ - 1));
  } catch (const std::bad_alloc&) {
    return;  // the previous table and row count stay in force
  }
  text_ = text;
  text_length_ = length;
  set_list_size(line_count(), 0);
  set_bar_row(top());
}

// --- drawing ---

void TextPageView::draw_row(int row, Attribute attr, int is_current) {
  const int width = window_width();
  if (!has_current() || !text_) {
    fill_region(row, left(), row, right(), normal_attr(), ' ');
    return;
  }
  const LineEntry& line = lines_[static_cast<std::size_t>(current())];
  // UTF-8 lines are cut to the width by columns as they are drawn
  const int shown = utf8_ ? line.length : std::min<int>(line.length, width - line.column);
  const char* bytes = text_ + line.start;

  // Pieces of the line one after the other: byte ranges, drawn from the column the last ended.
  int column = left() + line.column;
  const int end_column = left() + width;
  auto put_run = [&](int from, int to, Attribute colour) {
    if (utf8_) {
      column += write_utf8(
          row, column,
          std::string_view(bytes + from, static_cast<std::size_t>(std::max(to - from, 0))), colour,
          end_column - column);
      return;
    }
    for (int i = from; i < to; ++i) put_char(row, column++, static_cast<uint8_t>(bytes[i]), colour);
  };

  if (bar_shown_ && is_current) {
    fill_region(row, left(), row, right(), attr, ' ');
    put_run(0, shown, attr);
    return;
  }
  const Attribute colour = line_colour(line.kind);
  fill_region(row, left(), row, right(), colour, ' ');
  // A quote is drawn in three runs. With a prefix of 3 and 20 bytes shown, bytes 0 to 2 take
  // msg_initial, byte 3 takes msg_initial_spc and bytes 4 to 19 the quote colour. The min calls
  // keep a line cut inside its prefix within bounds.
  if (line.kind_bits() & kLineQuote) {
    const int prefix = std::min(line.quote_prefix(), shown);
    put_run(0, prefix, setting_colour(config().msg_initial));
    put_run(prefix, std::min(prefix + 1, shown), setting_colour(config().msg_initial_spc));
    put_run(std::min(prefix + 1, shown), shown, colour);
  } else {
    put_run(0, shown, colour);
  }
}

void TextPageView::draw_page() {
  OffscreenFrame frame;
  // top_line() reads the current row, so without a bar that row has to be the top one.
  if (!bar_shown_) set_bar_row(top());
  refresh(bar_shown_ ? 1 : 0);
}

void TextPageView::save_view_screen() {
  // One copy is held; a second save replaces the first.
  saved_screen_.resize(static_cast<std::size_t>(screen_rows()) * (screen_last_col() + 1));
  read_region(0, 0, screen_last_row(), screen_last_col(), saved_screen_.data());
}

void TextPageView::restore_view_screen() {
  if (saved_screen_.empty()) return;
  write_region(0, 0, screen_last_row(), screen_last_col(), saved_screen_.data());
}

// --- paging ---

int TextPageView::last_top() const {
  // 100 lines in a window of 24 give 76; a text shorter than the window gives 0.
  return std::max(0, line_count() - window_height());
}

std::string TextPageView::line_text_from(int line, int column) const {
  if (line < 0 || line >= line_count() || !text_) return {};
  const LineEntry& e = lines_[static_cast<std::size_t>(line)];
  const std::string_view text(text_ + e.start, e.length);
  // The line may start to the right of the row's start: column 10 in a line starting at column 4
  // skips 6 columns, and a column left of the line skips none.
  const std::size_t skip =
      static_cast<std::size_t>(std::max(column - static_cast<int>(e.column), 0));
  const std::size_t from =
      utf8_ ? utf8_prefix_for_columns(text, skip) : std::min(skip, text.size());
  return std::string(text.substr(from));
}

bool TextPageView::at_end() const {
  return top_line() + window_height() >= line_count();
}

void TextPageView::show_line(int line) {
  // The clamp lets the paging steps pass any line, even a negative one.
  set_list_size(line_count(), std::clamp(line, 0, last_top()));
  set_bar_row(top());
  draw_page();
}

void TextPageView::page_line_down() {
  if (top_line() < last_top()) show_line(top_line() + 1);
}

void TextPageView::page_line_up() {
  if (top_line() > 0) show_line(top_line() - 1);
}

// As in the program's other text views, a page keeps one line: the old bottom line becomes
// the new top one, and the old top line the new bottom one.
void TextPageView::page_next() {
  // A height of 24 moves 23 lines; the lower bound of 1 keeps a one-row window moving.
  show_line(top_line() + std::max(window_height() - 1, 1));
}

void TextPageView::page_previous() {
  show_line(top_line() - std::max(window_height() - 1, 1));
}

void TextPageView::page_first() {
  show_line(0);
}

void TextPageView::page_last() {
  show_line(last_top());
}

bool TextPageView::move_bar(KeyCode key) {
  switch (key) {
    case key::kUp:
      line_up();
      return true;
    case key::kDown:
      line_down();
      return true;
    case key::kPgUp:
      page_up();
      return true;
    case key::kPgDn:
      page_down();
      return true;
    case key::kHome:
      go_first(1);
      return true;
    case key::kEnd:
      go_last(1);
      return true;
    default:
      return false;
  }
}

KeyCode TextPageView::run() {
  {
    OffscreenFrame frame;
    draw_window();
    draw_page();
  }
  for (;;) {
    set_result_key(read_key());
    const KeyHandling handled = view_key(result_key());
    if (handled == KeyHandling::kHandled) continue;
    // Read again because view_key may have set another result key.
    const KeyCode key = result_key();
    if (handled == KeyHandling::kEndsRun) return key;
    // While a line is being chosen the bar moves over the lines and the page follows it.
    const bool bar = bar_shown_;
    switch (key) {
      case key::kHome:
        if (bar)
          go_first(1);
        else
          page_first();
        break;
      case key::kEnd:
        if (bar)
          go_last(1);
        else
          page_last();
        break;
      case key::kUp:
        if (bar)
          RowListWindow::line_up();
        else
          page_line_up();
        break;
      case key::kDown:
        if (bar)
          RowListWindow::line_down();
        else
          page_line_down();
        break;
      case key::kPgUp:
        if (bar)
          page_up();
        else
          page_previous();
        break;
      case key::kPgDn:
      case key::kSpace:
        if (bar)
          page_down();
        else
          page_next();
        break;
      case key::kEnter:
      case key::kEsc:
        return key;
      default:
        break;
    }
  }
}

}  // namespace kelpo
