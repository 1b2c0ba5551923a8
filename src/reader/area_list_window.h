#pragma once
// The area list of an open packet: one row per conference, echo or newsgroup with its total
// and personal message counts. Enter and Esc end it (the reading loop opens the area); its own
// keys reach the reader's other features.

#include "tui/row_list_window.h"

namespace kelpo {

class PacketReader;
struct AreaEntry;

class AreaListWindow : public RowListWindow {
 public:
  explicit AreaListWindow(PacketReader* reader);

  // The rows' rectangle (headings above it, shadow below and to the right), list colours.
  void place(int top, int left, int bottom, int right);
  // Puts the bar on area `index` without drawing.
  void move_to_area(int index);
  // Picking an area for a search: the command keys are off, Enter picks, Esc gives up.
  void set_picking(bool on) { picking_ = on; }
  bool picking() const { return picking_; }

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

 private:
  const AreaEntry* current_entry() const;
  // For E and I: the area-information list moves to the area under the bar, where a new
  // message is written.
  void point_area_config_at_current();

  PacketReader* reader_;
  bool picking_ = false;
};

}  // namespace kelpo
