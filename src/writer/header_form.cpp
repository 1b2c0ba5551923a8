/*
 * Gives the header forms their common parts: the frame and status line, a set of entry fields,
 * alerts and the last touches to an accepted record. A form draws the frame, adds its fields,
 * calls run with its handlers and then reads each value by the index that add returned. Typed text
 * stays in the fields until the form copies it into its record.
 */
#include "writer/header_form.h"

#include <cstring>

#include "platform/clock.h"
#include "settings/config_record.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "writer/address_book.h"

namespace kelpo::header_form {

namespace {

// "\x18" and "\x19" are the arrows up and down of code page 437.
constexpr char kStatus[] =
    " ~F1~ - Help, ~Enter~ - Accept, ~\x18,\x19~ - Move, ~F9~ - Address Book, ~Esc~ - Quit";

Attribute field_attr() {
  return screen_is_mono() ? 0x3E : 0x3B;
}

}  // namespace

void draw_frame(int top, int bottom, int clear_left) {
  draw_box(top, 1, bottom, 78, "", kFrameAttr);
  fill_region(top + 1, clear_left, bottom - 1, 77, kBackgroundAttr, ' ');
  // Only 1 to 255 is taken from the settings; 0, a negative number or 300 gives 0x70, so the cast
  // cannot cut a larger number down.
  const int16_t colour = config().status_color;
  status_line(kStatus, colour > 0 && colour <= 0xFF ? static_cast<Attribute>(colour) : 0x70);
}

// The buffer may fill all of `width` without a closing zero, so its length is bounded first. A
// field that could not be created keeps its slot as a null pointer: later indexes stay right, and
// value and set_value must test for it.
int Fields::add(int row, int column, const char* buffer, int width, const char* picture) {
  const std::string initial(buffer, strnlen(buffer, static_cast<std::size_t>(width)));
  owned_.emplace_back(field_create(row, column, initial.c_str(), field_attr(), width, picture));
  if (owned_.back() && screen_is_mono()) owned_.back()->active_attr = 0x70;
  fields_.push_back(owned_.back().get());
  return count() - 1;
}

std::string Fields::value(int index) const {
  const EntryField* f = fields_[static_cast<std::size_t>(index)];
  if (!f) return {};
  std::string text = field_value(f);
  // For a text of blanks only, the search gives npos, npos + 1 wraps to 0 and the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void Fields::set_value(int index, const std::string& text) {
  EntryField* f = fields_[static_cast<std::size_t>(index)];
  if (!f) return;
  field_clear(f);
  for (char c : text) field_type(f, static_cast<unsigned char>(c), false);
  field_home(f);
  field_display(f);
}

KeyCode Fields::run(int first, const FormHandler& special, const FormHandler& after) {
  return form_read(fields_.data(), first, count(), special, {}, after);
}

void show_alert(const std::string& text) {
  ask_choice(text.c_str(), nullptr, kAlertAttr);
}

bool check_not_blank(const std::string& value, const char* label) {
  if (!value.empty()) return true;
  show_alert(std::string(label) + " field should not be left blank");
  return false;
}

bool accept_blank_subject(const std::string& value) {
  return !value.empty() ||
         ask_yes_no("Do you really want to leave the subject blank", kAlertAttr) == 1;
}

void copy_text(char* field, std::size_t size, const std::string& value) {
  u4ncpy(field, value.c_str(), size);
}

std::optional<AddressChoice> choose_address(const HeaderFormHooks& hooks) {
  // An empty answer from the hook is final; pick_address is not tried after it.
  if (hooks.address_book) return hooks.address_book();
  return pick_address();
}

void show_help(const HeaderFormHooks& hooks, const char* topic) {
  if (hooks.help) hooks.help(topic);
}

void stamp(ReplyRecord& record, const AreaInfo& area) {
  record.area_flags = area.area_flags;
  record.time_stamp = static_cast<uint32_t>(epoch_of_local(local_time_now()));
}

}  // namespace kelpo::header_form

namespace kelpo {

bool check_area_writable(const AreaInfo& area) {
  if (area.area_flags & kAreaPosting) return true;
  header_form::show_alert("This is a read only area");
  return false;
}

}  // namespace kelpo
