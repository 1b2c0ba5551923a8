/*
 * Reads a signature file as blocks of lines, lets the user pick one and writes it, with its macros
 * expanded, to an open message file. Loading scans the file once and notes where each block starts
 * and how many lines it has; picking and expanding rely on those three parallel lists, so loading
 * must come first. The text buffer's current line serves both for reading lines and for the list
 * on the screen, so code that reads lines has to set it again before showing the list.
 */
#include "writer/signatures.h"

#include <algorithm>
#include <climits>

#include "tui/saved_screen.h"

namespace kelpo {

namespace {

constexpr char kTitle[] = " << Signature File >> ";
constexpr Attribute kSeparatorAttr = 0x1E;

bool separator(const std::string& line) {
  return !line.empty() && line[0] == '+';
}

}  // namespace

// Moves the list's current line to `line` as a side effect, because the buffer reads only the
// current line.
std::string SignatureList::line_at(int line) {
  set_list_size(count(), line);
  char text[kTextLineBufferSize];
  read_current_line(text, sizeof text);
  return text;
}

bool SignatureList::load(const std::string& path) {
  block_starts_.clear();
  block_lines_.clear();
  block_first_line_.clear();
  if (is_open()) close();
  if (open(path.c_str()) != 1) return false;
  int line = 0;
  while (line < count()) {
    block_starts_.push_back(line_offset(line));
    block_first_line_.push_back(line);
    int lines = 0;
    for (; line < count(); ++line) {
      if (separator(line_at(line))) {
        ++line;
        break;
      }
      ++lines;
    }
    block_lines_.push_back(static_cast<uint16_t>(std::min(lines, 65535)));
  }
  // The scan has left the current line at the end of the file; back to the first.
  set_list_size(count(), 0);
  return true;
}

int SignatureList::block_of_line(int line) const {
  if (block_starts_.empty() || line < 0 || line >= count()) return 0;
  const int32_t offset = line_offset(line);
  int block = 0;
  // Compares file offsets. A separator line lies after its block's start and before the next
  // one's, so choosing it picks the block above it.
  for (int b = 0; b < block_count(); ++b)
    if (block_starts_[static_cast<std::size_t>(b)] <= offset) block = b;
  return block;
}

std::string SignatureList::block_text(int block) {
  if (block < 0 || block >= block_count()) return {};
  const std::size_t b = static_cast<std::size_t>(block);
  std::string text;
  const int first = block_first_line_[b];
  for (int i = 0; i < block_lines_[b]; ++i) {
    if (i > 0) text += "\r\n";
    text += macros_.expand(line_at(first + i).c_str());
    // Stops expanding once the limit is reached; the last line may have gone beyond it, hence the
    // cut after the loop.
    if (static_cast<int>(text.size()) >= kSignatureMax) break;
  }
  if (static_cast<int>(text.size()) > kSignatureMax) text.resize(kSignatureMax);
  return text;
}

int SignatureList::choose_block() {
  if (block_count() == 0) return -1;
  if (block_count() < 2) return 0;
  const Attribute normal = screen_is_mono() ? 0x70 : 0x1F;
  init(5, 4, screen_last_row() - 5, screen_last_col() - 4, normal, 0x71, 0x71);
  set_margins(2, 1, 1, 1);
  set_list_size(count(), 0);
  SavedScreen screen;
  // Any end but Enter on a line counts as no choice, which the caller sees as -1.
  if (run() != key::kEnter || !has_current()) return -1;
  return block_of_line(current());
}

void SignatureList::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  draw_box(top_row, left_col, bottom_row, right_col, "", normal_attr());
  // Centres the title, its terminating zero not counted: with columns 4 to 75 the box is 72 wide
  // and the 22 characters start 25 columns in.
  put_text(top_row, left_col + (right_col - left_col + 1 - static_cast<int>(sizeof kTitle - 1)) / 2,
           kTitle, normal_attr());
  put_repeated(top_row + 1, left(), "\xC4", window_width(), normal_attr());
}

void SignatureList::draw_row(int row, Attribute attr, int is_current) {
  char line[kTextLineBufferSize];
  read_current_line(line, sizeof line);
  // A separator shows as a rule, except under the selection bar, where its text is drawn in the
  // bar's attribute so that the bar stays visible.
  if (!is_current && line[0] == '+') {
    put_repeated(row, left(), "\xC4", window_width(), kSeparatorAttr);
    return;
  }
  put_field(row, left(), macros_.expand(line), attr, window_width());
}

KeyHandling SignatureList::handle_key(KeyCode key) {
  // Both keys end the run; choose_block tells them apart by the key run() returns.
  if (key == key::kEnter || key == key::kEsc) return KeyHandling::kEndsRun;
  return TextBuffer::handle_key(key);
}

bool append_signature_block(Handle message_file, MacroContext& macros, const char* signature_path) {
  if (!signature_path || !*signature_path || !file_exists(signature_path, 0)) return false;
  SignatureList list(macros);
  if (!list.load(signature_path)) return false;
  const int block = list.choose_block();
  if (block < 0) return false;
  const std::string text = list.block_text(block);
  // An empty block, such as one between two separators, writes nothing and reports false.
  if (text.empty()) return false;
  return file_write(message_file, text.data(), static_cast<int>(text.size())) ==
         static_cast<int>(text.size());
}

}  // namespace kelpo
