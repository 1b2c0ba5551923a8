/*
 * Lists the files and directories that match a mask in a scrolling window and turns the user's
 * choice into a path. The mask string is the picker's record of where it is: load() reads the
 * entries for it, change_directory() rewrites it, and chosen_path() joins its directory part to
 * the current entry's name. Going into a directory therefore takes change_directory(), load() and
 * a redraw, in that order. run_picker() runs one picker and leaves the result in a static buffer
 * shared by both pick functions, and ask_file_name() puts a prompt in front of the viewable one.
 */
#include "tui/file_picker.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "storage/fsort2.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/text_viewer.h"

namespace kelpo {

namespace {

constexpr int kSearchEverything = kFindAcceptAll | kAttrDirectory;
constexpr Attribute kTitleAttr = 0x78;
constexpr int kRowWidth = 78;
constexpr int kAskWidth = 54;

// "\x18" and "\x19" are the arrows up and down of code page 437.
constexpr char kViewableStatus[] =
    " ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~F3~ - View, ~Esc~ - Quit";

char g_chosen[kPathBufferSize];

bool is_dot(const char* name) {
  return std::strcmp(name, ".") == 0;
}
bool is_dot_dot(const char* name) {
  return std::strcmp(name, "..") == 0;
}

// "." and ".." lead the directories whatever other names sort before a dot, so that "." is
// always the first record and can be left out.
int entry_rank(const FileEntry& e) {
  if (!e.directory) return 3;
  if (is_dot(e.name)) return 0;
  if (is_dot_dot(e.name)) return 1;
  return 2;
}

// Compares the rank first, then the name without case, then the exact bytes. A directory "src"
// comes before a file "Alpha.txt" because 2 - 3 is negative; "A.txt" and "a.txt" tie without case
// and strcmp puts "A.txt" first.
int compare_entries(const void* a, const void* b) {
  const auto& x = *static_cast<const FileEntry*>(a);
  const auto& y = *static_cast<const FileEntry*>(b);
  if (int d = entry_rank(x) - entry_rank(y)) return d;
  if (int d = compare_nocase(x.name, y.name)) return d;
  return std::strcmp(x.name, y.name);  // names differing only in case keep one order
}

// Converts the record of the latest search step, which is shared state, so load() calls this for
// each match before it asks for the next one.
FileEntry entry_from_search() {
  const FindRecord& found = found_entry();
  FileEntry e{};
  u4ncpy(e.name, found.name, sizeof e.name);
  fixed_file_date_text(dos_year(found.date), dos_month(found.date), dos_day(found.date), e.date);
  fixed_time_text(dos_hours(found.time), dos_minutes(found.time), dos_seconds(found.time), e.time);
  e.directory = (found.attribute & kAttrDirectory) ? kAttrDirectory : 0;
  e.size = found.size;
  return e;
}

// Name and extension as a DOS listing shows them: base padded to 8, then ".EXT". Names that
// do not fit that form are shown as they are, cut to the column.
std::string listed_name(const FileEntry& e) {
  if (e.directory) return std::string(e.name) + "/";
  const char* dot = std::strrchr(e.name, '.');
  // The last dot splits the name, unless it is the first character: ".profile" is all base and has
  // no extension. `ext` counts the dot, hence the limit of 4. "README.TXT" has base 6 and ext 4
  // and becomes "README  .TXT", which fills the 12 columns.
  const std::size_t base =
      dot && dot != e.name ? static_cast<std::size_t>(dot - e.name) : std::strlen(e.name);
  const std::size_t ext = dot && dot != e.name ? std::strlen(dot) : 0;
  if (base > 8 || ext > 4) return e.name;
  std::string text(e.name, base);
  text.resize(8, ' ');
  if (ext) text += dot;
  return text;
}

// Replaces exactly `width` characters by padding the text and then cutting it, so the row keeps
// its length and later columns do not shift. `col` must lie within the row, or replace() throws.
void put_at(std::string& row, std::size_t col, const std::string& text, std::size_t width) {
  row.replace(col, width, (text + std::string(width, ' ')).substr(0, width));
}

}  // namespace

std::string file_entry_row(const FileEntry& entry) {
  std::string row(kRowWidth, ' ');
  put_at(row, 1, listed_name(entry), 12);
  // Holds any 32-bit size: at most 11 characters with the sign, plus the NUL.
  char size[16];
  if (entry.directory)
    std::snprintf(size, sizeof size, "%8s", "<DIR>");
  else
    std::snprintf(size, sizeof size, "%8ld", static_cast<long>(entry.size));
  put_at(row, 13, size, 8);
  put_at(row, 23, entry.date, 8);
  put_at(row, 33, entry.time, 6);
  return row;
}

// A null mask becomes an empty one. The options are copied, but title and empty_message remain the
// caller's pointers and must outlive the picker.
FilePicker::FilePicker(const char* mask, Form form, const FilePickerOptions& options)
    : mask_(mask ? mask : ""), form_(form), options_(options) {
  init(5, 2, 20, 41, 0x70, 0x38, 0x78);
  set_margins(3, 1, 1, 1);
}

void FilePicker::load() {
  entries_.clear();
  char name[kNameBufferSize];
  for (char* found = find_first(mask_.c_str(), kSearchEverything, name); found && *found;
       found = find_next(name))
    entries_.push_back(entry_from_search());
  // The sort gets a plain pointer and a record size, which suits FileEntry because it holds only
  // character arrays and integers.
  if (!entries_.empty())
    sort_in_memory(entries_.data(), entries_.size(), sizeof(FileEntry), compare_entries);
  if (!entries_.empty() && is_dot(entries_.front().name)) entries_.erase(entries_.begin());
  // A mask list shows and navigates by its first item.
  const std::size_t semicolon = mask_.find(';');
  if (semicolon != std::string::npos) mask_.resize(semicolon);
  // The window has to learn the new count before anything is drawn, since current_entry() indexes
  // entries_ with the window's position.
  set_list_size(static_cast<int>(entries_.size()), 0);
  to_top();
  set_bar_row(top());
}

void FilePicker::change_directory(const FileEntry& entry) {
  const std::size_t slash = mask_.rfind('/');
  if (slash == std::string::npos) return;  // no directory part to change
  const std::string file_mask = mask_.substr(slash + 1);
  const std::string dir = mask_.substr(0, slash);  // "" for the root
  if (!is_dot_dot(entry.name)) {
    mask_ = dir + "/" + entry.name + "/" + file_mask;
    return;
  }
  std::string parent;  // ends in "/" unless it is the current directory
  if (dir.empty()) {
    parent = "/";  // the root is its own parent
  } else {
    const std::size_t up = dir.rfind('/');
    const std::string last = up == std::string::npos ? dir : dir.substr(up + 1);
    if (last == ".." || last == ".")
      parent = dir + "/../";  // a relative path that already climbs: climb once more
    else if (up != std::string::npos)
      parent = dir.substr(0, up + 1);
  }
  mask_ = parent + file_mask;
}

// The pointer goes into entries_ and is no longer valid once load() has run. It is null when the
// list has no current line.
const FileEntry* FilePicker::current_entry() const {
  return has_current() ? &entries_[static_cast<std::size_t>(current())] : nullptr;
}

std::string FilePicker::chosen_path() const {
  const FileEntry* entry = current_entry();
  if (!entry) return mask_;
  const std::size_t slash = mask_.rfind('/');
  if (slash == std::string::npos) return entry->name;
  return mask_.substr(0, slash + 1) + entry->name;
}

void FilePicker::draw_title() {
  // Either branch yields a temporary string, which the reference keeps alive until the function
  // ends.
  const std::string& text = options_.title ? std::string(options_.title) : mask_;
  const int width = window_width() - 2;
  put_field(top() - 2, left() + 2, text.substr(0, static_cast<std::size_t>(width)).c_str(),
            kTitleAttr, static_cast<int>(std::min<std::size_t>(text.size(), width)));
  put_repeated(top() - 1, left() + 1, "\xC4", window_width() - 2, kTitleAttr);
}

void FilePicker::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  cast_box_shadow(top_row, left_col, bottom_row, right_col);
}

void FilePicker::draw_row(int row, Attribute attr, int is_current) {
  (void)is_current;
  // The text comes from the window's current position and not from `row`, so that position must
  // match the row being drawn.
  const FileEntry* entry = current_entry();
  draw_row_text(row, entry ? file_entry_row(*entry).c_str() : "", attr);
}

// Tells the window what became of the key. In the viewable form Enter on a file ends the run and
// F3 calls the action, whose result is not used. In the plain form Enter ends the run unless an
// action is set and returns 0.
KeyHandling FilePicker::handle_key(KeyCode key) {
  const FileEntry* entry = current_entry();
  if (!entry || (key != key::kEnter && key != key::kF3)) return KeyHandling::kIgnored;
  if (entry->directory) {
    if (key == key::kF3) return KeyHandling::kHandled;
    // load() clears the vector that `entry` points into, so the work goes on with a copy and
    // `entry` must not be used after that call.
    const FileEntry chosen = *entry;
    change_directory(chosen);
    load();
    draw_window();
    refresh(1);
    return KeyHandling::kHandled;
  }
  // A local string: an action that needs the path after it returns must copy it.
  const std::string path = chosen_path();
  if (form_ == Form::kViewable) {
    if (key == key::kEnter) return KeyHandling::kEndsRun;
    if (options_.action) options_.action(path.c_str());
    return KeyHandling::kHandled;
  }
  if (key == key::kF3) return KeyHandling::kIgnored;
  if (!options_.action) return KeyHandling::kEndsRun;
  return options_.action(path.c_str()) == 0 ? KeyHandling::kHandled : KeyHandling::kEndsRun;
}

namespace {

const char* run_picker(const char* mask, KeyCode* out_key, const FilePickerOptions& options,
                       FilePicker::Form form) {
  u4ncpy(g_chosen, mask ? mask : "", sizeof g_chosen);
  FilePicker picker(mask, form, options);
  picker.load();
  SavedScreen screen;
  if (form == FilePicker::Form::kViewable) status_line(kViewableStatus, 0x70);
  KeyCode key = 0;
  if (picker.count() == 0) {
    // load() has already shortened a mask list, so the message names its first item only.
    const std::string message = options.empty_message ? std::string(options.empty_message)
                                                      : "No file found for " + picker.mask();
    ask_choice(message.c_str(), nullptr, kAlertAttr);
  } else {
    key = picker.run();
    // This runs after Esc too, so the buffer then holds the path of the entry the bar was on. Only
    // the key tells a choice from a cancelled list.
    u4ncpy(g_chosen, picker.chosen_path().c_str(), sizeof g_chosen);
  }
  if (out_key) *out_key = key;
  return g_chosen;
}

}  // namespace

const char* pick_file(const char* mask, KeyCode* out_key, const FilePickerOptions& options) {
  return run_picker(mask, out_key, options, FilePicker::Form::kPlain);
}

const char* pick_file_viewable(const char* mask, KeyCode* out_key,
                               const FilePickerOptions& options) {
  return run_picker(mask, out_key, options, FilePicker::Form::kViewable);
}

KeyCode ask_file_name(char* buffer, int size, int ask, const char* title,
                      const char* empty_message) {
  if (!buffer || size <= 0) return key::kEsc;
  std::string name = buffer;
  KeyCode key = key::kEnter;
  if (ask) {
    char line[kAskWidth + 1] = {};
    u4ncpy(line, buffer, sizeof line);
    // "@X" keeps letter case: file names on this system are case-sensitive.
    key = ask_line(prompt_row(), " File Name : ", line, kAskWidth, "@X");
    trim_both(line, nullptr);
    name = line;
    if (key == key::kEsc || is_blank(line)) {
      // The buffer gets the trimmed line even after Esc. A blank answer can come back with Enter,
      // so a caller has to test the text as well as the key.
      u4ncpy(buffer, line, static_cast<std::size_t>(size));
      return key;
    }
  }
  if (has_wildcards(name.c_str())) {
    FilePickerOptions options;
    // The viewable form ignores this result, so the list stays open whether or not the document
    // could be shown.
    options.action = [](const char* path) { return view_document(path) ? 1 : 0; };
    options.title = title;
    options.empty_message = empty_message;
    // When nothing matches, `key` becomes 0 and the name keeps its wildcards, so callers check the
    // key before they use the buffer as a file name.
    name = pick_file_viewable(name.c_str(), &key, options);
  }
  u4ncpy(buffer, name.c_str(), static_cast<std::size_t>(size));
  return key;
}

}  // namespace kelpo
