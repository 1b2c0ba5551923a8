#pragma once
// The address book: a text file the user keeps, one entry a line (a name, then "*" and a
// Fidonet address and/or "$" and an Internet address; lines starting with ";" or "*" are
// comments and remarks). The header forms pick recipients from it with F9, the viewer's
// address capture adds to it.

#include <functional>
#include <optional>
#include <string>

#include "tui/text_buffer.h"
#include "writer/header_forms.h"

namespace kelpo {

inline constexpr int kAddressNameMax = 35;
inline constexpr int kAddressFidoMax = 19;
inline constexpr int kAddressInternetMax = 67;
inline constexpr int kAddressNamePad = 26;  // the capture pads names to this width

struct AddressEntry {
  enum Kind { kEntry, kComment, kRemark };
  Kind kind = kEntry;
  std::string text;  // a comment or remark without its first character
  std::string name;
  std::string fido_address;
  std::string internet_address;  // made from the Fidonet address when the line has none
};
AddressEntry split_address_line(const char* line);

// The line the capture stores: the name padded to 26 columns, "*" (Fidonet) or "$"
// (Internet) and the address.
std::string address_entry_line(const std::string& name, const std::string& address, bool internet);

class AddressBook : public TextBuffer {
 public:
  AddressBook();

  // Opens the list over `path`; false when the file cannot be opened (the list is empty).
  bool load(const std::string& path);
  void unload();
  const std::string& path() const { return path_; }

  // Runs the list: Enter takes the entry under the bar (13), Esc gives nothing (27).
  KeyCode pick();
  const AddressEntry& chosen() const { return chosen_; }

  // Adds lines at the end of the file (written anew and renamed over it) and shows them.
  bool add_lines(const std::vector<std::string>& lines);
  // Orders the file's lines (letter case ignored, equal lines in their order) and writes it
  // anew.
  bool sort_file();

  void draw_border(int top, int left, int bottom, int right) override;
  void draw_row(int row, Attribute attr, int is_current) override;
  KeyHandling handle_key(KeyCode key) override;

 private:
  void place();

  std::string path_;
  AddressEntry chosen_;
};

// The address book of the run: loaded at start-up (and sorted when `Sort_Address` is set),
// released at the end.
AddressBook& run_address_book();
void load_run_address_book();
void release_run_address_book();

// F9 of the header forms: the run's address book on a saved screen; the chosen entry.
std::optional<AddressChoice> pick_address();
// View Address Book: the list until Esc.
void view_address_book();
// Edit address book: the file is closed, the editor runs on it, it is loaded again and, with
// `Sort_Address`, sorted.
void edit_address_book(const std::function<void(const char* path)>& editor);

// Adds a captured entry (with its remark line first when there is one) and sorts the book
// when `Sort_Address` is set. False, after telling the user, when the book was not written.
bool add_to_address_book(const std::string& entry_line, const std::string& remarks);

// The capture form: " Fido Address " or " Internet Address ". `on_f9` fills the field under
// the cursor (0 name, 1 address, 2 remarks) and returns the text, or nothing. True when
// accepted; the texts hold the edited values without trailing blanks.
struct CaptureTexts {
  std::string name, address, remarks;
};
using CaptureFill = std::function<std::optional<std::string>(int field)>;
bool address_capture_form(bool internet, CaptureTexts& texts, const CaptureFill& on_f9 = {});

}  // namespace kelpo
