#include "external/runner.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "storage/file_layer.h"
#include "tui/prompts.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

constexpr size_t kProgramTextLimit = 69;
constexpr Attribute kFrameAttr = 31;
constexpr Attribute kTitleAttr = 159;
constexpr Attribute kOutputAttr = 30;
constexpr int kOutputLeft = 4;
constexpr int kOutputRight = 74;

void report(const std::string& text) {
  show_failure(text);
}

std::string trim_blanks(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The framed window a redirected child writes into, and the console rules it writes by.
class OutputWindow {
 public:
  explicit OutputWindow(const char* title) {
    const int last = screen_last_row();
    top_ = 4;
    bottom_ = std::max(top_, last - 6);
    row_ = top_;
    col_ = kOutputLeft;
    if (title && *title) {
      std::string text = std::string(" << ") + title + " >> ";
      set_box_title(text.c_str(), 1, kTitleAttr);
    } else {
      set_box_title(nullptr, 0, 0);
    }
    draw_box(3, 3, bottom_ + 1, 75, nullptr, kFrameAttr);
    set_box_title(nullptr, 0, 0);
    fill_region(top_, kOutputLeft, bottom_, kOutputRight, kOutputAttr, ' ');
    screen_flush();
  }

  void write(std::string_view bytes) {
    for (char c : bytes) take(static_cast<uint8_t>(c));
    screen_flush();
  }

  void finish() {
    std::string rest;
    rest.swap(pending_);
    for (char c : rest) glyph(static_cast<uint8_t>(c));
    screen_flush();
  }

 private:
  // Children on this system speak UTF-8: a complete sequence shows as its code page 437
  // form; bytes that are not UTF-8 show as the code page 437 characters they are.
  void take(uint8_t b) {
    if (pending_.empty() && (b < 0xC2 || b > 0xF4)) {
      control_or_glyph(b);
      return;
    }
    pending_ += static_cast<char>(b);
    char32_t cp = 0;
    size_t len = utf8_decode(pending_, 0, cp);
    if (len == 0) return;
    if (len > 1) {
      int ch = cp437_from_unicode(cp);
      pending_.clear();
      glyph(ch < 0 ? '?' : static_cast<uint8_t>(ch));
      return;
    }
    std::string rest = pending_.substr(1);
    uint8_t first = static_cast<uint8_t>(pending_[0]);
    pending_.clear();
    glyph(first);
    for (char c : rest) take(static_cast<uint8_t>(c));
  }

  void control_or_glyph(uint8_t b) {
    switch (b) {
      case '\n':  // Unix lines end in a line feed alone: it also returns the carriage
        col_ = kOutputLeft;
        next_line();
        return;
      case '\r':
        col_ = kOutputLeft;
        return;
      case '\b':
        return;
      case '\t':  // to the next stop of eight, as a terminal would
        do glyph(' ');
        while ((col_ - kOutputLeft) % 8 != 0 && col_ != kOutputLeft);
        return;
      default:
        glyph(b);
    }
  }

  void glyph(uint8_t ch) {
    put_char(row_, col_, ch, kOutputAttr);
    if (++col_ > kOutputRight) {
      col_ = kOutputLeft;
      next_line();
    }
  }

  void next_line() {
    if (row_ < bottom_) {
      ++row_;
      return;
    }
    scroll_region(top_, kOutputLeft, bottom_, kOutputRight, 1, kOutputAttr, ' ');
  }

  int top_ = 0, bottom_ = 0, row_ = 0, col_ = 0;
  std::string pending_;
};

// Everything the screen looked like before a child, put back afterwards.
class ScreenGuard {
 public:
  ScreenGuard() : target_(draw_target()), cursor_shown_(cursor_visible()) {
    set_draw_target(nullptr);
  }
  ~ScreenGuard() {
    show_cursor(cursor_shown_);
    set_draw_target(target_);
  }
  ScreenGuard(const ScreenGuard&) = delete;
  ScreenGuard& operator=(const ScreenGuard&) = delete;

 private:
  Cell* target_;
  int cursor_shown_;
};

// The spawner's result: 0, the child's non-zero exit code in the low byte (class 0), or an
// error class in the high byte when it could not start the program.
int spawner_result(const ChildOutcome& outcome) {
  if (outcome.started) return outcome.exit_code & 0xFF;
  if (outcome.dos_error == kDosFileNotFound || outcome.dos_error == kDosPathNotFound) return 2 << 8;
  if (outcome.dos_error == kDosNotEnoughMemory) return 1 << 8;
  return 3 << 8;
}

void report_start_failure(const ChildOutcome& outcome, const std::string& path) {
  const char* text = outcome.dos_error == kDosFileNotFound ? "Program not found"
                     : outcome.dos_error == kDosNotEnoughMemory
                         ? "Not enough memory to execute"
                         : "Problem encountered while execute";
  report(std::string(text) + "(" + path + ")");
}

}  // namespace

std::vector<std::string> split_argument_words(const std::string& text) {
  return split_words(text, " \t,");
}

std::vector<std::string> expand_argument_words(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const std::string& word : words) {
    // A name that holds a wildcard and exists is that file itself (packets may come with
    // such names; DOS names could not have them).
    DosEntry existing;
    if (!has_wildcards(word.c_str()) || dos_entry_of(word, existing) == 0) {
      out.push_back(word);
      continue;
    }
    size_t slash = word.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
    std::vector<DosEntry> entries;
    // Plain files only, as a DOS program's own search would have found them.
    if (find_dos_entries(word, 0, entries) != 0 || entries.empty()) {
      out.push_back(word);
      continue;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DosEntry& a, const DosEntry& b) { return a.name < b.name; });
    for (const DosEntry& e : entries) {
      std::string name = dir + e.name;
      if (dir.empty() && !name.empty() && name[0] == '-') name = "./" + name;
      out.push_back(name);
    }
  }
  return out;
}

// These messages stay until a key is pressed: callers redraw their screens as soon as they
// get control back, which would take a box that does not wait away unseen.
void show_failure(const std::string& text) {
  if (screen_backend())
    ask_key(prompt_row(), text.c_str(), "", kAlertAttr);
  else
    message_box(text.c_str(), kAlertAttr);
}

const char* spawner_message(int result) {
  switch ((result >> 8) & 0xFF) {
    case 1:
      return "no space for swapping";
    case 2:
      return "Program file not found";
    case 3:
      return "DOS-error calling EXEC";
    case 4:
      return "Error allocating environment buffer";
    default:
      return "Other error in swapping";
  }
}

bool run_program(const char* program, const char* arguments, const RunOptions& options) {
  bool swap = options.swap || dos_version() > 6;
  bool redirect = options.redirect;
  const char* title = options.title;
  const bool quiet = options.quiet;
  ScreenGuard screen_state;

  std::string text(program ? program : "");
  if (text.size() > kProgramTextLimit) text.resize(kProgramTextLimit);
  text = trim_blanks(text);
  const size_t blank = text.find_first_of(" \t");
  const std::string word = text.substr(0, blank);
  const std::string extra = blank == std::string::npos ? std::string() : text.substr(blank);

  // The program's path, found the DOS way: a bare name through PATH only, never in the
  // current directory.
  std::string path;
  if (word.empty()) {
    path = env_lookup("comspec");
  } else if (word.find('/') != std::string::npos) {
    path = word;
  } else {
    char found[kPathBufferSize];
    search_path(word.c_str(), found);
    if (!*found) {
      report(word + " not found...");
      return true;
    }
    path = found;
  }
  if (!word.empty()) {
    std::string real;
    DosEntry entry;
    if (resolve_existing(path, real) != 0 || dos_entry_of(real, entry) != 0 ||
        (entry.attributes & kAttrDirectory)) {
      report(path + " Can not be located...");
      return true;
    }
    path = real;
  }
  const std::string command_text = trim_blanks(path + extra);

  // argv[0] is the file name without its directory. Programs here have no extension to
  // drop: a multi-call program may even choose its work by the full name.
  std::vector<std::string> argv{base_name(path)};
  for (std::string& w :
       expand_argument_words(split_argument_words(extra + " " + (arguments ? arguments : ""))))
    argv.push_back(std::move(w));

  std::string saved_dir;
  const bool have_dir = get_current_dir(saved_dir);
  auto restore_dir = [&] {
    if (have_dir) change_dir(saved_dir);
  };

  if (word.empty() && !swap) {
    // The interactive command interpreter: how the user left it is no error of ours.
    screen_suspend();
    ChildOutcome outcome = run_child(path, argv);
    screen_resume();
    if (!outcome.started) report_start_failure(outcome, path);
    restore_dir();
    return true;
  }

  if (swap) redirect = false;
  ChildOutcome outcome;
  if (redirect) {
    OutputWindow window(title);
    outcome = run_child(path, argv, [&](std::string_view bytes) { window.write(bytes); });
    window.finish();
  } else {
    fill_screen(0x07, " ");
    set_cursor(0, 0);
    screen_suspend();
    outcome = run_child(path, argv);
    screen_resume();
  }

  int result = 0;
  if (swap) {
    result = spawner_result(outcome);
    // The interpreter's exit code is whatever the user's last command left.
    if (word.empty() && outcome.started) result = 0;
    if (result != 0) report(std::string(spawner_message(result)) + "(" + path + ")");
  } else if (!outcome.started) {
    result = -1;
    report_start_failure(outcome, path);
  } else {
    result = outcome.exit_code;
    if (result > 0 && !quiet) report(command_text + " return errorlevel " + std::to_string(result));
  }
  restore_dir();
  return result == 0;
}

}  // namespace kelpo
