/*
 * Edits one line of text under a picture that says, position by position, what may be typed and
 * which characters are fixed. field_create parses the picture into the parallel mask and literals
 * arrays and copies the initial value in; the editing calls then change text, length, cursor and
 * scroll. Typing and deleting shift only the run up to the next literal, so fixed characters keep
 * their places. The editing calls draw nothing: a change shows at the next field_display, and
 * field_value reads the result out.
 */
#include "tui/entry_field.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "text/text_utils.h"

namespace kelpo {

namespace {

// Both are copied into a field by field_create, so a later change leaves existing fields as they
// are.
int g_default_attr = 0x07;
int g_enhanced_attr = 0x70;

int mask_of_function(char c) {
  switch (c) {
    case 'X':
      return kMaskAny;
    case '!':
      return kMaskUpper;
    case '9':
      return kMaskDigit;
    case 'L':
      return kMaskLogical;
    case 'Y':
      return kMaskYesNo;
    case 'A':
      return kMaskAlpha;
    case 'N':
      return kMaskNumeric;
    case 'P':
      return kMaskHidden;
    default:
      return -1;
  }
}

// Template codes are case-sensitive: a lower-case letter is a literal.
int mask_of_template(char c) {
  return c == '!' ? kMaskUpper : mask_of_function(c);
}

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Functions come first, each with its own '@'; the rest is a template with one code per position.
// "@R 99/99" clears keep_literals and gives two digits, a fixed slash and two digits. With neither
// a mask function nor a template, every position takes any character.
void parse_picture(EntryField& f, const char* initial_text, int initial_len) {
  const char* p = f.picture.c_str();
  int mask_code = -1;
  int shown = 0;
  bool had_function = false;
  for (;;) {
    // Blanks may separate one function from the next or from a template.
    if (had_function)
      while (*p == ' ') ++p;
    if (*p != '@') break;
    ++p;
    while (*p == ' ') ++p;
    if (*p == 0) break;
    char c = *p++;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    had_function = true;
    if (c == 'S') {
      // Digits stop counting once n reaches 10000 and the rest are skipped, so an overlong number
      // neither overflows nor turns into template text.
      int n = 0;
      while (is_digit(static_cast<unsigned char>(*p)) && n < 10000) n = n * 10 + (*p++ - '0');
      while (is_digit(static_cast<unsigned char>(*p))) ++p;
      shown = n;
    } else if (c == 'R') {
      f.keep_literals = 0;
    } else if (c == 'H') {
      if (*p) f.hide_char = *p++;
    } else {
      int m = mask_of_function(c);
      if (m >= 0) {
        mask_code = m;
        if (m == kMaskHidden && f.hide_char == 0) f.hide_char = '*';
      }
      // Other functions (the numeric ones) are not used by any screen; their letters are
      // skipped.
    }
  }

  // A mask function covers the whole width and wins over any template after it.
  if (mask_code >= 0) {
    f.mask_length = f.width;
    f.mask.assign(f.width, static_cast<uint8_t>(mask_code));
    f.literals.assign(f.width, 0);
  } else if (*p) {
    // pos counts field positions, not picture characters: an escaped "|9" uses two characters for
    // one position.
    for (int pos = 0; *p && pos < f.width; ++pos) {
      char c = *p++;
      int m = mask_of_template(c);
      if (c == '|' && *p) {
        f.mask.push_back(kMaskLiteral);
        f.literals.push_back(*p++);
      } else if (c == '=') {
        f.mask.push_back(kMaskLiteral);
        f.literals.push_back(pos < initial_len ? initial_text[pos] : ' ');
      } else if (m >= 0) {
        f.mask.push_back(static_cast<uint8_t>(m));
        f.literals.push_back(0);
        // A hidden position never shows its character, whatever the picture set.
        if (m == kMaskHidden && f.hide_char == 0) f.hide_char = '*';
      } else {
        f.mask.push_back(kMaskLiteral);
        f.literals.push_back(c);
      }
    }
    // A template shorter than the width also shortens the field: "99/99" leaves 5 usable positions
    // of 10.
    f.mask_length = static_cast<int>(f.mask.size());
  } else {
    f.mask_length = f.width;
    f.mask.assign(f.width, kMaskAny);
    f.literals.assign(f.width, 0);
  }

  f.display_width = shown > 0 ? shown : f.width;
  f.display_width = std::min(f.display_width, f.mask_length);
  f.scroll_margin = f.display_width / 4;
}

// Keeps the cursor inside the window after a jump. The window never scrolls past the last
// position: a cursor resting after a full value sits just right of the field rather than
// pushing the first characters out of a field that would show them all.
void keep_cursor_visible(EntryField* f) {
  if (f->cursor < f->scroll) f->scroll = f->cursor;
  if (f->display_width > 0 && f->cursor - f->scroll > f->display_width - 1)
    f->scroll = f->cursor - (f->display_width - 1);
  // With 30 positions shown in 10 cells, a cursor at 30 would ask for scroll 21; the limit is 20.
  f->scroll = std::min(f->scroll, std::max(0, f->mask_length - f->display_width));
  if (f->scroll < 0) f->scroll = 0;
}

void skip_literals_right(EntryField* f) {
  while (f->cursor < f->mask_length && f->is_literal(f->cursor)) ++f->cursor;
}

// First position after `pos` that holds a literal, else mask_length.
int next_literal(const EntryField* f, int pos) {
  int p = pos + 1;
  while (p < f->mask_length && !f->is_literal(p)) ++p;
  return p;
}

}  // namespace

int set_default_attr(int attr) {
  int old = g_default_attr;
  if (attr >= 0) g_default_attr = attr & 0xFF;
  return old;
}

int set_enhanced_attr(int attr) {
  int old = g_enhanced_attr;
  if (attr >= 0) g_enhanced_attr = attr & 0xFF;
  return old;
}

// The caller owns the result and releases it with field_free; null means memory ran out. A width
// of 0 or less takes the length of the initial text.
EntryField* field_create(int row, int column, const char* initial, int attr, int width,
                         const char* picture) {
  if (initial == nullptr) initial = "";
  int initial_len = static_cast<int>(std::strlen(initial));
  EntryField* f = new (std::nothrow) EntryField;
  if (f == nullptr) return nullptr;
  // The nothrow form covers only the object itself; filling its strings and arrays can still throw
  // bad_alloc.
  try {
    f->row = row;
    f->column = column;
    f->width = width > 0 ? width : initial_len;
    f->picture = picture ? picture : "";
    f->normal_attr = static_cast<Attribute>(attr < 0 ? g_default_attr : attr);
    f->active_attr = static_cast<Attribute>(g_enhanced_attr);
    f->text.assign(f->width, ' ');
    parse_picture(*f, initial, initial_len);
    // The value never reaches past the positions the picture defines.
    f->length = std::min({initial_len, f->width, f->mask_length});
    std::copy(initial, initial + f->length, f->text.begin());
    // Literals win over the initial text: "12-34" under "99/99" is stored as "12/34".
    for (int p = 0; p < f->mask_length; ++p)
      if (f->is_literal(p)) f->text[p] = f->literals[p];
    // A cursor on a literal could type nothing.
    skip_literals_right(f);
  } catch (const std::bad_alloc&) {
    delete f;
    return nullptr;
  }
  return f;
}

void field_free(EntryField* field) {
  delete field;
}

// out needs room for length + 1 characters. Under "@R 99/99" the value "12/34" comes out as "1234"
// and 4 is returned.
int field_value(const EntryField* f, char* out) {
  int n = 0;
  for (int p = 0; p < f->length; ++p) {
    if (f->is_literal(p)) {
      if (f->keep_literals) out[n++] = f->literals[p];
    } else {
      out[n++] = f->text[p];
    }
  }
  out[n] = 0;
  return n;
}

std::string field_value(const EntryField* f) {
  std::string out(f->width + 1, '\0');
  out.resize(field_value(f, out.data()));
  return out;
}

void field_display(const EntryField* f) {
  Attribute attr = f->active ? f->active_attr : f->normal_attr;
  for (int i = 0; i < f->display_width; ++i) {
    int p = f->scroll + i;
    unsigned char ch;
    // A literal shows even beyond length, so an empty "99/99" field still has its slash.
    if (f->is_literal(p))
      ch = static_cast<unsigned char>(f->literals[p]);
    else if (p < f->length)
      ch = (p < f->mask_length && f->mask[p] == kMaskHidden && f->hide_char)
               ? static_cast<unsigned char>(f->hide_char)
               : static_cast<unsigned char>(f->text[p]);
    else
      ch = static_cast<unsigned char>(f->pad_char);
    put_char(f->row, f->column + i, ch, attr);
  }
  set_cursor(f->row, f->column + f->cursor - f->scroll);
}

bool field_accepts(const EntryField* f, int pos, unsigned char ch) {
  if (pos < 0 || pos >= f->mask_length) return false;
  unsigned char up = ch >= 'a' && ch <= 'z' ? static_cast<unsigned char>(ch - 32) : ch;
  switch (f->mask[pos]) {
    case kMaskYesNo:
      return up == 'Y' || up == 'N';
    case kMaskLogical:
      return up == 'T' || up == 'F' || up == 'Y' || up == 'N';
    case kMaskDigit:
      return is_digit(ch);
    case kMaskAny:
    case kMaskUpper:
    case kMaskHidden:
      return true;
    case kMaskNumeric:
      return is_digit(ch) || ch == '-' || ch == '+' || ch == '.';
    case kMaskAlpha:
      return up >= 'A' && up <= 'Z';
    default:
      return false;
  }
}

// Literals are stepped over: in "99/99" the cursor goes from 1 to 3. It may end at mask_length,
// one past the last position, where field_accepts refuses every key.
bool field_move_right(EntryField* f) {
  int old = f->cursor;
  int p = f->cursor;
  if (p >= f->mask_length) return false;
  ++p;
  while (p < f->mask_length && f->is_literal(p)) ++p;
  f->cursor = p;
  if (f->cursor - f->scroll > f->display_width - 1) ++f->scroll;
  keep_cursor_visible(f);
  return f->cursor != old;
}

bool field_move_left(EntryField* f) {
  int p = f->cursor;
  if (p <= 0) return false;
  --p;
  while (p > 0 && f->is_literal(p)) --p;
  if (f->is_literal(p)) return false;  // only literals to the left: the move is undone
  f->cursor = p;
  // Scrolls before the cursor reaches the edge, so text to its left stays in view: 20 cells give a
  // margin of 5.
  if (f->cursor - f->scroll < f->scroll_margin && f->scroll > 0) --f->scroll;
  keep_cursor_visible(f);
  return true;
}

void field_home(EntryField* f) {
  f->cursor = 0;
  skip_literals_right(f);
  keep_cursor_visible(f);
}

void field_end(EntryField* f) {
  // After "12" in "99/99" length is 2, the slash, so the cursor goes on to 3.
  f->cursor = f->length;
  skip_literals_right(f);
  keep_cursor_visible(f);
}

void field_clear(EntryField* f) {
  std::fill(f->text.begin(), f->text.end(), ' ');
  for (int p = 0; p < f->mask_length; ++p)
    if (f->is_literal(p)) f->text[p] = f->literals[p];
  f->length = 0;
  f->scroll = 0;
  field_home(f);
}

void field_type(EntryField* f, unsigned char ch, bool insert) {
  int c = f->cursor;
  if (ch == 13 || !field_accepts(f, c, ch)) return;
  if (f->mask[c] == kMaskUpper) ch = to_upper_char(ch);
  if (c >= f->length) {
    // Typing beyond the value fills the gap with blanks: length 2 and cursor 5 blank positions 2
    // to 4 and make length 6.
    for (int p = f->length; p < c; ++p)
      if (!f->is_literal(p)) f->text[p] = ' ';
    f->length = std::min(c + 1, f->mask_length);
  } else if (insert) {
    // The run up to the next literal (or the end) moves right; what would land on a literal
    // or past the last position drops off.
    int limit = next_literal(f, c);
    // Inserting 9 at the start of "12/34" gives "91/34": the 2 drops off and length stays. A value
    // that ends before the limit grows by one instead. The loops copy from the right, or one
    // character would be smeared over the run.
    int end = std::min(limit, f->length);
    if (f->length < limit) {
      for (int p = end; p > c; --p) f->text[p] = f->text[p - 1];
      ++f->length;
    } else {
      for (int p = limit - 1; p > c; --p) f->text[p] = f->text[p - 1];
    }
  }
  f->text[c] = static_cast<char>(ch);
  field_move_right(f);
}

void field_delete(EntryField* f) {
  int c = f->cursor;
  if (c >= f->length || f->is_literal(c)) return;
  // Only the run up to the next literal closes up: "12/34" without its 1 becomes "2 /34", and
  // length stays 5.
  int end = std::min(next_literal(f, c), f->length);
  for (int p = c; p < end - 1; ++p) f->text[p] = f->text[p + 1];
  f->text[end - 1] = ' ';
  if (end >= f->length) {
    // The run ended the value, so the value shrinks, and literals left at its end go too: "12/3"
    // losing the 3 falls to length 2.
    --f->length;
    while (f->length > 0 && f->is_literal(f->length - 1)) --f->length;
  }
}

void field_backspace(EntryField* f) {
  // The move steps over literals, so from position 3 in "12/34" the 2 is removed and not the
  // slash.
  if (f->cursor > 0 && field_move_left(f)) field_delete(f);
}

}  // namespace kelpo
