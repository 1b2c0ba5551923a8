#pragma once
// One mark bit per record position of a list (messages, new-files lines, replies).

#include <cstdint>
#include <memory>
#include <vector>

namespace kelpo {

class MarkBitmap {
 public:
  // Positions 0 to max_rec, all clear. The bound is 32-bit so that callers sizing a bitmap from a
  // long list (twice the lines of a new-files list) cannot wrap it.
  explicit MarkBitmap(uint32_t max_rec);

  // A position above max_rec is a programming error: each of these ends the program with an
  // assertion naming "pos <= max_rec".
  uint16_t set(uint32_t pos);         // returns the position's mask
  uint16_t clear(uint32_t pos);       // returns the new value of the position's word
  uint16_t toggle(uint32_t pos);      // returns the mask when now set, else 0
  uint16_t test(uint32_t pos) const;  // the mask when set, else 0

  // Position p lives in word p / 16 under the mask 1 << (p % 16).
  const std::vector<uint16_t>& words() const { return words_; }

  const uint32_t max_rec;

 private:
  std::vector<uint16_t> words_;
};

// The module's operations under their own names; destroying is releasing the pointer.
std::unique_ptr<MarkBitmap> bm_create(uint32_t max_rec);
inline uint16_t bm_set(MarkBitmap& bm, uint32_t pos) {
  return bm.set(pos);
}
inline uint16_t bm_clear(MarkBitmap& bm, uint32_t pos) {
  return bm.clear(pos);
}
inline uint16_t bm_toggle(MarkBitmap& bm, uint32_t pos) {
  return bm.toggle(pos);
}
inline uint16_t bm_test(const MarkBitmap& bm, uint32_t pos) {
  return bm.test(pos);
}

}  // namespace kelpo
