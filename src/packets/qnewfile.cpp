/*
 * Shows a packet's list of new files in a scrolling window, lets the user mark lines and appends
 * the marked names to a file request list. The options built from the packet header decide whether
 * marking is offered and whether a zero limit blocks it. Marks are kept by line number in a bitmap
 * beside the text buffer, and become names only when the window's run ends. Nothing is written
 * unless the user confirms, and the caller learns from the result how the visit ended.
 */
#include "packets/qnewfile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "packets/file_requests.h"
#include "settings/identity.h"
#include "storage/file_layer.h"
#include "storage/qbitmap.h"
#include "text/text_utils.h"
#include "tui/ansi_renderer.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/text_buffer.h"

namespace kelpo {

namespace {

constexpr uint8_t kMarkGlyph = 251;  // √
constexpr int kSystemNameShown = 19;
// "\x18,\x19" are the arrows up and down of code page 437.
constexpr char kStatusWithRequests[] =
    " ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~Space~-Freq, ^S-Search, ^N-Next, ~Esc~-Quit";
// Leaves out the Space hint, because handle_key swallows that key when requests aren't offered.
constexpr char kStatusWithoutRequests[] =
    " ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ^S - Search, ^N - Next, ~Esc~ - Quit";

// The header fields have a fixed width and may lack a terminator, so the length is bounded before
// blanks are cut. "SYSOP   " becomes "SYSOP", and a field of blanks becomes empty.
std::string without_trailing_blanks(const char* text, std::size_t most) {
  std::string s(text, strnlen(text, most));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class NewFilesWindow : public TextBuffer {
 public:
  // Only a reference to the options is kept, so they must outlive the window.
  explicit NewFilesWindow(const NewFilesOptions& options) : options_(options) {}

  // Sized once the list is open: two positions a line, as the list may grow while shown.
  void make_marks() { marks_ = std::make_unique<MarkBitmap>(static_cast<uint32_t>(count()) * 2); }
  // Answers false before the bitmap exists and for lines outside its range, so drawing can ask
  // about any line.
  bool marked(int line) const {
    return marks_ && line >= 0 && static_cast<uint32_t>(line) <= marks_->max_rec &&
           marks_->test(static_cast<uint32_t>(line));
  }

  void draw_row(int row, Attribute attr, int is_current) override {
    char line[kTextLineBufferSize];
    read_current_line(line, sizeof line);
    char plain[kTextLineBufferSize + 1];
    strip_ansi(line, plain, sizeof plain);
    // A move to the start of a line shows as a blank within the row.
    for (char* p = plain; *p; ++p)
      if (*p == '\n') *p = ' ';
    // The first column is reserved for the mark, so the text stays aligned whether or not a line
    // is marked. The mark colour is skipped on the current row, which keeps the bar's own colour,
    // and on mono screens, where the glyph alone shows the mark.
    const bool mark = has_current() && marked(current());
    std::string text(1, mark ? static_cast<char>(kMarkGlyph) : ' ');
    text += plain;
    if (mark && !is_current && !screen_is_mono()) attr = fg_with_bg(ui_colors.flag_fg_third, attr);
    draw_row_text(row, text.c_str(), attr);
  }

  // Enter is swallowed here so the base class never sees it; keys other than Enter and Space go on
  // to the base class for moving and searching.
  KeyHandling handle_key(KeyCode key) override {
    if (key == key::kEnter) return KeyHandling::kHandled;
    if (key != key::kSpace) return TextBuffer::handle_key(key);
    if (!options_.requests_offered || !has_current()) return KeyHandling::kHandled;
    if (options_.max_requests == 0) {
      char message[200];
      std::snprintf(message, sizeof message,
                    "The Freq limit in %s has been set to 0,;Ask your sysop %s first",
                    options_.system_name.substr(0, kSystemNameShown).c_str(),
                    options_.sysop_name.c_str());
      ask_choice(message, nullptr, kAlertAttr);
      return KeyHandling::kHandled;
    }
    // A line past the bitmap's range can be shown but not marked.
    if (static_cast<uint32_t>(current()) <= marks_->max_rec)
      marks_->toggle(static_cast<uint32_t>(current()));
    draw_line(1);
    return KeyHandling::kHandled;
  }

  // The names of the marked lines, first to last.
  std::vector<std::string> marked_names() {
    // Lines can be read only through the current position, so the loop moves it to each marked
    // line in turn and puts the old position back afterwards. The window must still be open.
    std::vector<std::string> names;
    const int keep = current();
    for (int line = 0; line < count(); ++line) {
      if (!marked(line)) continue;
      set_list_size(count(), line);
      char text[kTextLineBufferSize];
      read_current_line(text, sizeof text);
      char plain[kTextLineBufferSize + 1];
      strip_ansi(text, plain, sizeof plain);
      names.push_back(file_request_name(plain));
    }
    set_list_size(count(), keep);
    return names;
  }

 private:
  const NewFilesOptions& options_;
  std::unique_ptr<MarkBitmap> marks_;
};

}  // namespace

// Decides from the fifth line, which the loop leaves in the buffer. A list that can't be opened or
// has fewer than five lines counts as having no new files.
bool has_new_files(const std::string& list_path) {
  const Handle h = file_open(list_path.c_str(), kOpenRead);
  if (h < 0) return false;
  char line[2049];
  int read = 0;
  while (read < 5 && !file_at_end(h)) {
    read_line(h, line);
    ++read;
  }
  file_close(h);
  if (read < 5) return false;
  char plain[2049];
  strip_ansi(line, plain, sizeof plain);
  trim_left(plain, nullptr);
  // Room for the twelve characters of "NO NEW FILES" and the terminator, so text after that phrase
  // doesn't affect the comparison.
  char start[13] = {};
  u4ncpy(start, plain, sizeof start);
  return compare_nocase(start, "NO NEW FILES") != 0;
}

NewFilesOptions new_files_options(const InfHeader& header, int kind, const std::string& list_path,
                                  const std::string& request_file) {
  NewFilesOptions o;
  o.list_path = list_path;
  o.request_file = request_file;
  // QWK packets get the list for viewing only.
  o.requests_offered = kind != kPacketQwk;
  o.max_requests = header.max_file_requests;
  o.system_name = without_trailing_blanks(header.system_name, sizeof header.system_name);
  o.sysop_name = without_trailing_blanks(header.sysop_name, sizeof header.sysop_name);
  return o;
}

NewFilesEnd show_new_files(const NewFilesOptions& options) {
  if (!file_exists(options.list_path.c_str(), 0)) {
    ask_choice("no new files list in this packet, press any key please", nullptr, kAlertAttr);
    return NewFilesEnd::kNoList;
  }
  NewFilesWindow window(options);
  window.init(3, 2, screen_last_row() - 5, screen_last_col() - 3, ui_colors.list_text,
              ui_colors.list_bar, ui_colors.list_third);
  window.set_margins(1, 1, 1, 1);
  window.set_shadowed(true);
  // Declared outside the block because the names are still needed after the window and saved
  // screen are gone.
  std::vector<std::string> names;
  {
    SavedScreen screen;
    if (!window.open(options.list_path.c_str())) {
      ask_choice("no new files list in this packet, press any key please", nullptr, kAlertAttr);
      return NewFilesEnd::kNoList;
    }
    // The bitmap takes its size from the line count, so this has to follow a successful open and
    // precede the run.
    window.make_marks();
    // The first five lines are the list's heading; the files start on the sixth.
    if (window.count() > 5) {
      window.set_list_size(window.count(), 5);
      // Positions count from zero, so 5 is the sixth line. The bar goes five rows below the top to
      // match, or to the bottom row if the window is too short.
      window.set_bar_row(std::min(window.top() + 5, window.bottom()));
    }
    status_line(options.requests_offered ? kStatusWithRequests : kStatusWithoutRequests,
                options.status_attr);
    window.run();
    // Names are gathered before the window closes, since they are read from its lines. Any answer
    // other than 1 empties the list, which then ends the same way as marking nothing.
    names = window.marked_names();
    if (!names.empty() &&
        ask_yes_no("Some lines have been marked for file request, save", kAlertAttr) != 1)
      names.clear();
    window.close();
  }
  if (names.empty()) return NewFilesEnd::kClosed;
  if (!append_file_requests(options.request_file, names)) {
    const std::string message = "Can not write the file request list " + options.request_file;
    ask_choice(message.c_str(), nullptr, kAlertAttr);
    return NewFilesEnd::kSaveFailed;
  }
  return NewFilesEnd::kRequested;
}

}  // namespace kelpo
