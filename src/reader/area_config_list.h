#pragma once
// The area-information list: the areas of the host's information file in a list window, to
// pick the area of a new message, a reply, a move or a cross-post (browse mode), and to choose
// the areas the board is to send in future packets (select mode), saved as the offline
// configuration file.

#include <string>

#include "packets/area_info_file.h"
#include "tui/row_list_window.h"

namespace kelpo {

class AreaConfigList : public RowListWindow {
 public:
  enum Mode { kBrowse = 0, kSelect = 1 };
  static constexpr int kSearchWidth = 19;

  AreaConfigList() = default;
  ~AreaConfigList() override = default;

  // Places the list (the rows' rectangle; headings above it, shadow below and to the right).
  // An unplaced list takes rows 7 to last row - 7, columns 10 to 68.
  void place(int top, int left, int bottom, int right);

  // Loads the area-information file at `path`. Beforehand a file newer than the new
  // information file (or, without one, than the host information file) is copied to
  // `new_info_path`; without a host information file it is copied there instead. Either path
  // may be null or empty to skip that step. An empty packet id becomes the file's name
  // without extension. 1 on success; 0 when the file cannot be read (the list is empty).
  int open(const char* path, const char* host_info_path, const char* new_info_path);
  void close();
  bool loaded() const { return info_.loaded(); }

  // Runs the list in browse mode; the key that ended it (13 for a choice, 27 for Esc). Enter
  // on an empty list chooses nothing.
  KeyCode pick_area();
  // Moves the bar to the area whose tag equals `tag`, ignoring letter case; false when none.
  bool move_to_tag(const char* tag);
  // The record under the bar (all zero in an empty list).
  AreaInfo current_record();
  int find_number(const char* number) const { return info_.find_number(number); }
  int find_tag(const char* tag) { return info_.find_tag(tag); }

  // Runs the list in select mode; when it ends with the selection changed, asks whether to
  // save it: yes writes the offline configuration file at `path`, no deletes that file.
  // The file's result (write_offline_config) when saved, 0 otherwise.
  int select_for_upload(const char* path);

  AreaInfoFile& info() { return info_; }
  const InfHeader& header() const { return info_.header(); }
  int mode() const { return mode_; }
  const char* search_text() const { return search_; }

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

 private:
  KeyCode run_saved(const char* status);
  void ensure_placed();
  // Puts the bar on record `index`, keeping the rows in view where it can; redraws when
  // `draw` is set.
  void show_record(int index, bool draw);
  // From record `from` on, the first whose title or tag holds the search text.
  int search_from(int from);
  void search(bool ask);

  AreaInfoFile info_;
  int mode_ = kBrowse;
  bool placed_ = false;
  bool selection_changed_ = false;
  char search_[kSearchWidth + 1] = {};
  int last_hit_ = -1;
};

// The host's area-information list: one for the whole run, reopened on each host's file.
AreaConfigList& host_area_list();

// Opens the host's list on `path`: the host's information file on entering the host, or an
// opened packet's NAME.INF, which then becomes the host's information file for a first packet
// or, when newer, "new.inf" in the work directory (copied over the host's file at the end of
// the visit). The list's rectangle is rows 7 to last row - 7, columns 10 to 68.
int open_host_area_list(const char* path);
// Closes it at the end of the visit.
void close_host_area_list();
// The list is open for the current host and kind.
bool host_area_list_current();

}  // namespace kelpo
