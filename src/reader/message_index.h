#pragma once
// The in-memory model behind the message list: which headers of the open area (or of a
// filter's hits) are listed, in gathering order, the sort orders built over them on demand, and
// the marks. Marks and orders are kept by gathered position, so a mark stays with its message
// whatever order is shown.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "packets/bluewave_records.h"
#include "storage/qbitmap.h"

namespace kelpo {

class MessageBase;

// Orders of the list, as the `message_list_order` setting numbers them.
enum MessageOrder : int { kOrderFrom = 0, kOrderTo = 1, kOrderSubject = 2, kOrderNumber = 3 };
inline constexpr int kOrderCount = 4;

// A setting outside 0..3 reads as message-number order.
int clamp_message_order(int order);

// Takes a header with its two status bytes; non-zero keeps the message.
using MessageFilter = std::function<int(const FtiRecord& header, const uint8_t* status)>;

// Messages addressed to the user (the To field); with `skip_saved` also leaves out those
// already copied to the Mail-Received folder.
MessageFilter personal_filter(const MessageBase& base, bool skip_saved);

// The subject without a leading "Re:" (any case) and the blanks after it.
const char* subject_without_re(const char* subject);

class MessageIndex {
 public:
  explicit MessageIndex(MessageBase* base = nullptr) : base_(base) {}

  void set_base(MessageBase* base) { base_ = base; }
  MessageBase* base() const { return base_; }

  // Gathers the headers of the open area from `first_offset`, `records` of them (fewer when
  // the header file ends first), those the filter keeps (all without one). A key pressed
  // meanwhile asks whether to stop, keeping what was gathered. Then the order of the
  // `message_list_order` setting is built. Returns the number listed.
  int fill(uint32_t first_offset, int records, const MessageFilter& filter = nullptr);
  // fill with personal_filter(base, skip_saved), reading only the fields it looks at.
  int fill_personal(uint32_t first_offset, int records, bool skip_saved);
  // The same from the header offsets of the personal messages that converting the packet
  // found (in order): only their status bytes are looked at.
  int fill_personal_from(const std::vector<uint32_t>& personal, bool skip_saved);
  void clear();

  int count() const { return static_cast<int>(offsets_.size()); }
  int order() const { return order_; }
  bool order_built(int order) const;
  // Makes `order` the one in force, building it first when needed.
  void set_order(int order);

  // List rows (0..count-1, in the order in force) to gathered positions and header offsets.
  int position_of_row(int row) const;
  uint32_t offset_of_row(int row) const;
  uint32_t offset_at_position(int position) const;

  bool marked(int row) const;
  void toggle_mark(int row);
  int marked_count() const;

  // The header of a listed row; false when it cannot be read whole.
  bool read_header(int row, FtiRecord& out) const;

 private:
  void build_order(int order);
  int take_gathered(std::vector<uint32_t> taken);

  MessageBase* base_;
  std::vector<uint32_t> offsets_;
  int order_ = kOrderNumber;
  // Per order From, To, Subject: entry i is the gathered position of the i-th message in that
  // order; 0xFFFF until built.
  std::vector<uint16_t> permutations_[3];
  bool built_[kOrderCount] = {false, false, false, true};
  std::unique_ptr<MarkBitmap> marks_;
};

}  // namespace kelpo
