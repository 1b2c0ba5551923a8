#pragma once
// The machinery the three header forms share: the frame, the fields over a record copy, the
// status line, blank checks and the form loop.

#include <string>
#include <vector>

#include "tui/entry_field.h"
#include "tui/form.h"
#include "tui/saved_screen.h"
#include "writer/header_forms.h"

namespace kelpo::header_form {

inline constexpr Attribute kFrameAttr = 0x70;
inline constexpr Attribute kBackgroundAttr = 0x35;

// The box from `top` to `bottom` (columns 1 to 78) with its inside cleared from column
// `clear_left` to 77, and the forms' status line.
void draw_frame(int top, int bottom, int clear_left);

class Fields {
 public:
  // Adds a field over `buffer` (size bytes); returns its index.
  int add(int row, int column, const char* buffer, int width, const char* picture);
  // The field's text without trailing blanks.
  std::string value(int index) const;
  void set_value(int index, const std::string& text);
  KeyCode run(int first, const FormHandler& special, const FormHandler& after);
  int count() const { return static_cast<int>(fields_.size()); }

 private:
  std::vector<FieldPtr> owned_;
  std::vector<EntryField*> fields_;
};

// "<label> field should not be left blank" when empty; true when the field may be left.
bool check_not_blank(const std::string& value, const char* label);
// For an empty subject: "Do you really want to leave the subject blank".
bool accept_blank_subject(const std::string& value);
void show_alert(const std::string& text);
void copy_text(char* field, std::size_t size, const std::string& value);
template <std::size_t N>
void copy_text(char (&field)[N], const std::string& value) {
  copy_text(field, N, value);
}
// The address book's entry, or nothing when the user left it with Esc.
std::optional<AddressChoice> choose_address(const HeaderFormHooks& hooks);
void show_help(const HeaderFormHooks& hooks, const char* topic);
// The area's flags and the time stamp, set on every accepted form.
void stamp(ReplyRecord& record, const AreaInfo& area);

}  // namespace kelpo::header_form
