#include "reader/message_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "packets/message_base.h"
#include "settings/config_record.h"
#include "storage/fsort2.h"
#include "storage/record_layout.h"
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
constexpr int kFilterReadBlock = 256 * 1024;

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

namespace {

// The offsets of the headers from `first_offset` (`records` of them, fewer when the header
// file ends first) that `take` keeps, given each record's bytes and status bytes; all when
// there is no test. A key pressed meanwhile asks whether to stop.
template <class Take>
std::vector<uint32_t> gather(MessageBase& base, uint32_t first_offset, int records,
                             const Take* take) {
  std::vector<uint32_t> taken;
  const Handle fti = base.fti_handle();
  const int32_t length = base.fti_record_length();
  // A header file that ends early (a damaged packet) lists the headers it holds.
  const int32_t file_bytes = file_length(fti);
  if (file_bytes >= 0) {
    const int64_t whole = file_bytes > static_cast<int64_t>(first_offset)
                              ? (file_bytes - static_cast<int64_t>(first_offset)) / length
                              : 0;
    records = static_cast<int>(std::min<int64_t>(records, whole));
  }
  const SavedScreen band = saved_middle_band();
  message_box(kGathering, kNoticeAttr);
  // A filter looks at every header: they are read in large blocks, as one read each would
  // cost a system call per message (a second and more for a packet of 200,000).
  std::vector<uint8_t> block;
  int block_first = 0, block_held = 0;
  const int per_block = std::max(1, kFilterReadBlock / length);
  for (int i = 0; i < records && static_cast<int>(taken.size()) < kMostListed; ++i) {
    const uint32_t offset = first_offset + static_cast<uint32_t>(i) * length;
    bool keep = true;
    if (take) {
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
      keep = at < block_held &&
             (*take)(block.data() + static_cast<std::size_t>(at) * length, xti_entry(base, offset));
    }
    if (keep) taken.push_back(offset);
    // Looking for a key costs a system call on a terminal, far more than taking a header:
    // it is done every so many headers, still within a blink of the key.
    if (i % kKeyLookInterval == 0 && take_pending_key() != 0) {
      if (ask_yes_no("Abort this search", kAlertAttr)) break;
      message_box(kGathering, kNoticeAttr);
    }
  }
  return taken;
}

}  // namespace

int MessageIndex::fill(uint32_t first_offset, int records, const MessageFilter& filter) {
  clear();
  if (!base_ || base_->fti_handle() <= 0 || records <= 0) return 0;
  const auto decoded = [&filter](const uint8_t* record, const uint8_t* status) {
    return filter(fti_record_from_bytes(std::span<const uint8_t>(record, kFtiRecordSize)),
                  status) != 0;
  };
  return take_gathered(gather(*base_, first_offset, records, filter ? &decoded : nullptr));
}

int MessageIndex::fill_personal(uint32_t first_offset, int records, bool skip_saved) {
  clear();
  if (!base_ || base_->fti_handle() <= 0 || records <= 0) return 0;
  // Only the To field and the status are looked at, in the record's bytes: decoding every
  // header of a large packet to read one field would cost more than reading them. A name
  // whose first letter starts none of the user's names is not the user's.
  static constexpr FieldSpan kTo = field_of(&FtiRecord::to);
  const MessageBase* base = base_;
  const ConfigRecord& settings = config();
  std::array<bool, 256> may_start{};
  const auto note_start = [&may_start](const char* name) {
    if (name[0]) may_start[to_upper_char(static_cast<unsigned char>(name[0]))] = true;
  };
  note_start(base->header().login_name);
  for (const auto& alias : settings.Alias) note_start(alias);
  const auto personal = [&](const uint8_t* record, const uint8_t* status) {
    if (skip_saved && status && (status[1] & kXtiSavedToFolder)) return false;
    const uint8_t* field = record + kTo.offset;
    if (!may_start[to_upper_char(field[0])]) return false;
    char to[kTo.width];
    const std::size_t n = strnlen(reinterpret_cast<const char*>(field), kTo.width - 1);
    std::memcpy(to, field, n);
    to[n] = 0;
    return is_personal(settings, base->header(), to);
  };
  return take_gathered(gather(*base_, first_offset, records, &personal));
}

int MessageIndex::fill_personal_from(const std::vector<uint32_t>& personal, bool skip_saved) {
  clear();
  if (!base_ || base_->fti_handle() <= 0) return 0;
  std::vector<uint32_t> taken;
  for (const uint32_t offset : personal) {
    if (static_cast<int>(taken.size()) >= kMostListed) break;
    const uint8_t* status = xti_entry(*base_, offset);
    if (skip_saved && status && (status[1] & kXtiSavedToFolder)) continue;
    taken.push_back(offset);
  }
  return take_gathered(std::move(taken));
}

int MessageIndex::take_gathered(std::vector<uint32_t> taken) {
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
