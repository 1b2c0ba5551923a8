/*
 * Draws the fields of a form and passes keys to the field editing functions until one leaves the
 * form. In form_read() the outer loop runs once per visit to a field and the inner one reads keys
 * until `next` differs from the current index; -1 ends both. `last` hands the key that caused a
 * move to the next `before` call, and `touched` outlives the visits.
 */
#include "tui/form.h"

#include <vector>

namespace kelpo {

namespace {

constexpr int kShapeUnderline = 0;
constexpr int kShapeLowerHalf = 1;

// The nearest present entry from `from` in direction `step`; -1 when there is none. Empty
// entries are passed over in the direction of travel.
int present_from(EntryField** fields, int count, int from, int step) {
  for (int i = from; i >= 0 && i < count; i += step)
    if (fields[i]) return i;
  return -1;
}

// Hides the cursor while the handler runs, then restores the state it had. The handler's result is
// dropped, unlike that of `after`, which is called directly.
void call_hidden(const FormHandler& handler, KeyCode key, int index, EntryField** fields) {
  if (!handler) return;
  int was = show_cursor(0);
  handler(key, index, fields);
  show_cursor(was);
}

}  // namespace

KeyCode form_read(EntryField** fields, int first, int count, const FormHandler& special,
                  const FormHandler& before, const FormHandler& after) {
  if (fields == nullptr || count <= 0) return key::kDown;
  // Marks fields whose old value must be kept. Typing 2 first in a field that holds "100" clears
  // it and leaves "2"; pressing a key such as Home or Right first sets the mark, and the typing
  // then edits "100".
  std::vector<char> touched(count, 0);
  for (int i = 0; i < count; ++i) {
    if (!fields[i]) continue;
    fields[i]->active = 0;
    field_display(fields[i]);
  }
  show_cursor(1);
  set_cursor_shape(kShapeUnderline);
  bool insert = false;

  if (first < 0) first = 0;
  if (first >= count) first = count - 1;
  // If no field is present from `first` on, this is -1, the loop never starts and the form returns
  // kDown.
  int i = present_from(fields, count, first, 1);
  KeyCode last = 0;
  KeyCode result = key::kDown;

  while (i >= 0) {
    EntryField* f = fields[i];
    call_hidden(before, last, i, fields);
    f->active = 1;
    field_display(f);

    int next = i;
    while (next == i) {
      field_display(f);
      KeyCode k = poll_key(0);
      // From here on Tab is Enter for the `after` handler, `last` and the result alike.
      if (k == key::kTab) k = key::kEnter;
      switch (k) {
        case key::kHome:
          touched[i] = 1;
          field_home(f);
          break;
        case key::kEnd:
          touched[i] = 1;
          field_end(f);
          break;
        case key::kLeft:
          touched[i] = 1;
          field_move_left(f);
          break;
        case key::kRight:
          touched[i] = 1;
          field_move_right(f);
          break;
        case key::kDel:
          touched[i] = 1;
          field_delete(f);
          break;
        case key::kBackspace:
          field_backspace(f);
          break;
        case key::kIns:
          insert = !insert;
          set_cursor_shape(insert ? kShapeLowerHalf : kShapeUnderline);
          break;
        case key::kUp: {
          int prev = present_from(fields, count, i - 1, -1);
          if (prev < 0) break;  // no move from the first field
          f->active = 0;
          field_display(f);
          next = prev;
          last = k;
          break;
        }
        case key::kEnter:
        case key::kDown:
          // A refusal leaves `next` equal to `i`, so the inner loop goes on with the field still
          // active.
          if (after && after(k, i, fields) == 0) break;
          f->active = 0;
          field_display(f);
          next = present_from(fields, count, i + 1, 1);
          last = k;
          if (next < 0) result = k;
          break;
        case key::kEsc:
          f->active = 0;
          field_display(f);
          // Ends both loops without asking `after`, so a field with a refused value can still be
          // abandoned.
          next = -1;
          result = key::kEsc;
          break;
        case key::kF1:
        case key::kF9:
          call_hidden(special, k, i, fields);
          break;
        default:
          // Only single-byte characters reach the field, so the cast loses nothing; other key
          // codes are ignored.
          if (k >= 32 && k <= 255) {
            if (!touched[i]) {
              touched[i] = 1;
              field_clear(f);
            }
            field_type(f, static_cast<unsigned char>(k), insert);
          }
          break;
      }
    }
    i = next;
  }

  show_cursor(0);
  // Insert mode lasts one form: leave the normal cursor shape behind.
  set_cursor_shape(kShapeUnderline);
  return result;
}

}  // namespace kelpo
