// The news form of SOUP news articles.
#include "writer/header_form.h"
#include "writer/header_forms.h"

namespace kelpo {

using namespace header_form;

namespace {

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 17;

}  // namespace

// Edits a copy of the record, so leaving with Esc hands the key back and the caller's record stays
// as it was.
KeyCode news_form(ReplyRecord& record, const AreaInfo& area, int first_row,
                  const HeaderFormHooks& hooks) {
  ReplyRecord copy = record;
  // Cleared on the copy only: a Fidonet destination left in the record is dropped when the form is
  // accepted, not on Esc.
  copy.fido_address[0] = '\0';
  const int top = first_row;  // the box's top; the fields start one row below

  SavedScreen screen;
  draw_frame(top, top + 7, 16);
  const char* labels[] = {"Newsgroup   :", "Subject     :", "Keyword     :",
                          "Summary     :", "Followup-to :", "Reply-to    :"};
  for (int i = 0; i < 6; ++i) put_text(top + 1 + i, kLabelColumn, labels[i], kFrameAttr);

  Fields fields;
  // The number given with each field is its array size less the terminating zero: 49 for the
  // 50-byte newsgroups, 71 for the subject, 80 for the 81-byte texts.
  const int groups = fields.add(top + 1, kFieldColumn, copy.newsgroups, 49, "@S60");
  const int subject = fields.add(top + 2, kFieldColumn, copy.subject, 71, "@S60");
  const int keywords = fields.add(top + 3, kFieldColumn, copy.keywords, 80, "@S60");
  const int summary = fields.add(top + 4, kFieldColumn, copy.summary, 80, "@S60");
  const int followup = fields.add(top + 5, kFieldColumn, copy.followup_to, 80, "@S60");
  const int reply_to = fields.add(top + 6, kFieldColumn, copy.reply_to, 80, "@S60");

  // Only the newsgroup and the subject have to be filled in; the other four fields may stay empty
  // and give 1 at once.
  const FormHandler after = [&](KeyCode, int index, EntryField**) {
    if (index == groups) return check_not_blank(fields.value(index), "Newsgroup") ? 1 : 0;
    if (index == subject) return check_not_blank(fields.value(index), "Subject") ? 1 : 0;
    return 1;
  };
  // F1 shows help from any field. Another special key matters only in the Reply-to field, where it
  // opens the address choice; no choice leaves the field's text alone.
  const FormHandler special = [&](KeyCode key, int index, EntryField**) {
    if (key == key::kF1) {
      show_help(hooks, "helpget.new");
    } else if (index == reply_to) {
      if (const std::optional<AddressChoice> entry = choose_address(hooks))
        fields.set_value(reply_to, entry->internet_address);
    }
    return 1;
  };

  const KeyCode key = fields.run(0, special, after);
  if (key == key::kEsc) return key;
  copy_text(copy.newsgroups, fields.value(groups));
  copy_text(copy.subject, fields.value(subject));
  copy_text(copy.keywords, fields.value(keywords));
  copy_text(copy.summary, fields.value(summary));
  copy_text(copy.followup_to, fields.value(followup));
  copy_text(copy.reply_to, fields.value(reply_to));
  // Stamped before the single assignment below, so the caller gets the texts and the stamp
  // together.
  stamp(copy, area);
  record = copy;
  return key;
}

}  // namespace kelpo
