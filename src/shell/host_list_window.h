#pragma once
// The host list: the hosts of the current kind with their system names, the date and sysop of
// the host under the bar, Enter to enter a host, F3 for another download directory.

#include <vector>

#include "shell/hosts.h"
#include "tui/row_list_window.h"

namespace kelpo {

class HostListWindow : public RowListWindow {
 public:
  explicit HostListWindow(std::vector<HostEntry>& hosts);

  void draw_window() override;
  void draw_row(int row, Attribute attr, int is_current) override;
  KeyHandling handle_key(KeyCode key) override;

 private:
  void draw_status_row();

  std::vector<HostEntry>& hosts_;
};

// Shows the list on a saved screen with the host-list status text. Enter (13) with
// `host_id` set from the chosen entry, or Esc (27).
KeyCode run_host_list(std::vector<HostEntry>& hosts);

}  // namespace kelpo
