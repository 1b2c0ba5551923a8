#pragma once
// A data-entry field: a fixed place on the screen bound to a text value and a picture that says
// which characters each position takes, whether letters are upper-cased, which positions are
// fixed literals, and how many columns show when the value is wider than its window.
//
// Pictures: leading functions "@S<n>" (show n columns), "@X" "@!" "@9" "@L" "@Y" "@A" "@N" "@P"
// (one mask for every position), "@R" (value without literals), "@H<c>" (hide character); or,
// without a mask function, a template with one code per position (Y L 9 X ! N A P, "|c" or any
// other character a literal, "=" the initial value's character kept as a literal).

#include <memory>
#include <string>
#include <vector>

#include "tui/screen.h"

namespace kelpo {

// Mask codes, one per position.
enum FieldMask : uint8_t {
  kMaskLiteral = 0,
  kMaskYesNo = 2,
  kMaskLogical = 4,  // T F Y N
  kMaskDigit = 8,
  kMaskAny = 16,
  kMaskUpper = 17,    // any character, upper-cased
  kMaskNumeric = 32,  // digits - + .
  kMaskAlpha = 64,
  kMaskHidden = 128,  // any character, shown as hide_char
};

struct EntryField {
  int row = 0;
  int column = 0;
  int width = 0;  // characters the value can hold
  std::string picture;
  std::vector<char> text;      // width characters, blank-padded
  std::vector<uint8_t> mask;   // mask_length codes
  std::vector<char> literals;  // mask_length entries: 0 or the fixed character
  int length = 0;              // characters of the value, 0..mask_length
  int mask_length = 0;
  int cursor = 0;
  int display_width = 0;
  int scroll = 0;  // first position shown
  int scroll_margin = 0;
  Attribute normal_attr = 0x07;
  Attribute active_attr = 0x70;
  int active = 0;
  int keep_literals = 1;
  char hide_char = 0;
  char pad_char = ' ';

  bool is_literal(int pos) const {
    return pos >= 0 && pos < mask_length && mask[pos] == kMaskLiteral;
  }
};

// attr < 0 takes the default attribute; width <= 0 takes the initial text's length; picture may
// be nullptr. Returns nullptr when memory is short.
EntryField* field_create(int row, int column, const char* initial, int attr, int width,
                         const char* picture);
void field_free(EntryField* field);

// Writes the value (length characters, literals only when kept, trailing blanks kept) and a NUL;
// `out` holds at least width + 1 bytes. Returns the number of characters written.
int field_value(const EntryField* field, char* out);
std::string field_value(const EntryField* field);

void field_display(const EntryField* field);

// Library attributes for new fields; a negative argument only reads. Return the previous value.
int set_default_attr(int attr);
int set_enhanced_attr(int attr);

// Editing steps, used by form_read and usable on their own.
bool field_accepts(const EntryField* field, int pos, unsigned char ch);
void field_type(EntryField* field, unsigned char ch, bool insert);  // drops what the mask refuses
void field_delete(EntryField* field);
void field_backspace(EntryField* field);
bool field_move_right(EntryField* field);
bool field_move_left(EntryField* field);
void field_home(EntryField* field);
void field_end(EntryField* field);
void field_clear(EntryField* field);  // all blanks, length 0, cursor at the first position

struct FieldFree {
  void operator()(EntryField* field) const { field_free(field); }
};
using FieldPtr = std::unique_ptr<EntryField, FieldFree>;

}  // namespace kelpo
