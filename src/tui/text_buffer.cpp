#include "tui/text_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/assertion.h"
#include "storage/fsort2.h"
#include "text/text_utils.h"
#include "tui/prompts.h"

namespace kelpo {

namespace {

constexpr char kModule[] = "qtxtb2";
constexpr int kIndexBlock = 16384;
constexpr unsigned char kCtrlZ = 0x1A;  // the DOS end-of-file mark
// A search looks at this much of a line: long lines only at their first 99 bytes.
constexpr int kSearchWindow = 100;
constexpr int kSearchLongLine = 99;

// A line of the index is read with the rules it was indexed for.
constexpr LineRules kIndexedLines{.limit = kTextLineBufferSize - 1};

// The text views cast their shadow the way boxes do: through the screen's shadow settings.
void cast_shadow_of(int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, screen_last_row());
  right = std::min(right, screen_last_col());
  if (top > bottom || left > right) return;
  std::vector<Cell> cells(static_cast<std::size_t>((bottom - top + 1) * (right - left + 1)));
  read_region(top, left, bottom, right, cells.data());
  draw_box(top, left, bottom, right, "", 0x07);
  write_region(top, left, bottom, right, cells.data());
}

bool holds_folded(const unsigned char* bytes, int length, const char* needle) {
  const int m = static_cast<int>(std::strlen(needle));
  if (m == 0 || m > length) return false;
  for (int i = 0; i + m <= length; ++i) {
    int j = 0;
    while (j < m && fold_char(bytes[i + j]) == fold_char(static_cast<unsigned char>(needle[j])))
      ++j;
    if (j == m) return true;
  }
  return false;
}

// A sort record: the key with its NUL first, so that the records compare as C texts.
struct SortLayout {
  std::size_t key_size;
  std::size_t offset_at() const { return key_size; }
  std::size_t length_at() const { return key_size + sizeof(int32_t); }
  std::size_t size() const { return key_size + sizeof(int32_t) + sizeof(uint16_t); }
};

int compare_keys(const void* a, const void* b) {
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

}  // namespace

void found_chime() {
  // Four short tones (500, 2000, 1000 and 750 Hz) on a speaker; a terminal has one bell.
  beep(500, 4);
}

TextBuffer::~TextBuffer() {
  if (is_open()) close();
}

int TextBuffer::open(const char* path) {
  const Handle h = handle();
  // clang-format off
  KELPO_ASSERT(h==0, kModule);
  // clang-format on
  file_name_ = path ? path : "";
  offsets_.clear();
  lengths_.clear();
  last_found_ = 0;
  set_list_size(0, 0);
  if (file_name_.empty()) return 0;
  File opened = File::open(file_name_.c_str(), kOpenReadWrite);
  // A file the user may only read is still shown; appending to it then fails.
  if (!opened) opened = File::open(file_name_.c_str(), kOpenRead);
  if (!opened) return 0;
  file_ = std::move(opened);
  const IndexCount found =
      index_lines(file_.get(), offsets_, lengths_, INT_MAX, kLongestIndexedLine);
  const int l = found.stored;
  const int n = found.total;
  // clang-format off
  KELPO_ASSERT(l==n, kModule);
  // clang-format on
  set_list_size(n, 0);
  return 1;
}

void TextBuffer::close() {
  const Handle h = handle();
  // clang-format off
  KELPO_ASSERT(h!=0, kModule);
  // clang-format on
  file_.close();
  offsets_.clear();
  offsets_.shrink_to_fit();
  lengths_.clear();
  lengths_.shrink_to_fit();
  file_name_.clear();
  set_list_size(0, 0);
}

// Each entry is a line up to and including its LF. A line that reaches `longest` bytes without
// one is cut there; an LF right behind the cut belongs to the cut piece, any other byte starts
// the next piece, so that no byte of the file falls between two entries. The bytes after the
// last LF are a line of their own unless they are only CRs and DOS end-of-file marks.
TextBuffer::IndexCount TextBuffer::index_lines(Handle handle, std::vector<int32_t>& offsets,
                                               std::vector<uint16_t>& lengths, int capacity,
                                               int longest) {
  IndexCount count;
  offsets.clear();
  lengths.clear();
  offsets.reserve(static_cast<std::size_t>(std::clamp(capacity, 0, kInitialLineCapacity)));
  lengths.reserve(offsets.capacity());
  longest = std::clamp(longest, 1, 65535);
  if (file_seek(handle, 0, 0) < 0) return count;

  auto record = [&](int64_t start, int length) {
    if (count.total == INT_MAX) return;
    if (count.stored < capacity) {
      offsets.push_back(static_cast<int32_t>(start));
      lengths.push_back(static_cast<uint16_t>(length));
      ++count.stored;
    }
    ++count.total;
  };

  std::vector<unsigned char> block(kIndexBlock);
  int64_t position = 0;  // of the next byte
  int64_t start = 0;
  int length = 0;
  bool only_marks = true;
  for (;;) {
    const int got = file_read(handle, block.data(), kIndexBlock);
    if (got <= 0) break;
    for (int i = 0; i < got; ++i, ++position) {
      const unsigned char c = block[static_cast<std::size_t>(i)];
      if (length == longest) {
        record(start, length);
        length = 0;
        only_marks = true;
        if (c == '\n') {
          start = position + 1;
          continue;
        }
        start = position;
      }
      ++length;
      if (c == '\n') {
        record(start, length);
        start = position + 1;
        length = 0;
        only_marks = true;
      } else if (c != '\r' && c != kCtrlZ) {
        only_marks = false;
      }
    }
    // Offsets are 32-bit; the file layer reads no further anyway.
    if (position >= INT32_MAX) break;
  }
  if (length > 0 && !only_marks) record(start, length);
  return count;
}

int TextBuffer::append_line(const char* text) {
  if (!is_open() || count() == INT_MAX) return 0;
  const std::string line = text ? text : "";
  const int32_t end = file_length(file_.get());
  if (end < 0) return 0;
  // A last line without a line end gets one first, so that the new line stays a line of its
  // own; trailing DOS end-of-file marks are written over.
  int32_t at = end;
  unsigned char last = '\n';
  while (at > 0) {
    if (file_seek(file_.get(), at - 1, 0) < 0 || file_read(file_.get(), &last, 1) != 1) return 0;
    if (last != kCtrlZ) break;
    --at;
    last = '\n';
  }
  std::string bytes = last == '\n' ? "" : "\r\n";
  const int32_t offset = at + static_cast<int32_t>(bytes.size());
  bytes += line;
  bytes += "\r\n";
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX - offset)) return 0;
  const int size = static_cast<int>(bytes.size());
  if (file_seek(file_.get(), at, 0) < 0 || file_write(file_.get(), bytes.data(), size) != size) {
    // Nothing half-written stays behind.
    if (file_seek(file_.get(), end, 0) >= 0) file_truncate(file_.get());
    return 0;
  }
  if (offset != at) {
    // The old last line changed its length (and may now be cut differently): index afresh.
    const IndexCount found =
        index_lines(file_.get(), offsets_, lengths_, INT_MAX, kLongestIndexedLine);
    set_list_size(found.stored, current());
    return 1;
  }
  offsets_.push_back(offset);
  lengths_.push_back(static_cast<uint16_t>(std::min<std::size_t>(line.size() + 2, 65535)));
  set_list_size(count() + 1, current());
  return 1;
}

void TextBuffer::read_current_line(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  buffer[0] = 0;
  if (!is_open() || !has_current()) return;
  if (file_seek(file_.get(), offsets_[static_cast<std::size_t>(current())], 0) < 0) return;
  char line[kTextLineBufferSize];
  read_line(file_.get(), line, kIndexedLines);
  u4ncpy(buffer, line, static_cast<std::size_t>(size));
}

int TextBuffer::sort_lines() {
  const int key_length = sort_key_length();
  if (key_length < 1 || count() == 0) return 0;
  const SortLayout layout{static_cast<std::size_t>(key_length) + 1};
  const std::size_t n = static_cast<std::size_t>(count());
  std::vector<char> records(n * layout.size(), 0);
  std::vector<char> key(layout.key_size, 0);
  for (std::size_t i = 0; i < n; ++i) {
    set_current(static_cast<int>(i));
    std::fill(key.begin(), key.end(), 0);
    sort_key(key.data());
    key[layout.key_size - 1] = 0;
    char* record = records.data() + i * layout.size();
    std::memcpy(record, key.data(), layout.key_size);
    std::memcpy(record + layout.offset_at(), &offsets_[i], sizeof(int32_t));
    std::memcpy(record + layout.length_at(), &lengths_[i], sizeof(uint16_t));
  }
  sort_in_memory(records.data(), n, layout.size(), compare_keys);
  for (std::size_t i = 0; i < n; ++i) {
    const char* record = records.data() + i * layout.size();
    std::memcpy(&offsets_[i], record + layout.offset_at(), sizeof(int32_t));
    std::memcpy(&lengths_[i], record + layout.length_at(), sizeof(uint16_t));
  }
  return to_top();
}

bool TextBuffer::line_holds(int line, const char* needle) {
  const std::size_t i = static_cast<std::size_t>(line);
  int length = lengths_[i];
  if (length > kSearchWindow) length = kSearchLongLine;
  unsigned char bytes[kSearchWindow];
  if (file_seek(file_.get(), offsets_[i], 0) < 0) return false;
  const int got = file_read(file_.get(), bytes, length);
  return got > 0 && holds_folded(bytes, got, needle);
}

void TextBuffer::search_text(int ask) {
  bool repeated = true;
  if (ask || is_blank(search_text_)) {
    char answer[sizeof search_text_];
    u4ncpy(answer, search_text_, sizeof answer);
    const KeyCode key = ask_line(prompt_row(), "Enter String to Search : ", answer,
                                 static_cast<int>(sizeof answer) - 1);
    trim_right(answer, nullptr);  // the field's padding
    if (key == key::kEsc || is_blank(answer)) {
      search_text_[0] = 0;
      return;
    }
    u4ncpy(search_text_, answer, sizeof search_text_);
    last_found_ = 0;
    repeated = false;
  }
  int line = std::max(current(), 0);
  if (repeated && last_found_ == current()) ++line;
  for (; line < count(); ++line) {
    if (!line_holds(line, search_text_)) continue;
    set_current(line);
    set_bar_row(top());
    draw_window();
    refresh(0);
    found_chime();
    poll_key(5);
    draw_cell(1);
    last_found_ = line;
    return;
  }
  ask_choice("Requested Search Item not found...", nullptr, kAlertAttr);
}

KeyCode TextBuffer::view_loop() {
  shadow_cast_ = false;
  draw_window();
  refresh(0);
  for (;;) {
    set_result_key(read_key());
    const KeyHandling handled = handle_key(result_key());
    const KeyCode key = result_key();
    if (handled == KeyHandling::kHandled) continue;
    if (handled == KeyHandling::kEndsRun) return key;
    switch (key) {
      case key::kHome:
        go_first(1);
        break;
      case key::kEnd:
        go_last(1);
        break;
      case key::kPgDn:
        page_down();
        break;
      case key::kPgUp:
        page_up();
        break;
      case key::kDown:
        scroll_down();
        break;
      case key::kUp:
        scroll_up();
        break;
      case key::kEnter:
      case key::kEsc:
        return key;
      default:
        break;
    }
  }
}

KeyCode TextBuffer::run() {
  shadow_cast_ = false;
  return RowListWindow::run();
}

void TextBuffer::draw_border(int top, int left, int bottom, int right) {
  // Redrawing the window (after a search hit) must not darken the shadow a second time.
  if (!shadowed_ || shadow_cast_) return;
  cast_shadow_of(top, left, bottom, right);
  shadow_cast_ = true;
}

KeyHandling TextBuffer::handle_key(KeyCode key) {
  switch (key) {
    case key::kEsc:
      return KeyHandling::kEndsRun;
    case 'N':
    case 'n':
      search_text(0);
      return KeyHandling::kHandled;
    case 'S':
    case 's':
      search_text(1);
      return KeyHandling::kHandled;
    case key::kEnter:  // a text view is left with Esc only
      return KeyHandling::kHandled;
    default:
      return KeyHandling::kIgnored;
  }
}

void TextBuffer::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;  // the bar has the text's colour: a text view shows no bar
  char line[kTextLineBufferSize];
  read_current_line(line, sizeof line);
  if (row_style_ == kCaretRows)
    draw_caret_row(row, line, attr);
  else
    put_field(row, left(), line, attr, window_width());
}

void TextBuffer::draw_caret_row(int row, const char* text, Attribute attr) {
  const int width = window_width();
  bool highlight = false;
  int col = 0;
  for (const char* p = text; *p && col < width; ++p) {
    if (*p == '^') {
      highlight = !highlight;
      continue;
    }
    put_char(row, left() + col, static_cast<uint8_t>(*p), highlight ? kCaretAttr : attr);
    ++col;
  }
  if (col < width) put_field(row, left() + col, "", attr, width - col);
}

}  // namespace kelpo
