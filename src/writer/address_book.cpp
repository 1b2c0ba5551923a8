/*
 * Keeps the address book as a plain text file and shows it through a TextBuffer list. A line is
 * parsed into an AddressEntry when it is drawn or chosen, so the file stays the one store and no
 * parsed table has to be kept in step with it. One book serves the whole run: loading sets its
 * path, and adding, sorting and outside editing release the open file, change it and load it
 * again. The capture form at the end only edits texts; storing them is a separate call.
 */
#include "writer/address_book.h"

#include <algorithm>
#include <cstring>

#include "settings/config_record.h"
#include "settings/program_files.h"
#include "settings/settings.h"
#include "text/text_utils.h"
#include "tui/form.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "writer/kept_text_file.h"

namespace kelpo {

namespace {

constexpr Attribute kCommentAttr = 0x30;
constexpr Attribute kRemarkAttr = 0x20;
constexpr char kTitle[] = " << Address Book >> ";

std::string trimmed_right(std::string s) {
  // For a string of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The address after a marker: up to the other marker, a blank or the end.
std::string address_after(const char* marker, char stop, std::size_t most) {
  std::string out;
  for (const char* p = marker + 1; *p && *p != stop && *p != ' ' && *p != '\t'; ++p) {
    if (out.size() == most) break;
    out += *p;
  }
  return out;
}

// Overwrites part of a row without changing its length: the text is cut to its width and to what
// is left of the row. A column beyond the row is skipped, since replace would throw there.
void put_at(std::string& row, std::size_t column, const std::string& text, std::size_t width) {
  if (column >= row.size()) return;
  const std::size_t n = std::min({text.size(), width, row.size() - column});
  row.replace(column, n, text, 0, n);
}

// Made on first use, so it is gone before the file layer it closes its file through.
AddressBook& run_book() {
  static AddressBook book;
  return book;
}

}  // namespace

// The first character decides the kind, so a line starting with "*" is a remark and never a
// nameless Fidonet entry. For entries, "AB  *12$xy" gives the name "AB", the Fidonet address "12"
// and the Internet address "xy". A null line gives an empty entry.
AddressEntry split_address_line(const char* line) {
  AddressEntry e;
  const char* text = line ? line : "";
  if (*text == ';' || *text == '*') {
    e.kind = *text == ';' ? AddressEntry::kComment : AddressEntry::kRemark;
    e.text = text + 1;
    return e;
  }
  const char* star = std::strchr(text, '*');
  const char* dollar = std::strchr(text, '$');
  // The markers may come in either order; the name ends at whichever is first, or at the line's
  // end when there is none.
  const char* first = star && dollar ? std::min(star, dollar) : star ? star : dollar;
  const std::size_t name_length =
      first ? static_cast<std::size_t>(first - text) : std::strlen(text);
  e.name = trimmed_right(std::string(text, std::min<std::size_t>(name_length, kAddressNameMax)));
  if (star) e.fido_address = address_after(star, '$', kAddressFidoMax);
  if (dollar) e.internet_address = address_after(dollar, '*', kAddressInternetMax);
  if (!e.fido_address.empty() && e.internet_address.empty())
    e.internet_address = fidonet_internet_address(e.fido_address.c_str(), e.name.c_str());
  return e;
}

// Names shorter than the pad width bring the marker to column 26: a name of 5 characters gets 21
// blanks. One of 30 gets none and pushes the marker to column 30. The blanks are dropped again
// when split_address_line reads the name.
std::string address_entry_line(const std::string& name, const std::string& address, bool internet) {
  std::string line = name.substr(0, kAddressNameMax);
  if (line.size() < kAddressNamePad) line.resize(kAddressNamePad, ' ');
  line += internet ? '$' : '*';
  line += address;
  return line;
}

AddressBook::AddressBook() = default;

// Placed when used: the screen's size is known only once it is open.
void AddressBook::place() {
  const int bottom = screen_last_row() - 5;
  if (screen_is_mono())
    init(5, 4, bottom, screen_last_col() - 4, ui_colors.list_text, ui_colors.list_bar,
         ui_colors.list_third);
  else
    init(5, 4, bottom, screen_last_col() - 4, 0x2F, 0x70, 0x0C);
  // The 3 keeps the list rows below the frame, the headings and the rule, which draw_border puts
  // on the window's first three rows.
  set_margins(3, 1, 1, 1);
}

// The path is kept even when opening fails, so that later adding or editing still knows which file
// is meant.
bool AddressBook::load(const std::string& path) {
  if (is_open()) close();
  path_ = path;
  return open(path.c_str()) == 1;
}

void AddressBook::unload() {
  if (is_open()) close();
}

// The last choice is cleared first, so leaving the list without one cannot hand out an old entry.
// Enter on an empty list is reported as Esc, and callers therefore have just two results to tell
// apart.
KeyCode AddressBook::pick() {
  chosen_ = AddressEntry{};
  place();
  SavedScreen screen;
  const KeyCode key = run();
  if (key != key::kEnter || !has_current()) return key::kEsc;
  char line[kTextLineBufferSize];
  read_current_line(line, sizeof line);
  chosen_ = split_address_line(line);
  return key::kEnter;
}

// The list's own file is closed before the lines are written, because the writer replaces the file
// under that name. After a failed line the later ones are not tried, while those already written
// stay. The book is loaded again in both cases; the bar goes to the last line on success and back
// to its former row otherwise.
bool AddressBook::add_lines(const std::vector<std::string>& lines) {
  const int keep = current();
  unload();
  bool ok = true;
  for (const std::string& l : lines) ok = ok && add_line_to_kept_file(path_, l);
  load(path_);
  set_list_size(count(), ok ? count() - 1 : keep);
  return ok;
}

// Compares whole lines, comments and remarks included, so their leading marker takes part in the
// order. The result tells whether the file was read and, if it needed sorting, written; it does
// not cover the loading afterwards.
bool AddressBook::sort_file() {
  std::string bytes;
  if (!read_text_file(path_, bytes)) return false;
  std::vector<std::string> lines = text_file_lines(bytes);
  const auto before = [](const std::string& a, const std::string& b) {
    return compare_folded(a.c_str(), b.c_str()) < 0;
  };
  // A book already in order is left untouched (it is sorted at every start).
  if (std::is_sorted(lines.begin(), lines.end(), before)) return true;
  std::stable_sort(lines.begin(), lines.end(), before);
  unload();
  const bool ok = write_kept_lines(path_, lines);
  load(path_);
  return ok;
}

void AddressBook::draw_border(int top_row, int left_col, int bottom_row, int right_col) {
  draw_box(top_row, left_col, bottom_row, right_col, "", normal_attr());
  // Centres the title over the frame; sizeof counts the closing zero, hence the - 1. With a frame
  // from column 4 to 75 the 20 characters start at 4 + (72 - 20) / 2 = 30.
  put_text(top_row, left_col + (right_col - left_col + 1 - static_cast<int>(sizeof kTitle - 1)) / 2,
           kTitle, normal_attr());
  std::string heading(static_cast<std::size_t>(window_width()), ' ');
  // The headings stand over the columns the rows use (counted from the frame, they are 38 and
  // 60): the Fidonet address first, then the Internet one.
  put_at(heading, 37, "FIDO address", 12);
  put_at(heading, 59, "Internet", 8);
  put_field(top_row + 1, left(), heading.c_str(), normal_attr(), window_width());
  put_repeated(top_row + 2, left(), "\xC4", window_width(), normal_attr());
}

// Draws the line at current, so the row being drawn must be the current one when this is called.
void AddressBook::draw_row(int row, Attribute attr, int is_current) {
  char line[kTextLineBufferSize];
  read_current_line(line, sizeof line);
  const AddressEntry e = split_address_line(line);
  std::string text(static_cast<std::size_t>(std::max(window_width(), 0)), ' ');
  if (e.kind != AddressEntry::kEntry) {
    put_at(text, 1, e.text, text.size());
    // The row under the bar keeps the bar's colour; otherwise the bar would vanish on comments and
    // remarks.
    if (!is_current && !screen_is_mono())
      attr = e.kind == AddressEntry::kComment ? kCommentAttr : kRemarkAttr;
  } else {
    put_at(text, 1, e.name, kAddressNameMax);
    // With a Fidonet address both columns are filled, and the Internet address is cut to 18
    // characters on the screen only. Without one the Internet address starts in the first column
    // and may use the rest of the row.
    if (!e.fido_address.empty()) {
      put_at(text, 37, e.fido_address, 20);
      put_at(text, 59, e.internet_address, 18);
    } else {
      put_at(text, 37, e.internet_address, text.size());
    }
  }
  put_field(row, left(), text.c_str(), attr, window_width());
}

// Esc and Enter both end the list here; pick tells them apart by the key that run returns.
KeyHandling AddressBook::handle_key(KeyCode key) {
  switch (key) {
    case 'S':
    case 's':
      search_text(1);
      return KeyHandling::kHandled;
    case 'N':
    case 'n':
      search_text(0);
      return KeyHandling::kHandled;
    case key::kEsc:
    case key::kEnter:
      return KeyHandling::kEndsRun;
    default:
      return KeyHandling::kIgnored;
  }
}

AddressBook& run_address_book() {
  return run_book();
}

void load_run_address_book() {
  run_book().load(address_book_path(config().Address_Book));
  if (config().Sort_Address && run_book().is_open()) run_book().sort_file();
}

void release_run_address_book() {
  run_book().unload();
}

std::optional<AddressChoice> pick_address() {
  if (run_book().pick() != key::kEnter) return std::nullopt;
  const AddressEntry& e = run_book().chosen();
  // A comment or remark is no recipient: the form keeps what it holds.
  if (e.kind != AddressEntry::kEntry) return std::nullopt;
  return AddressChoice{e.name, e.fido_address, e.internet_address};
}

// Enter closes this view as well as Esc; the entry it takes is simply not used.
void view_address_book() {
  run_book().pick();
}

void edit_address_book(const std::function<void(const char* path)>& editor) {
  const std::string path =
      run_book().path().empty() ? address_book_path(config().Address_Book) : run_book().path();
  // The list must let go of the file before the editor runs, and its line table is stale
  // afterwards, so it is built anew by the load that follows.
  run_book().unload();
  if (editor) editor(path.c_str());
  run_book().load(path);
  if (config().Sort_Address && run_book().is_open()) run_book().sort_file();
}

bool add_to_address_book(const std::string& entry_line, const std::string& remarks) {
  // add_lines writes to the book's path, so a book not loaded yet gets the configured path first.
  if (run_book().path().empty()) run_book().load(address_book_path(config().Address_Book));
  std::vector<std::string> lines;
  if (!remarks.empty()) lines.push_back("*" + remarks);
  lines.push_back(entry_line);
  bool ok = run_book().add_lines(lines);
  if (ok && config().Sort_Address) ok = run_book().sort_file();
  if (!ok) show_message(("The address book could not be written:;" + run_book().path()).c_str());
  return ok;
}

bool address_capture_form(bool internet, CaptureTexts& texts, const CaptureFill& on_f9) {
  constexpr Attribute kBoxAttr = 14, kLabelAttr = 10, kFieldAttr = 15;
  SavedScreen screen;
  draw_box(8, 1, 16, 78, "", kBoxAttr);
  const char* title = internet ? " Internet Address " : " Fido Address ";
  put_text(8, (80 - static_cast<int>(std::strlen(title))) / 2, title, kBoxAttr);
  put_text(10, 3, "Name :", kLabelAttr);
  put_text(12, 3, "Addrs:", kLabelAttr);
  put_text(14, 3, "Rmks :", kLabelAttr);
  status_line(" ~Enter~ - Accept, ~\x18,\x19~ - Move, ~F9~ - Capture, ~Esc~ - Quit", 0x70);
  FieldPtr fields_owned[3] = {
      FieldPtr(field_create(10, 10, texts.name.c_str(), kFieldAttr, kAddressNameMax, "@X")),
      FieldPtr(field_create(12, 10, texts.address.c_str(), kFieldAttr, internet ? 68 : 20, "@X")),
      FieldPtr(field_create(14, 10, texts.remarks.c_str(), kFieldAttr, 68, "@X")),
  };
  EntryField* fields[3] = {fields_owned[0].get(), fields_owned[1].get(), fields_owned[2].get()};
  // F9 replaces the field's content by typing the captured text into it, then puts the cursor at
  // its start. The cast keeps characters above 127 from turning negative. When the capture gives
  // nothing, the field keeps its text.
  const FormHandler special = [&](KeyCode key, int index, EntryField** all) {
    if (key != key::kF9 || !on_f9) return 1;
    const std::optional<std::string> text = on_f9(index);
    EntryField* f = all[index];
    if (!text || !f) return 1;
    field_clear(f);
    for (char c : *text) field_type(f, static_cast<unsigned char>(c), false);
    field_home(f);
    field_display(f);
    return 1;
  };
  const KeyCode key = form_read(fields, 0, 3, special);
  // Esc leaves the caller's texts as they were; they are written only on acceptance.
  if (key == key::kEsc) return false;
  texts.name = trimmed_right(fields[0] ? field_value(fields[0]) : std::string());
  texts.address = trimmed_right(fields[1] ? field_value(fields[1]) : std::string());
  texts.remarks = trimmed_right(fields[2] ? field_value(fields[2]) : std::string());
  return true;
}

}  // namespace kelpo
