/*
 * Keeps one list of sayings for the whole run and puts the chosen one at the end of a message
 * file. The list works either on an open text file or on a table in memory, and external_ decides
 * which of the two serves a read, a search or a title. After a message is written, tagline_step
 * first tries the configured outside program and then the user's pick, which may itself name such
 * a program. The list holds its file open, so code that changes that file unloads the list first
 * and loads it again afterwards.
 */
#include "writer/taglines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "external/runner.h"
#include "settings/config_record.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "storage/file_layer.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "writer/kept_text_file.h"

namespace kelpo {

namespace {

constexpr Attribute kManagerRowAttr = 0x5F;
constexpr char kExternalTitle[] = " Choose a Tagline from Following(external) : ";
constexpr char kBuiltinTitle[] = " Choose a Tagline from Following : ";
constexpr char kManagerMark[] = "[external";
constexpr char kTaglinePrefix[] = "... ";
constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kSquare = 254;  // ■ of the program line
constexpr int kCaptureBeepHz = 220;

const char* const kBuiltinTaglines[] = {
    "Kelpo: the mail waits for you, not the other way round.",
    "Read offline, answer at leisure, upload in a blink.",
    "Kelpo packs more replies into a call than you can write.",
    "Tens of thousands of messages, and not one lost.",
    "Kelpo: Bluewave, QWK, SOUP and mailboxes, one reader.",
    "My modem is fast. My offline reader is faster.",
    "Kelpo keeps your taglines, so you can keep your wits.",
    "Offline mail: the calm before the upload.",
    "Kelpo - because the phone bill matters.",
    "Written offline with Kelpo, delivered on the next call.",
};

// Made on first use, so it is gone before the file layer it closes its file through.
TaglineList& run_list() {
  static TaglineList list;
  return list;
}

std::string formatted_answer(const std::string& line, bool qwk, MacroContext& macros) {
  std::string text = format_tagline(line, qwk, true);
  // Expansion comes after the cut to kTaglineMax, so an expanded answer may be longer than that.
  if (text.find('@') != std::string::npos) text = macros.expand(text.c_str());
  return text;
}

// A "CP" answer keeps what follows its first ■ and the blanks after it.
std::string answer_text(std::string line) {
  // "CP 1 ■  Hello" gives "Hello"; a "CP" line without the square comes back whole.
  if (line.rfind("CP", 0) != 0) return line;
  const std::size_t square = line.find(static_cast<char>(kSquare));
  if (square == std::string::npos) return line;
  std::size_t from = square + 1;
  while (from < line.size() && line[from] == ' ') ++from;
  return line.substr(from);
}

// The names are relative, so the current directory is searched. tagx.tag wins over jh0.rep to
// jh9.rep, and of those the lowest digit wins; an empty result means that no answer was left.
std::string answer_file() {
  if (file_exists("tagx.tag", 0)) return "tagx.tag";
  char name[] = "jh0.rep";
  for (char d = '0'; d <= '9'; ++d) {
    name[2] = d;
    if (file_exists(name, 0)) return name;
  }
  return {};
}

bool replace_file(const std::string& path, const std::string& bytes) {
  return file_replace_with(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
}

// An outside program changed the message: a line end it left at the end goes.
void drop_trailing_line_end(const std::string& path) {
  std::string bytes;
  if (!read_text_file(path, bytes)) return;
  const std::size_t size = bytes.size();
  // LF goes before CR, so one CR LF pair is taken off at most: "text\r\n\r\n" keeps its first
  // pair. The file is written again only when something was removed.
  if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
  if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
  if (bytes.size() != size) replace_file(path, bytes);
}

}  // namespace

std::optional<ManagerEntry> manager_entry(const char* line) {
  // The mark has no closing bracket, because the label follows inside it: "[external, My
  // Tagger]tag x" gives the label "My Tagger" and the command "tag x".
  if (!line || std::strncmp(line, kManagerMark, sizeof kManagerMark - 1) != 0) return std::nullopt;
  const char* p = line + sizeof kManagerMark - 1;
  const char* close = std::strchr(p, ']');
  if (!close) return std::nullopt;
  ManagerEntry e;
  for (; p < close; ++p) {
    // Blanks and commas are skipped only while the label is still empty; later ones belong to it.
    if ((*p == ' ' || *p == ',') && e.label.empty()) continue;
    // A label that is too long is cut, and the entry stays valid.
    if (static_cast<int>(e.label.size()) < kTaglineLabelMax) e.label += *p;
  }
  e.command = close + 1;
  return e;
}

std::string format_tagline(const std::string& line, bool qwk, bool high_bit) {
  std::string text = qwk ? std::string(tagline_banner(line.c_str())) + line : kTaglinePrefix + line;
  // The limit counts the prefix too: after "... " 146 bytes of the line are left.
  if (static_cast<int>(text.size()) > kTaglineMax) text.resize(kTaglineMax);
  if (!high_bit)
    for (char& c : text) {
      // Plain char may be signed, and then no byte would compare above 128.
      const unsigned char b = static_cast<unsigned char>(c);
      if (b == kSquare)
        c = '*';
      else if (b > 128)
        c = 'X';
    }
  return text;
}

// --- the list ---

void TaglineList::place() {
  if (external_)
    init(5, 4, screen_last_row() - 5, screen_last_col() - 4, 0x70, 0x4F, 0x0C);
  else
    init(5, 4, screen_last_row() - 5, screen_last_col() - 4, 0x70, 0x4F, 0x70);
  set_margins(1, 1, 1, 1);
}

void TaglineList::load(const std::string& path) {
  // A file still open from an earlier load is closed before external_ is worked out anew.
  unload();
  // The path is kept even when the file is missing, so edit_taglines can offer it to the editor
  // and a later load can find it.
  path_ = path;
  // A file that exists but does not open also leads to the built-in list.
  external_ = !path.empty() && file_exists(path.c_str(), 0) && open(path.c_str()) == 1;
  if (!external_) {
    builtin_.assign(std::begin(kBuiltinTaglines), std::end(kBuiltinTaglines));
    set_list_size(static_cast<int>(builtin_.size()), 0);
  }
}

void TaglineList::unload() {
  if (is_open()) close();
  builtin_.clear();
  external_ = false;
  // The size goes to 0 along with the table, so no old position points into the cleared lines.
  // path_ and the last search string stay.
  set_list_size(0, 0);
}

int tagline_random_start(int drawn, int lines) {
  // This also keeps the loop below finite, since with 0 lines the halving would never get below
  // the limit. With 30 lines a drawn 100 goes to 50 and then 25, which is the result.
  if (lines < 3) return 0;
  int n = drawn < 0 ? 0 : drawn;
  while (n >= lines) n /= 2;
  return n;
}

int TaglineList::random_start() const {
  // Tested here as well, so a short list draws no number from the generator.
  if (count() < 3) return 0;
  return tagline_random_start(random_number(), count());
}

std::string TaglineList::line_at(int n) {
  // Reading works on the current line only, so the position moves to n for the read and is then
  // put back, which leaves the user's place in the list unchanged.
  const int keep = current();
  set_list_size(count(), n);
  char line[kTextLineBufferSize];
  read_current_line(line, sizeof line);
  set_list_size(count(), keep);
  return line;
}

void TaglineList::read_current_line(char* buffer, int size) {
  if (external_) {
    TextBuffer::read_current_line(buffer, size);
    return;
  }
  if (!buffer || size <= 0) return;
  buffer[0] = '\0';
  if (has_current())
    u4ncpy(buffer, builtin_[static_cast<std::size_t>(current())].c_str(),
           static_cast<std::size_t>(size));
}

void TaglineList::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  draw_box(top_row, left_col, bottom_row, right_col, "", normal_attr());
  put_text(top_row, left_col + 2, external_ ? kExternalTitle : kBuiltinTitle, normal_attr());
}

void TaglineList::draw_row(int row, Attribute attr, int is_current) {
  char line[kTextLineBufferSize];
  // The text comes from the current line and not from `row`, so the caller must have made this
  // row's line current.
  read_current_line(line, sizeof line);
  if (const std::optional<ManagerEntry> entry = manager_entry(line)) {
    char text[80];
    // The label is at most kTaglineLabelMax long, so the text needs 50 characters and fits.
    std::snprintf(text, sizeof text, "Press Enter to run [%s]", entry->label.c_str());
    put_field(row, left(), text, is_current ? attr : kManagerRowAttr, window_width());
    return;
  }
  put_field(row, left(), line, attr, window_width());
}

void TaglineList::search_builtin(bool ask) {
  // N repeats the last search and asks only when there is none; S asks each time, with the last
  // string already in the field.
  if (ask || builtin_search_.empty()) {
    char answer[20] = {};
    u4ncpy(answer, builtin_search_.c_str(), sizeof answer);
    const KeyCode key = ask_line(prompt_row(), "Enter String to Search : ", answer,
                                 static_cast<int>(sizeof answer) - 1);
    trim_both(answer, nullptr);
    if (key == key::kEsc || !*answer) {
      // Esc or a blank answer forgets the string, so the next N asks again.
      builtin_search_.clear();
      return;
    }
    builtin_search_ = answer;
  }
  // The search starts below the current line and does not wrap: from position 3 of 10 it looks at
  // 4 to 9.
  for (int line = current() + 1; line < count(); ++line) {
    if (find_text_folded(builtin_search_.c_str(),
                         builtin_[static_cast<std::size_t>(line)].c_str()) < 0)
      continue;
    set_list_size(count(), line);
    set_bar_row(top());
    draw_window();
    refresh(1);
    found_chime();
    return;
  }
  ask_choice("Requested Search Item not found...", nullptr, kAlertAttr);
}

KeyHandling TaglineList::handle_key(KeyCode key) {
  switch (key) {
    case 'S':
    case 's':
    case 'N':
    case 'n':
      // With a file the built-in table is empty, so the base class has to do the search.
      if (external_) return TextBuffer::handle_key(key);
      search_builtin(key == 'S' || key == 's');
      return KeyHandling::kHandled;
    case key::kEnter:
    case key::kEsc:
      return KeyHandling::kEndsRun;
    default:
      return KeyHandling::kIgnored;
  }
}

TaglineList& run_taglines() {
  return run_list();
}

namespace {
// Taglines count as disabled until set_taglines_disabled is called. tagline_step does not read
// this value; its caller passes the state in the options.
bool disabled_at_start = true;
}  // namespace

void set_taglines_disabled(bool disabled) {
  disabled_at_start = disabled;
}

bool taglines_disabled() {
  return disabled_at_start;
}

void load_run_taglines() {
  run_list().load(program_files().tagline_file);
}

void release_run_taglines() {
  run_list().unload();
}

// --- choosing and appending ---

TaglineChoice choose_tagline(bool qwk) {
  TaglineChoice choice;
  SavedScreen screen;
  run_list().place();
  // Without a random start the list opens at the position it was left at.
  if (config().Tagline_Random && run_list().count() >= 3) {
    const int start = run_list().random_start();
    run_list().set_list_size(run_list().count(), start);
    // The bar as far down as the line lies, so a short list is seen whole.
    run_list().set_bar_row(run_list().top() +
                           std::min(start, std::max(run_list().window_height() - 1, 0)));
  }
  // Enter on an empty list counts as no choice, just like Esc.
  if (run_list().run() != key::kEnter || !run_list().has_current()) return choice;
  char line[kTextLineBufferSize];
  run_list().read_current_line(line, sizeof line);
  choice.chosen = true;
  // Tested on the raw line, because the prefix from format_tagline would hide the mark. The
  // command is returned unformatted.
  if (const std::optional<ManagerEntry> entry = manager_entry(line)) {
    choice.manager = true;
    choice.text = entry->command;
    return choice;
  }
  choice.text = format_tagline(line, qwk, config().Tagline_HighBit != 0);
  return choice;
}

int run_tagline_manager(const std::string& command, const std::string& message_path,
                        MacroContext& macros, bool qwk) {
  std::string configured = command;
  if (is_blank(configured.c_str())) configured = config().tagline_mgr;
  // With no command at all the result 0 lets tagline_step go on to the list.
  if (is_blank(configured.c_str())) return 0;
  char program[kPathBufferSize], arguments[kPathBufferSize];
  expand_command(configured.c_str(), message_path.c_str(), program, arguments, sizeof program, 1);
  // Cleared before the program runs, so that a set bit afterwards shows that the program wrote to
  // the message.
  set_attribute_bits(message_path.c_str(), kAttrArchive, false);
  {
    SavedScreen screen;
    run_program(program, arguments, {.swap = config().Swap_on_Edit != 0, .quiet = true});
  }
  const std::string answer = answer_file();
  if (!answer.empty()) {
    std::string bytes;
    read_text_file(answer, bytes);
    // Deleted at once, or the next run would take this old answer for a new one.
    file_delete(answer.c_str());
    const std::vector<std::string> lines = text_file_lines(bytes);
    // Only the first line of the answer is used.
    const std::string first = lines.empty() ? std::string() : answer_text(lines.front());
    append_tagline(message_path, formatted_answer(first, qwk, macros));
  } else if (has_archive_bit(message_path.c_str()) == 1) {
    drop_trailing_line_end(message_path);
  }
  return 1;
}

bool append_tagline(const std::string& message_path, const std::string& line) {
  std::string bytes;
  if (!read_text_file(message_path, bytes)) return false;
  if (!bytes.empty() && static_cast<unsigned char>(bytes.back()) == kCtrlZ) bytes.pop_back();
  // An empty message gets a CR LF too, so the tagline never stands on its first line.
  if (bytes.empty() || bytes.back() != '\n') bytes += "\r\n";
  bytes += line;
  return replace_file(message_path, bytes);
}

void tagline_step(const std::string& message_path, MacroContext& macros,
                  const TaglineStepOptions& options) {
  const bool qwk = options.packet_kind == kPacketQwk;
  // A configured manager ends the step even when it left no answer; the list is not shown then.
  if (run_tagline_manager({}, message_path, macros, qwk)) return;
  std::string line;
  if (!options.disabled) {
    const TaglineChoice choice = choose_tagline(qwk);
    if (choice.manager) {
      run_tagline_manager(choice.text, message_path, macros, qwk);
      return;
    }
    if (choice.chosen) line = choice.text;
  }
  // A QWK message gets the program line even after Esc or with taglines disabled.
  if (line.empty() && qwk) line = tagline_banner(nullptr);
  if (line.empty()) return;
  if (line.find('@') != std::string::npos) line = macros.expand(line.c_str());
  append_tagline(message_path, line);
}

bool capture_tagline(const char* line) {
  if (!run_list().external()) return false;
  const char* p = line ? line : "";
  while (*p == '.' || *p == ' ') ++p;
  std::string text = p;
  // For text of blanks only the search gives npos, and npos + 1 is 0, so everything is erased and
  // the next test refuses it.
  text.erase(text.find_last_not_of(" \t") + 1);
  if (text.empty() || run_list().count() >= kTaglineFileMaxLines) return false;
  const std::string path = run_list().path();
  // The file must be closed before the line is added. It is loaded again whether or not that
  // worked, so the list stays usable.
  run_list().unload();
  const bool added = add_line_to_kept_file(path, text);
  run_list().load(path);
  if (!added) {
    show_message(("The tagline file could not be written:;" + path).c_str());
    return false;
  }
  beep(kCaptureBeepHz, 2);
  return true;
}

void view_taglines() {
  SavedScreen screen;
  run_list().place();
  run_list().run();
}

void edit_taglines(const std::function<void(const char* path)>& editor) {
  std::string path = run_list().path();
  // The path is empty only while no load has named a file; the configured one is used then.
  if (path.empty()) path = program_files().tagline_file;
  run_list().unload();
  if (editor) editor(path.c_str());
  run_list().load(path);
}

std::string random_tagline() {
  if (run_list().count() == 0) return {};
  const int n =
      run_list().count() < 3 ? std::max(run_list().current(), 0) : run_list().random_start();
  return run_list().line_at(n);
}

}  // namespace kelpo
