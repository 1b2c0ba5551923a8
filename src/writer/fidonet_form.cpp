// The Fidonet header form of Bluewave and QWK packets, in its echo, net-mail and gateway
// variants.
#include <cstring>

#include "packets/area_info_file.h"
#include "settings/identity.h"
#include "writer/header_form.h"
#include "writer/header_forms.h"

namespace kelpo {

using namespace header_form;

namespace {

enum class Variant { kEcho, kNetmail, kGateway };

constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 10;

}  // namespace

// The form edits a copy and writes it back only when the user finishes, so Esc leaves the caller's
// record unchanged.
KeyCode fidonet_form(ReplyRecord& record, const AreaInfo& area, const FidonetFormOptions& options,
                     const HeaderFormHooks& hooks) {
  // A QWK message chosen as echo mail gets the echo variant even in a netmail area; outside
  // netmail areas the gateway option has no effect.
  const bool netmail = (area.area_flags & kAreaNetmail) && !options.qwk_echo;
  const Variant variant = !netmail          ? Variant::kEcho
                          : options.gateway ? Variant::kGateway
                                            : Variant::kNetmail;
  const bool qwk = options.packet_kind == kPacketQwk;
  const int name_width = qwk ? 25 : 35;
  const int subject_width = qwk ? 25 : 68;
  const int top = options.first_row;

  ReplyRecord copy = record;
  if (variant == Variant::kGateway) {
    // A gateway message is addressed to the gateway itself; the real recipient goes into the
    // Internet address field.
    copy_text(copy.to, options.gateway_name);
    copy_text(copy.fido_address, options.gateway_address);
  } else {
    // Stale addresses must go: compose inserts gateway lines whenever internet_address is not
    // empty.
    copy.internet_address[0] = '\0';
    if (variant == Variant::kEcho) copy.fido_address[0] = '\0';
  }
  const bool private_fixed = area.area_flags & (kAreaPrivateOnly | kAreaPublicOnly);
  char private_text[2] = {copy.is_private ? 'Y' : 'N', '\0'};
  // Should an area carry both flags, private only wins.
  if (area.area_flags & kAreaPrivateOnly)
    private_text[0] = 'Y';
  else if (area.area_flags & kAreaPublicOnly)
    private_text[0] = 'N';

  SavedScreen screen;
  draw_frame(top - 1, top + 4, 9);
  const char* description = area.title[0] ? area.title : area.echo_tag;
  const int title_length = static_cast<int>(strnlen(description, sizeof area.title));
  // Centred on 80 columns: a description of 20 characters starts at column 30.
  put_field(top - 1, (80 - title_length) / 2, description, kFrameAttr, title_length);
  put_text(top, kLabelColumn, "Pvt  :", kFrameAttr);
  put_text(top + 1, kLabelColumn, "From :", kFrameAttr);
  put_text(top + 2, kLabelColumn, variant == Variant::kGateway ? "Inter:" : "To   :", kFrameAttr);
  put_text(top + 3, kLabelColumn, "Subj :", kFrameAttr);
  if (variant == Variant::kNetmail) put_text(top + 2, 48, "Addr : ", kFrameAttr);

  Fields fields;
  const int pvt = fields.add(top, kFieldColumn, private_text, 1, "Y");
  const int from = fields.add(top + 1, kFieldColumn, copy.from, name_width, "@X");
  // The value -1 marks a field this variant does not show; the tests for 0 or more below skip it
  // when the values are copied back.
  int to = -1, address = -1, internet = -1;
  if (variant == Variant::kGateway) {
    internet = fields.add(top + 2, kFieldColumn, copy.internet_address, 68, "@X");
  } else {
    to = fields.add(top + 2, kFieldColumn, copy.to, name_width, "@X");
    if (variant == Variant::kNetmail)
      address = fields.add(top + 2, 56, copy.fido_address, 20, "@X");
  }
  const int subject = fields.add(top + 3, kFieldColumn, copy.subject, subject_width, "@X");

  auto label_of = [&](int index) {
    if (index == pvt) return "Status";
    if (index == from) return "From:";
    if (index == to) return "To:";
    if (index == address) return "Address";
    if (index == internet) return "Internet address";
    return "Subject";
  };
  const FormHandler after = [&](KeyCode, int index, EntryField**) {
    const std::string value = fields.value(index);
    // A blank subject can be let through by accept_blank_subject, while the other fields go
    // through check_not_blank under their label.
    if (index == subject) return accept_blank_subject(value) ? 1 : 0;
    return check_not_blank(value, label_of(index)) ? 1 : 0;
  };
  const FormHandler special = [&](KeyCode key, int, EntryField**) {
    if (key == key::kF1) {
      show_help(hooks, "helpget.new");
      return 1;
    }
    // Special keys other than F1 open the address book; a cancelled choice changes no field.
    const std::optional<AddressChoice> entry = choose_address(hooks);
    if (!entry) return 1;
    if (variant == Variant::kGateway) {
      // An entry without an Internet address is no use to a gateway message, so the field keeps
      // what it had.
      if (entry->internet_address.empty())
        show_alert("No Internet address found for this record");
      else
        fields.set_value(internet, entry->internet_address);
      return 1;
    }
    fields.set_value(to, entry->name);
    if (variant == Variant::kNetmail) fields.set_value(address, entry->fido_address);
    return 1;
  };

  // When the area dictates the private status, the form starts on the From field instead of the
  // status field.
  const KeyCode key = fields.run(private_fixed ? 1 : 0, special, after);
  if (key == key::kEsc) return key;

  const std::string pvt_value = fields.value(pvt);
  copy.is_private = pvt_value == "Y" || pvt_value == "y" ? 1 : 0;
  // Elsewhere a changed name is dropped and the record keeps the name it came with.
  if (area.area_flags & kAreaAnyName) copy_text(copy.from, fields.value(from));
  if (to >= 0) copy_text(copy.to, fields.value(to));
  if (address >= 0) copy_text(copy.fido_address, fields.value(address));
  if (internet >= 0) copy_text(copy.internet_address, fields.value(internet));
  copy_text(copy.subject, fields.value(subject));
  // Runs on the finished copy, so the caller's record receives the fields and the stamp in one
  // assignment.
  stamp(copy, area);
  record = copy;
  return key;
}

}  // namespace kelpo
