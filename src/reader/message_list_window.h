#pragma once
// The message list: the messages of the open area (or a filter's hits) one per row, for
// choosing one to view, ordering by sender, recipient, subject or number, marking, flagging
// for deletion and writing the marked ones to files. The viewer steps through it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "packets/bluewave_records.h"
#include "reader/message_index.h"
#include "reader/message_viewer.h"
#include "tui/row_list_window.h"

namespace kelpo {

class MessageBase;

// Puts the bar of `list` on `row`, keeping the rows in view where it can (nothing is drawn).
void place_bar_on_row(ListWindow& list, int row);

// The headings of a reading list above its rows, at columns counted like the rows' fields, in
// the list colour with the third flagged-row foreground, and a line under them.
void draw_list_headings(const BrowseWindow& list,
                        std::initializer_list<std::pair<int, const char*>> headings);

// At this many messages and more, F9 asks for the order instead of stepping to the next one.
inline constexpr int kAskOrderFrom = 200;

class MessageListWindow : public RowListWindow, public MessageSequence {
 public:
  explicit MessageListWindow(MessageBase* base = nullptr);

  // The rows' rectangle (headings above it, shadow below and to the right), in the list
  // colours; a colour of 0 keeps the list colour.
  void place(int top, int left, int bottom, int right, int normal_attr = 0);

  void set_base(MessageBase* base);
  MessageBase* base() const { return base_; }
  MessageIndex& index() { return index_; }
  const MessageIndex& index() const { return index_; }

  // Gathers the list (MessageIndex::fill) and puts the bar on the first row; the number of
  // messages listed.
  int fill(uint32_t first_offset, int records, const MessageFilter& filter = nullptr);

  // The header offset of the row under the bar (0 in an empty list), whether it is marked,
  // and its header (false when it cannot be read).
  uint32_t current_offset() const;
  bool current_marked() const;
  bool read_current_header(FtiRecord& out) const;

  // Shows the status line and the order, then runs the list: 13 for Enter on a message,
  // 27 for Esc.
  KeyCode run() override;

  // F9: the next order, or with kAskOrderFrom messages and more the one the user names.
  void change_order();
  // "List order:[From]" and the like above the status line.
  void show_order() const;

  void draw_title() override;
  void draw_border(int top, int left, int bottom, int right) override;
  KeyHandling handle_key(KeyCode key) override;
  void draw_row(int row, Attribute attr, int is_current) override;

  // For the viewer.
  int message_position() const override { return current(); }
  int message_total() const override { return count(); }
  uint32_t message_header_offset() const override { return current_offset(); }
  bool step_message(int direction) override;

 private:
  void toggle_del_mark();
  void toggle_list_mark();
  // Bluewave and QWK rows: fields with bytes beyond ASCII drawn in the charset the message's
  // kludges name.
  void draw_fidonet_fields(int row, Attribute attr);
  const std::string& row_charset();

  MessageBase* base_;
  MessageIndex index_;
  FtiRecord row_header_{};  // the header of the row being drawn
  // The charset of each message whose row needed one, by text offset: a row drawn again does
  // not read its text again.
  std::unordered_map<uint32_t, std::string> row_charsets_;
};

}  // namespace kelpo
