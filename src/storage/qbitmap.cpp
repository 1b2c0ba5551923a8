// Module qbitmap: the record mark bitmap.
//
// The message list marks messages with it, the new-files list marks lines for file requests and
// the reply list marks replies to kill. Marks are positions in the list as it was filled, not in
// the order shown, so they stay with their record when the order changes.
//
// Each operation checks its position on a line of its own: the line number in the assertion
// message then tells which operation was handed a bad position.
#include "storage/qbitmap.h"

#include "platform/assertion.h"

namespace kelpo {

namespace {

constexpr uint16_t mask_of(uint32_t pos) {
  return static_cast<uint16_t>(1u << (pos % 16));
}

}  // namespace

// One bit for each position from 0 to max_rec, so max_rec / 16 + 1 words: a bitmap for
// max_rec 16 has two words and position 16 is bit 0 of the second.
MarkBitmap::MarkBitmap(uint32_t max_rec)
    : max_rec(max_rec), words_(static_cast<std::size_t>(max_rec) / 16 + 1, 0) {}

// Positions are unsigned: a negative int from a caller becomes a huge position and fails the
// check instead of writing in front of the words.

uint16_t MarkBitmap::set(uint32_t pos) {
  KELPO_ASSERT(pos <= max_rec, "qbitmap");
  uint16_t mask = mask_of(pos);
  words_[pos / 16] |= mask;
  return mask;
}

// The word's new value tells a caller whether any position sharing the word is still set.
uint16_t MarkBitmap::clear(uint32_t pos) {
  KELPO_ASSERT(pos <= max_rec, "qbitmap");
  uint16_t& word = words_[pos / 16];
  word = static_cast<uint16_t>(word & ~mask_of(pos));
  return word;
}

// Toggling twice leaves the position as it was.
uint16_t MarkBitmap::toggle(uint32_t pos) {
  KELPO_ASSERT(pos <= max_rec, "qbitmap");
  uint16_t& word = words_[pos / 16];
  word ^= mask_of(pos);
  return word & mask_of(pos);
}

// The bitmap lives on the heap like the lists it marks; releasing the pointer destroys it.
std::unique_ptr<MarkBitmap> bm_create(uint32_t max_rec) {
  return std::make_unique<MarkBitmap>(max_rec);
}

// Testing is the one operation the list windows call for every row they draw, so it does no
// more than the check and one load.
//
// A position never set tests 0.
uint16_t MarkBitmap::test(uint32_t pos) const {
  KELPO_ASSERT(pos <= max_rec, "qbitmap");
  return words_[pos / 16] & mask_of(pos);
}

}  // namespace kelpo
