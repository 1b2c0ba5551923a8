#include "reader/message_index.h"

#include <algorithm>
#include <cstring>

#include "packets/message_base.h"
#include "settings/config_record.h"
#include "storage/fsort2.h"
#include "text/text_utils.h"
#include "tui/prompts.h"
#include "tui/saved_screen.h"
#include "tui/screen.h"
#include "tui/shell_hooks.h"

namespace kelpo {

namespace {

constexpr const char kGathering[] = "Gathering messages, Press any key to abort";
constexpr const char kSorting[] = "Sorting messages, Please wait [ ]";
constexpr int kSortKeySize = 21;
constexpr int kMessageNumberOffset = 164;  // of the header record
constexpr uint16_t kNotBuilt = 0xFFFF;
// The list numbers its rows in 16 bits.
constexpr int kMostListed = 0xFFFF;
constexpr int kKeyLookInterval = 256;
constexpr int kFilterReadBlock = 1 << 20;

// The notice of a long step goes in a band across the middle of the screen, put back afterwards.
SavedScreen saved_middle_band() {
  const int middle = screen_last_row() / 2;
  return SavedScreen(std::max(middle - 3, 0), 0, std::min(middle + 2, screen_last_row()),
                     screen_last_col());
}

BusyIndicator* sort_spinner = nullptr;
void turn_sort_spinner() {
  if (sort_spinner) busy_step(*sort_spinner);
}

// Keys as the order compares them: a-z folded to A-Z, and for subjects without a leading reply
// prefix, so that plain bytes decide.
void prepare_name_key(const char* raw, unsigned char* prepared, int key_size) {
  char key[kSortKeySize + 1] = {};
  std::memcpy(key, raw, static_cast<std::size_t>(std::min(key_size, kSortKeySize)));
  nocase_key(key, static_cast<std::size_t>(key_size), prepared);
}

void prepare_subject_key(const char* raw, unsigned char* prepared, int key_size) {
  char key[kSortKeySize + 1] = {};
  std::memcpy(key, raw, static_cast<std::size_t>(std::min(key_size, kSortKeySize)));
  nocase_key(subject_without_re(key), static_cast<std::size_t>(key_size), prepared);
}

int key_offset_of(int order) {
  switch (order) {
    case kOrderFrom:
      return 0;
    case kOrderTo:
      return 36;
    default:
      return 72;
  }
}

}  // namespace

int clamp_message_order(int order) {
  return order >= kOrderFrom && order <= kOrderNumber ? order : kOrderNumber;
}

MessageFilter personal_filter(const MessageBase& base, bool skip_saved) {
  const MessageBase* b = &base;
  return [b, skip_saved](const FtiRecord& header, const uint8_t* status) {
    if (skip_saved && status && (status[1] & kXtiSavedToFolder)) return 0;
    return is_personal(config(), b->header(), header.to) ? 1 : 0;
  };
}

const char* subject_without_re(const char* subject) {
  if (!subject) return "";
  const char* p = subject;
  if ((p[0] == 'R' || p[0] == 'r') && (p[1] == 'E' || p[1] == 'e') && p[2] == ':') {
    p += 3;
    while (*p == ' ') ++p;
  }
  return p;
}

void MessageIndex::clear() {
  offsets_.clear();
  for (auto& p : permutations_) p.clear();
  std::fill(std::begin(built_), std::end(built_), false);
  built_[kOrderNumber] = true;
  order_ = kOrderNumber;
  marks_.reset();
}

int MessageIndex::fill(uint32_t first_offset, int records, const MessageFilter& filter) {
  clear();
  if (!base_ || base_->fti_handle() <= 0 || records <= 0) return 0;
  const Handle fti = base_->fti_handle();
  const int32_t length = base_->fti_record_length();
  // A header file that ends early (a damaged packet) lists the headers it holds.
  const int32_t file_bytes = file_length(fti);
  if (file_bytes >= 0) {
    const int64_t whole = file_bytes > static_cast<int64_t>(first_offset)
                              ? (file_bytes - static_cast<int64_t>(first_offset)) / length
                              : 0;
    records = static_cast<int>(std::min<int64_t>(records, whole));
  }

  std::vector<uint32_t> taken;
  {
    const SavedScreen band = saved_middle_band();
    message_box(kGathering, kNoticeAttr);
    // A filter looks at every header: they are read in large blocks, as one read each would
    // cost a system call per message (a second and more for a packet of 200,000).
    std::vector<uint8_t> block;
    int block_first = 0, block_held = 0;
    const int per_block = std::max(1, kFilterReadBlock / length);
    for (int i = 0; i < records && static_cast<int>(taken.size()) < kMostListed; ++i) {
      const uint32_t offset = first_offset + static_cast<uint32_t>(i) * length;
      bool take = true;
      if (filter) {
        if (i >= block_first + block_held) {
          block_first = i;
          const int want = std::min(per_block, records - i) * length;
          block.resize(static_cast<std::size_t>(want));
          const int got =
              file_seek(fti, static_cast<int32_t>(offset), 0) == static_cast<int32_t>(offset)
                  ? file_read(fti, block.data(), want)
                  : 0;
          // Only whole headers count; a part at the end reads as no header.
          block_held = std::max(got, 0) / length;
        }
        const int at = i - block_first;
        take = at < block_held &&
               filter(fti_record_from_bytes(std::span<const uint8_t>(
                          block.data() + static_cast<std::size_t>(at) * length, kFtiRecordSize)),
                      xti_entry(*base_, offset)) != 0;
      }
      if (take) taken.push_back(offset);
      // Looking for a key costs a system call on a terminal, far more than taking a header:
      // it is done every so many headers, still within a blink of the key.
      if (i % kKeyLookInterval == 0 && take_pending_key() != 0) {
        if (ask_yes_no("Abort this search", kAlertAttr)) break;
        message_box(kGathering, kNoticeAttr);
      }
    }
  }
  if (taken.empty()) return 0;

  offsets_ = std::move(taken);
  const std::size_t n = offsets_.size();
  for (auto& p : permutations_) p.assign(n, kNotBuilt);
  marks_ = bm_create(static_cast<uint32_t>(n - 1));
  set_order(clamp_message_order(message_list_order()));
  return count();
}

bool MessageIndex::order_built(int order) const {
  return order >= 0 && order < kOrderCount && built_[order];
}

void MessageIndex::set_order(int order) {
  order = clamp_message_order(order);
  if (!built_[order]) build_order(order);
  order_ = order;
}

void MessageIndex::build_order(int order) {
  const std::size_t n = offsets_.size();
  std::vector<uint16_t>& permutation = permutations_[order];
  permutation.assign(n, kNotBuilt);
  std::vector<uint32_t> sorted_positions;
  int sorted = 1;
  if (n > 0 && base_) {
    const SavedScreen band = saved_middle_band();
    message_box(kSorting, kNoticeAttr);
    BusyIndicator spinner = busy_create(kSorting, kNoticeAttr);
    sort_spinner = &spinner;
    sort_progress_hook = turn_sort_spinner;
    // Equal keys (one subject's thread) read best in message-number order.
    const int key_offset = key_offset_of(order);
    const PreparedKeySort how{
        .key_offset = key_offset,
        .key_size = kSortKeySize,
        .number_offset = kMessageNumberOffset,
        .prepare = order == kOrderSubject ? prepare_subject_key : prepare_name_key};
    sorted = sort_records_by_prepared_key(base_->fti_handle(), offsets_.data(), n, how,
                                          sorted_positions);
    sort_progress_hook = nullptr;
    sort_spinner = nullptr;
  }
  if (!sorted) {
    // Left in gathering order: still every message, once.
    sorted_positions.resize(n);
    for (std::size_t i = 0; i < n; ++i) sorted_positions[i] = static_cast<uint32_t>(i);
    show_message("Some message headers cannot be read;the list keeps its order");
  }
  for (std::size_t i = 0; i < n; ++i) permutation[i] = static_cast<uint16_t>(sorted_positions[i]);
  built_[order] = true;
}

int MessageIndex::position_of_row(int row) const {
  if (row < 0 || row >= count()) return -1;
  if (order_ == kOrderNumber) return row;
  const uint16_t p = permutations_[order_][static_cast<std::size_t>(row)];
  return p == kNotBuilt ? row : p;
}

uint32_t MessageIndex::offset_at_position(int position) const {
  if (position < 0 || position >= count()) return 0;
  return offsets_[static_cast<std::size_t>(position)];
}

uint32_t MessageIndex::offset_of_row(int row) const {
  return offset_at_position(position_of_row(row));
}

bool MessageIndex::marked(int row) const {
  const int p = position_of_row(row);
  return p >= 0 && marks_ && bm_test(*marks_, static_cast<uint32_t>(p)) != 0;
}

void MessageIndex::toggle_mark(int row) {
  const int p = position_of_row(row);
  if (p >= 0 && marks_) bm_toggle(*marks_, static_cast<uint32_t>(p));
}

int MessageIndex::marked_count() const {
  if (!marks_) return 0;
  int n = 0;
  for (int p = 0; p < count(); ++p)
    if (bm_test(*marks_, static_cast<uint32_t>(p))) ++n;
  return n;
}

bool MessageIndex::read_header(int row, FtiRecord& out) const {
  out = FtiRecord{};
  if (!base_ || base_->fti_handle() <= 0 || position_of_row(row) < 0) return false;
  return read_fti_record(base_->fti_handle(), static_cast<int32_t>(offset_of_row(row)), out) == 1;
}

}  // namespace kelpo
