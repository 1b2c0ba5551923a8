#include "reader/rfc_header_view.h"

#include <algorithm>

#include "reader/text_page_view.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"

namespace kelpo {

namespace {

constexpr Attribute kBarAttr = 0x70;
constexpr char kStatus[] =
    " ~Enter~ - Select, ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~Esc~ - Quit";

bool line_end(char c) {
  return c == '\n' || c == '\r';
}

// The whole line of the block that holds `offset`: a long header wraps over several rows,
// and its value is the line's, not the row's.
std::string line_at(const char* block, std::size_t length, std::size_t offset) {
  std::size_t from = std::min(offset, length);
  while (from > 0 && !line_end(block[from - 1])) --from;
  std::size_t to = from;
  while (to < length && !line_end(block[to])) ++to;
  return std::string(block + from, to - from);
}

// Message mode over a header block makes every line a control line; the setting is forced on
// while the lines are split so that none is left out.
class ShowKludges {
 public:
  ShowKludges() : saved_(config().show_kludges) { config().show_kludges = 1; }
  ~ShowKludges() { config().show_kludges = saved_; }
  ShowKludges(const ShowKludges&) = delete;
  ShowKludges& operator=(const ShowKludges&) = delete;

 private:
  decltype(ConfigRecord::show_kludges) saved_;
};

}  // namespace

std::string header_line_value(const std::string& line) {
  const std::size_t colon = line.find(':');
  std::string value = colon == std::string::npos ? line : line.substr(colon + 1);
  value.erase(0, std::min(value.size(), value.find_first_not_of(" \t")));
  return value;
}

bool show_rfc_header(const char* block, std::size_t length, std::string* value) {
  if (!block) length = 0;
  // The block shown ends at its first zero byte, as a copied text would.
  for (std::size_t i = 0; i < length; ++i)
    if (block[i] == '\0') length = i;
  const std::string text(block ? block : "", length);
  const ConfigRecord& c = config();
  const Attribute colour = static_cast<Attribute>(c.msg_kludge);
  const int top = 4, bottom = screen_last_row() - 4;
  SavedScreen screen;
  draw_box(top - 1, 2, bottom + 1, screen_last_col() - 2, "", colour);
  put_text(top - 1, 4, "<< RFC Header>>", colour);
  status_line(kStatus, kBarAttr);

  TextPageView view;
  view.init(top, 3, bottom, screen_last_col() - 3, colour, kBarAttr, colour);
  view.set_packet_kind(kPacketInternet);
  view.set_header_block(true);
  {
    ShowKludges all_lines;
    view.set_text(text.c_str(), text.size(), 1);
  }
  view.set_bar_shown(true);
  view.set_bar_row(view.top());
  view.draw_page();
  for (;;) {
    const KeyCode key = read_key();
    if (view.move_bar(key)) continue;
    switch (key) {
      case key::kEsc:
        return false;
      case key::kEnter:
        if (!value) return false;
        if (!view.has_current()) return false;
        *value = header_line_value(
            line_at(text.c_str(), text.size(),
                    view.lines()[static_cast<std::size_t>(view.current())].start));
        return true;
      default:
        break;
    }
  }
}

}  // namespace kelpo
