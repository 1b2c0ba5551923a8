/*
 * Lets the user edit a copy of the settings from the category list, then puts the copy in force
 * and offers to save it. The constructor makes the form fields and menus from the tables; run()
 * loops on the category list, where a move shows a panel at rest and Enter hands the keys to it
 * until it is left. Switches and colours change the record at each key, while a form's fields are
 * stored together when the form is left. The tables, the fields and the menus are matched by index
 * alone, so their order must agree.
 */
#include "shell/config_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "settings/program_files.h"
#include "settings/settings.h"
#include "shell/commands.h"
#include "shell/config_preview.h"
#include "shell/frame.h"
#include "text/text_utils.h"
#include "tui/entry_field.h"
#include "tui/form.h"
#include "tui/menu.h"
#include "tui/prompts.h"
#include "tui/screen.h"

namespace kelpo {

namespace {

// ↑,↓ and ─►,◄─ in code page 437.
#define KELPO_UP_DOWN "\x18,\x19"
#define KELPO_LEFT_RIGHT "\xC4\x10,\x11\xC4"

constexpr const char* kCategoryStatus =
    " ~Enter~ - Select, ~" KELPO_UP_DOWN "~ - Move, ~Esc~ - Quit";
constexpr const char* kFormStatus = " ~Enter~ - Accept, ~" KELPO_UP_DOWN "~ - Move, ~Esc~ - Quit";
constexpr const char* kListStatus =
    " ~" KELPO_LEFT_RIGHT "~ - Change Value, ~" KELPO_UP_DOWN "~ - Move, ~Esc~ - Quit";

constexpr int kCategoryRow = 3;
constexpr int kCategoryColumn = 4;
// The panel's background starts here, so columns 0 to 24 keep the category list when only the
// panel is drawn again.
constexpr int kPanelLeft = 25;
constexpr int kFormLeft = 29;
constexpr int kFormRight = 77;
constexpr int kFieldColumn = 30;
constexpr const char* kFieldPicture = "@S46";
constexpr Attribute kFormAttr = 31;
constexpr Attribute kLabelAttr = 27;
constexpr Attribute kFieldAttr = 30;
constexpr int kSwitchColumn = 30;
constexpr int kColourRow = 4;
constexpr int kColourColumn = 27;
// As wide as the longest label, " Initial Separator " (19 characters). With the six characters of
// the number, the text takes columns 27 to 51 and ends before the preview, which starts at column
// 53.
constexpr int kColourLabelWidth = 19;
constexpr uint8_t kShade = 176;  // ░

// A list of values is made again from the settings after each change (the texts are packed
// in the menu), on the item the bar was on.
void build_list(Menu& menu, int first_row, int column, const std::vector<std::string>& texts) {
  // Read before the menu is made again and put back at the end, so that the user stays on the item
  // just changed.
  const int current = menu.current;
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < texts.size(); ++i)
    items.push_back({first_row + static_cast<int>(i), column, 0, texts[i].c_str()});
  menu_create(menu, items);
  menu_make_popup(menu, 127, nullptr);
  menu_use_ui_colors(menu);
  menu.current = static_cast<int16_t>(current);
}

std::string switch_text(const ConfigSwitch& s, const ConfigRecord& r) {
  // Both endings have five characters, so the text keeps its length when the switch is turned.
  return std::string(s.text) + (r.*s.setting ? "[Yes]" : "[No ]");
}

std::string colour_text(const ConfigColour& c, const ConfigRecord& r) {
  char text[48];
  // Six places are enough for the longest value of an int16_t, "-32768", so the text has the same
  // length for each value.
  std::snprintf(text, sizeof text, "%-*s%6d", kColourLabelWidth, c.text, r.*c.setting);
  return text;
}

// The keys that end run_list; its caller decides what they mean. Up, Down, Home, End and F1 are
// dealt with inside it.
enum class ListKey { kLeft, kRight, kEnter, kEsc };

class ConfigDialog {
 public:
  explicit ConfigDialog(ConfigRecord& copy);
  void run();

 private:
  ConfigRecord& record() { return copy_; }
  // The colour comes from the edited copy, not from the settings in force, so a new status colour
  // shows at once.
  void status(const char* text) { status_line(text, status_attr(copy_)); }
  // The status line is written again after the topic closes, so the caller passes the text that
  // belongs to its own panel.
  void help(const char* topic, const char* status_text) {
    view_help_topic(topic, " Help");
    status(status_text);
  }

  // Moves the bar with Up, Down, Home and End (calling `moved` after each move) until another
  // key of interest comes.
  template <typename Moved>
  ListKey run_list(Menu& menu, const char* help_topic, const char* status_text, Moved moved);

  void fill_background(int left);
  void draw_categories();
  void show_panel(int category);
  void run_panel(int category);

  void build_form(int category);
  void draw_form(int category);
  void run_form(int category);
  // False, after a message, when the field's value is refused; `in_form` keeps the user in
  // the field, else the value is mended.
  bool accept_field(int category, int index, bool in_form);
  void store_fields(int category);

  void build_switches(int category);
  void build_colours();
  void run_switches(int category);
  void run_colours();
  void draw_colours();

  // A form field and the text it was made with.
  struct FormField {
    FieldPtr field;
    std::string shown;
  };

  // A reference, not a copy: the caller's record is changed directly and must outlive the dialog.
  ConfigRecord& copy_;
  const std::vector<ConfigCategory>& categories_;
  Menu category_menu_;
  std::vector<std::vector<FormField>> fields_;  // per category; empty but for forms
  std::vector<Menu> switch_menus_;              // per category; unused but for switch lists
  Menu colour_menu_;
};

ConfigDialog::ConfigDialog(ConfigRecord& copy)
    : copy_(copy),
      categories_(config_categories()),
      fields_(categories_.size()),
      switch_menus_(categories_.size()) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < categories_.size(); ++i)
    items.push_back({kCategoryRow + static_cast<int>(i), kCategoryColumn, 0, categories_[i].name});
  menu_create(category_menu_, items);
  menu_make_popup(category_menu_, 127, nullptr);
  menu_use_ui_colors(category_menu_);

  // All panels are made up front, because show_panel draws a form or list as soon as the bar
  // reaches its category, before Enter is pressed there.
  for (std::size_t c = 0; c < categories_.size(); ++c) {
    if (categories_[c].kind == PanelKind::kForm) build_form(static_cast<int>(c));
    if (categories_[c].kind == PanelKind::kSwitches) build_switches(static_cast<int>(c));
  }
  build_colours();
}

void ConfigDialog::build_switches(int category) {
  const ConfigCategory& cat = categories_[category];
  std::vector<std::string> texts;
  // The texts go in table order, since run_switches uses the bar's position as the index into
  // cat.switches.
  for (const ConfigSwitch& s : cat.switches) texts.push_back(switch_text(s, record()));
  build_list(switch_menus_[category], cat.first_row, kSwitchColumn, texts);
}

void ConfigDialog::build_colours() {
  std::vector<std::string> texts;
  for (const ConfigColour& c : config_colours()) texts.push_back(colour_text(c, record()));
  build_list(colour_menu_, kColourRow, kColourColumn, texts);
}

template <typename Moved>
ListKey ConfigDialog::run_list(Menu& menu, const char* help_topic, const char* status_text,
                               Moved moved) {
  show_cursor(0);
  status(status_text);
  // The bar is set again on each entry, because callers come back here after remaking the menu or
  // drawing over it.
  menu_select(menu, menu.current);
  for (;;) {
    const KeyCode k = read_key();  // Del is Esc here when the settings say so
    const int n = menu.count;
    // Stays -1 for a key that moves nothing, which the test below the switch relies on.
    int to = -1;
    switch (k) {
      case key::kUp:
        // The bar wraps round: with 14 items, Up on item 0 goes to 13 and Down on 13 goes to 0.
        to = menu.current > 0 ? menu.current - 1 : n - 1;
        break;
      case key::kDown:
        to = menu.current + 1 < n ? menu.current + 1 : 0;
        break;
      case key::kHome:
        to = 0;
        break;
      case key::kEnd:
        to = n - 1;
        break;
      case key::kLeft:
        return ListKey::kLeft;
      case key::kRight:
        return ListKey::kRight;
      case key::kEnter:
        return ListKey::kEnter;
      case key::kEsc:
        return ListKey::kEsc;
      case key::kF1:
        help(help_topic, status_text);
        break;
      default:
        break;
    }
    // A move onto the same item, such as Home on the first one, is dropped, so `moved` does not
    // draw the panel again for nothing.
    if (to >= 0 && to != menu.current) {
      menu_select(menu, to);
      moved(to);
    }
  }
}

void ConfigDialog::fill_background(int left) {
  // A mono screen gets a fixed attribute and ignores the colour setting.
  const Attribute background = screen_is_mono() ? 0x07 : colour_attr(record().main_color);
  // Row 0 and the last row are left out, so the status line survives each refill.
  fill_region(1, left, screen_last_row() - 1, screen_last_col(), background, kShade);
}

void ConfigDialog::draw_categories() {
  menu_draw(category_menu_);
  menu_select(category_menu_, category_menu_.current);
}

// Filling first wipes the panel shown before, which may have been larger. Nothing is filled left
// of kPanelLeft, so the category list needs no redrawing.
void ConfigDialog::show_panel(int category) {
  fill_background(kPanelLeft);
  switch (categories_[category].kind) {
    case PanelKind::kForm:
      draw_form(category);
      break;
    case PanelKind::kSwitches:
      menu_draw(switch_menus_[category]);
      break;
    case PanelKind::kColours:
      draw_colours();
      break;
    case PanelKind::kQuit:
      break;
  }
}

void ConfigDialog::run_panel(int category) {
  switch (categories_[category].kind) {
    case PanelKind::kForm:
      run_form(category);
      break;
    case PanelKind::kSwitches:
      run_switches(category);
      break;
    case PanelKind::kColours:
      run_colours();
      break;
    case PanelKind::kQuit:
      return;
  }
  show_panel(category);  // drawn again at rest, without the bar
}

void ConfigDialog::run() {
  draw_frame();
  fill_background(0);
  draw_categories();
  show_panel(category_menu_.current);
  for (;;) {
    const ListKey k = run_list(category_menu_, kCategoryListHelp, kCategoryStatus,
                               [this](int to) { show_panel(to); });
    // Left and Right also end run_list, but mean nothing in this list, so the loop just enters it
    // again. Esc and Enter on the Quit item both leave the dialog with the edits kept in the
    // record.
    if (k == ListKey::kEsc) return;
    if (k != ListKey::kEnter) continue;
    const int category = category_menu_.current;
    if (categories_[category].kind == PanelKind::kQuit) return;
    run_panel(category);
  }
}

// --- forms ---

// Each field takes one character more than its setting holds, so that a value typed past the
// end is noticed and told, not cut without a word.
FieldPtr make_field(const ConfigField& spec, const std::string& text, int capacity) {
  // The label is on spec.row and the field one row below, which is why the tables space the rows
  // of a form by two.
  return FieldPtr(field_create(spec.row + 1, kFieldColumn, text.c_str(), kFieldAttr, capacity + 1,
                               kFieldPicture));
}

void ConfigDialog::build_form(int category) {
  // An entry is added for each table row even if no field could be made, so fields_[category][i]
  // still belongs to cat.fields[i]. Other methods test for the null field.
  for (const ConfigField& f : categories_[category].fields) {
    std::string text = value_text(f.value, record());
    FieldPtr field = make_field(f, text, value_capacity(f.value, record()));
    fields_[category].push_back({std::move(field), std::move(text)});
  }
}

void ConfigDialog::draw_form(int category) {
  draw_box(2, kFormLeft, screen_last_row() - 3, kFormRight, nullptr, kFormAttr);
  const ConfigCategory& cat = categories_[category];
  for (std::size_t i = 0; i < cat.fields.size(); ++i) {
    put_text(cat.fields[i].row, kFieldColumn, cat.fields[i].label, kLabelAttr);
    if (EntryField* f = fields_[category][i].field.get()) field_display(f);
  }
}

bool ConfigDialog::accept_field(int category, int index, bool in_form) {
  FormField& form_field = fields_[category][index];
  EntryField* f = form_field.field.get();
  if (!f) return true;
  const ConfigField& spec = categories_[category].fields[index];
  const int capacity = value_capacity(spec.value, record());
  // One character too many is the most the field can hold. With a capacity of 3, typing 1234 gives
  // a length of 4: the fourth character is blanked, the length goes back to 3 and the user is
  // told.
  if (f->length > capacity) {
    f->text[capacity] = ' ';
    f->length = capacity;
    field_end(f);
    field_display(f);
    char text[120];
    std::snprintf(text, sizeof text, "%s holds at most %d character%s: the rest is not kept",
                  spec.label, capacity, capacity == 1 ? "" : "s");
    show_message(text);
    return false;
  }
  if (!spec.check) return true;
  const char* refusal = spec.check(field_value(f).c_str());
  if (!refusal) return true;
  if (in_form) {
    field_home(f);  // what is typed next replaces the refused value
  } else {
    // Left with Esc or Up: the value last accepted comes back.
    form_field.field = make_field(spec, value_text(spec.value, record()), capacity);
    if (form_field.field) {
      field_display(form_field.field.get());
      // Shown as it is now in the record, so stored only when edited again.
      form_field.shown = value_text(spec.value, record());
    }
  }
  show_message(refusal);
  return false;
}

void ConfigDialog::store_fields(int category) {
  const ConfigCategory& cat = categories_[category];
  for (std::size_t i = 0; i < cat.fields.size(); ++i) {
    FormField& form_field = fields_[category][i];
    if (!form_field.field) continue;
    const std::string text = field_value(form_field.field.get());
    // An untouched field is not converted back. A margin of 1000 in a field of width 3 shows as
    // "100"; storing that text would turn the setting into 100, so it is skipped and 1000 stays.
    if (text == form_field.shown) continue;
    take_value_text(cat.fields[i].value, text.c_str(), record());
    form_field.shown = text;
  }
}

void ConfigDialog::run_form(int category) {
  // Gathered anew on each run, because accept_field may have replaced a field when the form was
  // last left. For the same reason these pointers serve form_read only and are not used after the
  // loop below it.
  std::vector<EntryField*> fields;
  for (FormField& f : fields_[category]) fields.push_back(f.field.get());
  const char* topic = categories_[category].help_topic;
  status(kFormStatus);
  const FormHandler special = [&](KeyCode k, int, EntryField**) {
    if (k == key::kF1) help(topic, kFormStatus);
    return 1;
  };
  const FormHandler after = [&](KeyCode, int index, EntryField**) {
    return accept_field(category, index, true) ? 1 : 0;
  };
  form_read(fields.data(), 0, static_cast<int>(fields.size()), special, {}, after);
  // Up and Esc leave a field without the check of Enter.
  for (std::size_t i = 0; i < fields.size(); ++i)
    accept_field(category, static_cast<int>(i), false);
  // Must follow the loop above, which first mends what was left in the fields without Enter.
  store_fields(category);
}

// --- switch lists and colours ---

void ConfigDialog::run_switches(int category) {
  Menu& menu = switch_menus_[category];
  const ConfigCategory& cat = categories_[category];
  for (;;) {
    const ListKey k = run_list(menu, cat.help_topic, kListStatus, [](int) {});
    if (k == ListKey::kEsc) return;
    // Enter changes nothing in a switch list; Left and Right both turn the switch over.
    if (k == ListKey::kEnter) continue;
    const ConfigSwitch& s = cat.switches[menu.current];
    Bool16& value = record().*s.setting;
    value = value ? 0 : 1;
    // The menu holds its own texts, so the changed [Yes] or [No ] needs a new menu. The next
    // run_list selects the same item again.
    build_switches(category);
  }
}

void ConfigDialog::draw_colours() {
  menu_draw(colour_menu_);
  draw_message_preview(record());
}

void ConfigDialog::run_colours() {
  const std::vector<ConfigColour>& colours = config_colours();
  for (;;) {
    // The category bar does not move while this panel has the keys, so its position still names
    // the colours category.
    const ListKey k = run_list(colour_menu_, categories_[category_menu_.current].help_topic,
                               kListStatus, [](int) {});
    if (k == ListKey::kEsc) return;
    if (k == ListKey::kEnter) continue;
    const ConfigColour& c = colours[colour_menu_.current];
    int16_t& value = record().*c.setting;
    // No limits but the setting's own range.
    if (k == ListKey::kRight && value < INT16_MAX) ++value;
    if (k == ListKey::kLeft && value > INT16_MIN) --value;
    build_colours();
    // The main colour is the background of the whole screen, so the fill covers both lists and
    // they must be drawn again. The preview comes last in each case, as the fill covers it too.
    if (c.setting == &ConfigRecord::main_color) {
      fill_background(0);
      draw_categories();
      menu_draw(colour_menu_);
    } else if (c.setting == &ConfigRecord::status_color) {
      status(kListStatus);
    }
    draw_message_preview(record());
  }
}

}  // namespace

void run_config_dialog(ConfigRecord& copy) {
  ConfigDialog dialog(copy);
  dialog.run();
}

void configure() {
  // The dialog works on this copy, so the settings in force keep their old values until it has
  // returned.
  ConfigRecord copy = config();
  run_config_dialog(copy);
  // The upper-case names are made from the edited ones before the copy is put in force, so that
  // the two never disagree there.
  text_upper(copy.Incoming_Export_File, copy.incoming_export_upper);
  text_upper(copy.Outgoing_Export_File, copy.outgoing_export_upper);
  // There is no cancel: the edits are in force whether or not they are saved.
  config() = copy;
  // Key reading has its own switch for Del, so a change made in the dialog takes effect here, in
  // time for the question below.
  set_use_del_as_esc(config().Use_Del_As_Esc != 0);
  char question[300];
  std::snprintf(question, sizeof question, "Save the changes to %s",
                program_files().ini_path.c_str());
  // Any answer but yes leaves the file alone, while the edits stay in force.
  if (ask_yes_no(question, kAlertAttr) == 1) save_settings(config());
}

}  // namespace kelpo
