#include "reader/rfc_header_view.h"

#include <algorithm>
#include <vector>

#include "packets/text_decoding.h"
#include "reader/shown_text.h"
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

// The block as shown while decoding is on: one line per header (its folded lines joined), the
// value's encoded words decoded, UTF-8. `stored` keeps each header's value as stored, at the
// offset its line starts at in `text`.
struct DecodedBlock {
  std::string text;
  std::vector<std::size_t> starts;
  std::vector<std::string> stored;
};

DecodedBlock decoded_block(const std::string& block) {
  DecodedBlock out;
  std::size_t pos = 0;
  while (pos < block.size()) {
    std::string joined;  // the header with each fold as one blank
    do {
      std::size_t end = pos;
      while (end < block.size() && !line_end(block[end])) ++end;
      if (!joined.empty()) {
        while (pos < end && (block[pos] == ' ' || block[pos] == '\t')) ++pos;
        joined += ' ';
      }
      joined.append(block, pos, end - pos);
      pos = end;
      if (pos < block.size() && block[pos] == '\r') ++pos;
      if (pos < block.size() && block[pos] == '\n') ++pos;
      if (pos == end) ++pos;  // a lone line end of another kind
    } while (pos < block.size() && (block[pos] == ' ' || block[pos] == '\t'));
    if (joined.find_first_not_of(" \t") == std::string::npos) continue;
    out.starts.push_back(out.text.size());
    out.stored.push_back(header_line_value(joined));
    out.text += decode_header_value(joined);
    out.text += '\n';
  }
  return out;
}

// An address, a message id and the like are written without encoded words; their stored bytes
// are what the caller needs.
bool plain_value(const std::string& stored) {
  return stored.find("=?") == std::string::npos;
}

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
  const std::string stored(block ? block : "", length);
  const bool decoded = decoding_on();
  const DecodedBlock shown = decoded ? decoded_block(stored) : DecodedBlock{};
  const std::string& text = decoded ? shown.text : stored;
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
  view.set_utf8(decoded);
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
      case key::kEnter: {
        if (!value) return false;
        if (!view.has_current()) return false;
        const std::size_t at = view.lines()[static_cast<std::size_t>(view.current())].start;
        *value = header_line_value(line_at(text.c_str(), text.size(), at));
        if (decoded) {
          const auto after = std::upper_bound(shown.starts.begin(), shown.starts.end(), at);
          const std::size_t index = static_cast<std::size_t>(after - shown.starts.begin());
          const std::string& stored_value = index > 0 ? shown.stored[index - 1] : *value;
          if (plain_value(stored_value))
            *value = stored_value;
          else
            utf8_as_cp437(*value, *value);  // the form's fields hold code page 437
        }
        return true;
      }
      default:
        break;
    }
  }
}

}  // namespace kelpo
