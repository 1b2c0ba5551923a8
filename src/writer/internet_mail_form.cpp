// The Internet mail form of Internet and SOUP packets.
#include <cstring>

#include "platform/dos_files.h"
#include "storage/file_layer.h"
#include "tui/file_picker.h"
#include "writer/header_form.h"
#include "writer/header_forms.h"

namespace kelpo {

using namespace header_form;

namespace {

// The labels are six characters wide and fill columns 3 to 8. The form clears its inside from
// column 9, so they keep the frame's colour and the fields begin one column into the cleared part.
constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 10;

// A "#" value names a file of addresses; a mask there is chosen from the file picker. False
// when the user left the picker without a file.
bool resolve_address_file(Fields& fields, int index) {
  const std::string value = fields.value(index);
  // Only a mask needs the picker: "#list.txt" passes as it is, while "#*.txt" opens the picker on
  // "*.txt" and the chosen name goes back into the field behind a new "#".
  if (value.size() < 2 || value[0] != '#' || !has_wildcards(value.c_str() + 1)) return true;
  KeyCode key = 0;
  const std::string chosen = pick_file(value.c_str() + 1, &key);
  if (key != key::kEnter) return false;
  fields.set_value(index, "#" + chosen);
  return true;
}

}  // namespace

KeyCode internet_mail_form(ReplyRecord& record, const AreaInfo& area, int first_row,
                           const HeaderFormHooks& hooks) {
  ReplyRecord copy = record;
  // Cleared in the copy alone: an accepted form hands back a record without a Fidonet address, and
  // Esc leaves the caller's address as it was.
  copy.fido_address[0] = '\0';
  const int top = first_row;

  SavedScreen screen;
  // With first_row 9 the box runs from row 8 to row 16 and the seven fields stand on rows 9 to 15.
  draw_frame(top - 1, top + 7, 9);
  const char* labels[] = {"From :", "To   :", "Addrs:", "Subj :", "Cc   :", "Bcc  :", "F/A  :"};
  for (int i = 0; i < 7; ++i) put_text(top + i, kLabelColumn, labels[i], kFrameAttr);

  Fields fields;
  const int from = fields.add(top, kFieldColumn, copy.from, 35, "@X");
  const int to = fields.add(top + 1, kFieldColumn, copy.to, 35, "@X");
  const int address = fields.add(top + 2, kFieldColumn, copy.internet_address, 71, "@S68");
  const int subject = fields.add(top + 3, kFieldColumn, copy.subject, 71, "@S68");
  const int cc = fields.add(top + 4, kFieldColumn, copy.cc, 80, "@S68");
  const int bcc = fields.add(top + 5, kFieldColumn, copy.bcc, 80, "@S68");
  const int attach = fields.add(top + 6, kFieldColumn, copy.attach_file, 64, "@X");

  // Decides whether a field may be left: 1 lets the user go on, 0 refuses. From and To have no
  // check.
  const FormHandler after = [&](KeyCode, int index, EntryField**) {
    if (index == address || index == cc || index == bcc) {
      if (!resolve_address_file(fields, index)) return 0;
      // Read again after the picker, which may have changed the field. Cc and Bcc may stay empty;
      // the address may not.
      if (index == address && fields.value(index).empty()) {
        show_alert("Internet address should not be left blank");
        return 0;
      }
      return 1;
    }
    if (index == subject) return accept_blank_subject(fields.value(index)) ? 1 : 0;
    if (index == attach) {
      std::string name = fields.value(index);
      if (name.empty()) return 1;
      if (has_wildcards(name.c_str())) {
        KeyCode key = 0;
        name = pick_file(name.c_str(), &key);
        if (key != key::kEnter) return 0;
        fields.set_value(index, name);
      }
      // A picked name goes through the same test as a typed one, so an accepted name was found on
      // disk at this moment.
      if (!file_exists(name.c_str(), 0)) {
        show_alert(name + " does not exist");
        return 0;
      }
    }
    return 1;
  };
  const FormHandler special = [&](KeyCode key, int index, EntryField**) {
    if (key == key::kF1) {
      show_help(hooks, "helpget.int");
      return 1;
    }
    // Any special key other than F1 is treated as a call for the address book, and it has an
    // effect in these four fields only.
    if (index != to && index != address && index != cc && index != bcc) return 1;
    const std::optional<AddressChoice> entry = choose_address(hooks);
    if (!entry) return 1;
    // A choice made in To also replaces the address field, so that name and address come from the
    // same entry.
    if (index == to) {
      fields.set_value(to, entry->name);
      fields.set_value(address, entry->internet_address);
    } else if (index == address) {
      fields.set_value(address, entry->internet_address);
    } else {
      // Cc and Bcc collect addresses: the first choice fills an empty field, later ones are added
      // after a comma.
      const std::string now = fields.value(index);
      fields.set_value(index,
                       now.empty() ? entry->internet_address : now + "," + entry->internet_address);
    }
    return 1;
  };

  const KeyCode key = fields.run(0, special, after);
  if (key == key::kEsc) return key;
  copy_text(copy.from, fields.value(from));
  copy_text(copy.to, fields.value(to));
  copy_text(copy.internet_address, fields.value(address));
  copy_text(copy.subject, fields.value(subject));
  copy_text(copy.cc, fields.value(cc));
  copy_text(copy.bcc, fields.value(bcc));
  copy_text(copy.attach_file, fields.value(attach));
  stamp(copy, area);
  record = copy;
  return key;
}

}  // namespace kelpo
