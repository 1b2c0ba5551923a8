/*
 * Runs a search from the area list in three steps: a form fills the conditions, the user picks the
 * whole packet or one area, and the matching messages are listed through the reader. Leaving
 * either of the first two steps ends the search. The conditions live in one shared record, so the
 * form opens with what was accepted last time. That record also owns the keyword list, which is
 * loaded ahead of use and from which F9 in the form fills a field.
 */
#include "reader/keyword_search.h"

#include <cstring>
#include <memory>

#include "packets/message_base.h"
#include "reader/message_list_window.h"
#include "reader/packet_reader.h"
#include "settings/identity.h"
#include "settings/program_files.h"
#include "text/text_utils.h"
#include "tui/entry_field.h"
#include "tui/form.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/shell_hooks.h"
#include "tui/text_buffer.h"

namespace kelpo {

namespace {

// "\x18" and "\x19" are the arrows up and down of code page 437.
constexpr char kFormStatus[] =
    " ~F1~ - Help, ~Enter~ - Accept, ~\x18,\x19~ - Move, ~F9~ - Browse Key file, ~Esc~ - Quit";
constexpr char kListStatus[] =
    " ~Enter~ - Select, ~\x18,\x19, PgUp, PgDn, Home, End~ - Move, ~Esc~ - Quit";
constexpr char kFormTitle[] = "<< Search Conditions >>";
constexpr char kListTitle[] = " << Keyword File >> ";
constexpr const char* kLabels[] = {
    "From         :", "To           :", "Subject      :", "Message Body :"};
constexpr int kFormTop = 5;
constexpr int kFormBottom = 10;
constexpr int kFieldColumn = 17;
constexpr int kFieldWidth = kConditionSize - 1;
constexpr Attribute kFormFrameAttr = 0x1F;
constexpr Attribute kFormLabelAttr = 0x1E;
constexpr Attribute kFieldAttr = 0x3B;
constexpr Attribute kPickingAttr = 0x3E;

// The keyword file in a framed list; Enter picks the line under the bar.
class KeywordList : public TextBuffer {
 public:
  KeywordList() { set_shadowed(true); }
  // The position and colours depend on the current screen, so this is called before each run and
  // not once at loading.
  void place() {
    if (screen_is_mono())
      init(6, 5, screen_last_row() - 6, screen_last_col() - 5, ui_colors.list_text,
           ui_colors.list_bar, ui_colors.list_third);
    else
      init(6, 5, screen_last_row() - 6, screen_last_col() - 5, 0x2F, 0x70, 0x0C);
    set_margins(1, 1, 1, 1);
  }
  void draw_border(int top, int left, int bottom, int right) override {
    // The title is set apart from the draw_box call, so it is cleared again once the frame is
    // drawn, or a later box could show it.
    set_box_title(kListTitle, 1, normal_attr());
    const int shadows = 0;
    shadows_enabled(shadows);
    draw_box(top, left, bottom, right, nullptr, normal_attr());
    shadows_enabled(1);
    set_box_title(nullptr, 0, 0);
    TextBuffer::draw_border(top, left, bottom, right);
  }
  KeyHandling handle_key(KeyCode key) override {
    // Enter on an empty list is swallowed, so the run ends with Enter only when there is a line to
    // take.
    if (key == key::kEnter) return count() > 0 ? KeyHandling::kEndsRun : KeyHandling::kHandled;
    return TextBuffer::handle_key(key);
  }
};

KeywordList* keyword_list() {
  // The cast relies on load_keyword_list being the one place here that stores a list, and it
  // stores a KeywordList. A null pointer stays null.
  return static_cast<KeywordList*>(search_conditions().keyword_list);
}

// A keyword line as a field can take it: control bytes become blanks, the rest is cut to
// the field. Says what it changed.
std::string field_text_of(const char* line) {
  // Cleaning replaces bytes one for one, so it does not change the length and a line can be both
  // cleaned and cut. A tab (9), for example, becomes one blank. The messages come after both
  // steps, one for each change made.
  std::string text(line);
  bool cleaned = false;
  for (char& ch : text) {
    if (static_cast<unsigned char>(ch) < 32) {
      ch = ' ';
      cleaned = true;
    }
  }
  const bool cut = text.size() > static_cast<std::size_t>(kFieldWidth);
  if (cut) text.resize(static_cast<std::size_t>(kFieldWidth));
  if (cleaned)
    show_message("This line of the keyword file holds control characters;they are taken as blanks");
  if (cut)
    show_message(
        "This line of the keyword file is longer than 80 characters;its first 80 are taken");
  return text;
}

void set_field_text(EntryField* f, const std::string& text) {
  field_clear(f);
  // The text goes in one character at a time, as if typed, after the old value is cleared; the
  // cursor then returns to the start.
  for (char ch : text) field_type(f, static_cast<unsigned char>(ch), false);
  field_home(f);
  field_display(f);
}

std::string trimmed_value(const EntryField* f) {
  std::string text = field_value(f);
  // For a value of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased. "abc  " gives 2 + 1 = 3 and keeps "abc".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

// --- the keyword list ---

void release_keyword_list() {
  SearchConditions& c = search_conditions();
  delete c.keyword_list;
  // Cleared so that a second release deletes null, which does nothing, and pick_keyword sees that
  // there is no list.
  c.keyword_list = nullptr;
}

void load_keyword_list() {
  // The old list goes first, so reloading does not leak it, and each early return below leaves no
  // list instead of an outdated one.
  release_keyword_list();
  SearchConditions& c = search_conditions();
  // Stored before the file is checked, because pick_keyword names this path when it reports a
  // missing file.
  c.keyword_file = program_files().keyword_file;
  if (c.keyword_file.empty() || !file_exists(c.keyword_file.c_str(), 0)) return;
  auto list = std::make_unique<KeywordList>();
  // If opening fails, the unique_ptr frees the list; ownership passes to the shared record only
  // after success.
  if (list->open(c.keyword_file.c_str()) != 1) return;
  c.keyword_list = list.release();
}

bool pick_keyword(std::string& out) {
  KeywordList* list = keyword_list();
  if (!list) {
    show_message((" Can not find file : " + search_conditions().keyword_file).c_str());
    return false;
  }
  SavedScreen screen;
  shell_show_status(kListStatus);
  list->place();
  place_bar_on_row(*list, list->current());  // the line picked last time, among its neighbours
  // out is untouched on this path, so the caller must look at the result before using it.
  if (list->run() != key::kEnter || !list->has_current()) return false;
  char line[kTextLineBufferSize];
  list->read_current_line(line, sizeof line);
  out = field_text_of(line);
  return true;
}

// --- the form ---

KeyCode search_conditions_form(SearchConditions& c) {
  const SavedScreen band(kFormTop, 0, kFormBottom + 2, screen_last_col());
  const SavedScreen status(screen_last_row(), 0, screen_last_row(), screen_last_col());
  draw_box(kFormTop, 1, kFormBottom, 78, nullptr, kFormFrameAttr);
  fill_region(kFormTop + 1, 9, kFormBottom - 1, 77, kFormFrameAttr, ' ');
  // Centred on column 40: the title has 23 characters, so it starts at 40 - 11 = 29.
  put_text(kFormTop, 40 - static_cast<int>(std::strlen(kFormTitle)) / 2, kFormTitle,
           kFormFrameAttr);
  shell_show_status(kFormStatus);

  // These point straight into the caller's record. The fields are edited apart from it and copied
  // back at the end, which is what lets Esc keep the old conditions.
  char* values[] = {c.from, c.to, c.subject, c.body};
  FieldPtr owned[4];
  EntryField* fields[4] = {};
  for (int i = 0; i < 4; ++i) {
    put_text(kFormTop + 1 + i, 3, kLabels[i], kFormLabelAttr);
    owned[i].reset(field_create(kFormTop + 1 + i, kFieldColumn, values[i],
                                screen_is_mono() ? 0x07 : kFieldAttr, kFieldWidth, "@S60"));
    fields[i] = owned[i].get();
    if (fields[i] && screen_is_mono()) fields[i]->active_attr = 0x70;
  }
  const FormHandler special = [](KeyCode key, int index, EntryField** f) {
    if (key == key::kF1) {
      shell_view_help_topic("helpkw.int", " Help ");
    } else if (key == key::kF9) {
      std::string keyword;
      // The form stays open after a pick. The keyword replaces the whole value of the field the
      // cursor is in, and a cancelled pick leaves that field alone.
      if (pick_keyword(keyword) && f[index]) set_field_text(f[index], keyword);
    }
    return 1;
  };
  const KeyCode key = form_read(fields, 0, 4, special);
  if (key == key::kEsc) return key::kEsc;
  // Trailing blanks are dropped before the copy, so a field holding only blanks becomes an empty
  // condition.
  for (int i = 0; i < 4; ++i)
    if (fields[i]) u4ncpy(values[i], trimmed_value(fields[i]).c_str(), kConditionSize);
  return key;
}

// --- scope and search ---

bool choose_search_scope(PacketReader& reader, SearchConditions& c) {
  // The old scope is cleared first. After a false return the area is null, which
  // run_keyword_search would take as the whole packet, so callers must stop on false.
  c.area = nullptr;
  c.all_areas = 0;
  // For SOUP the test ends at its first half, so the question is not asked and the user goes
  // straight to picking an area.
  if (reader.base().kind() != kPacketSoup &&
      ask_yes_no("Search All Areas in this packet", kAlertAttr) == 1) {
    c.all_areas = 1;
    return true;
  }
  AreaListWindow* list = reader.area_list();
  if (!list) return false;
  // The area list is the reader's own window, lent for the pick: its normal colour and picking
  // mode are put back before the result is looked at, so Esc restores them too.
  const Attribute normal = list->normal_attr();
  list->set_colors(kPickingAttr, list->bar_attr(), list->third_attr());
  list->set_picking(true);
  const KeyCode key = list->run();
  list->set_picking(false);
  list->set_colors(normal, list->bar_attr(), list->third_attr());
  if (key != key::kEnter || !list->has_current()) return false;
  // The row number is used as the index into the packet's areas, so both must keep the same order.
  // The pointer refers to the packet's own entry and must not be used after the packet is closed.
  c.area = &reader.base().areas()[static_cast<std::size_t>(list->current())];
  return true;
}

void run_keyword_search(PacketReader& reader, const SearchConditions& c) {
  MessageBase& base = reader.base();
  // The whole-packet case below takes the first area, which must exist.
  if (base.areas().empty()) return;
  const CompiledConditions compiled = compile_conditions(c);
  // With nothing asked for there is nothing to gather.
  const MessageFilter filter =
      compiled.empty() ? MessageFilter([](const FtiRecord&, const uint8_t*) { return 0; })
                       : search_filter(base, compiled);
  if (c.all_areas || !c.area) {
    // Every header of the packet lies in one file, from the first area's on.
    reader.list_matching(base.areas().front(), 0, base.message_count(), filter);
    return;
  }
  reader.list_matching(*c.area, c.area->fti_offset, -1, filter);
}

void search_messages(PacketReader& reader) {
  SearchConditions& c = search_conditions();
  {
    // The inner block ends the saved screen's life before the area list is drawn again, so
    // restoring it cannot overwrite the fresh drawing.
    SavedScreen screen;
    if (search_conditions_form(c) != key::kEsc && choose_search_scope(reader, c))
      run_keyword_search(reader, c);
  }
  if (AreaListWindow* list = reader.area_list()) {
    list->draw_window();
    list->refresh(1);
  }
}

}  // namespace kelpo
