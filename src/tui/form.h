#pragma once
// A form: the user moves through an array of entry fields and edits them until a key ends it.

#include <functional>

#include "tui/entry_field.h"

namespace kelpo {

// Receives the key, the index of the field and the field array. Only the after-field handler's
// result counts: 0 keeps the cursor in the field.
using FormHandler = std::function<int(KeyCode key, int index, EntryField** fields)>;

// Edits fields[0..count-1] starting at `first`; empty entries are passed over. F1 and F9 call
// `special`; `before` runs on entering a field, `after` on leaving it with Enter, Tab or Down.
// Returns the key that ended the form: 27 (Esc), 13 (Enter or Tab past the last field) or 24
// (Down past the last field).
KeyCode form_read(EntryField** fields, int first, int count, const FormHandler& special = {},
                  const FormHandler& before = {}, const FormHandler& after = {});

}  // namespace kelpo
