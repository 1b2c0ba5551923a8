#pragma once
// The list of a host's mail packets in the download directory. Mode 0 shows every packet found,
// mode 1 only the open ones (those unpacked in a work subdirectory), in the order they were
// opened. Its own keys mark a packet for deletion (K), rename its extension (R) and open the
// quick menu (L).

#include <string>
#include <vector>

#include "packetdir/packet_search.h"
#include "tui/row_list_window.h"

namespace kelpo {

class PacketList : public RowListWindow {
 public:
  // The window on the inner rectangle, with the usual list margins and colours.
  PacketList(int top, int left, int bottom, int right);

  // Fills the entries from the search specification; every packet starts closed.
  void load(const std::string& search_spec);
  const std::string& search_spec() const { return spec_; }
  std::string masks() const;  // the masks that follow the directory

  std::vector<PacketEntry>& entries() { return entries_; }
  const std::vector<PacketEntry>& entries() const { return entries_; }

  // The open entries, in opening order (indexes into entries()).
  const std::vector<int>& open_list() const { return open_; }
  int open_count() const { return static_cast<int>(open_.size()); }
  void add_open(int index, const std::string& open_dir);
  void remove_open(int index);  // forgets its directory and its change

  // Shows mode 0 (all entries) or 1 (the open ones); the bar starts on the first row when the
  // mode changes. Returns the number of rows the mode shows.
  int set_mode(int mode);
  int mode() const { return mode_; }
  int rows_in_mode() const;
  // The entry of a row of the current mode, and of the bar; -1 when there is none.
  int entry_of_row(int row) const;
  int current_entry() const { return entry_of_row(current()); }
  // Puts the bar on the row showing `index` in the current mode.
  void move_to_entry(int index);

  // The status text of the current mode.
  const char* status_text() const;

  // Draws the window, its rows and the bar (what the host visit shows under the menus).
  void draw();

  void draw_row(int row, Attribute attr, int is_current) override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;

  void toggle_kill_mark();
  void rename_current();

 private:
  std::string spec_;
  std::vector<PacketEntry> entries_;
  std::vector<int> open_;
  int mode_ = 0;
};

}  // namespace kelpo
