#include "storage/qbitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace kelpo {
namespace {

TEST(MarkBitmap, PositionsLiveInTheirWordAndMask) {
  MarkBitmap bm(16);
  ASSERT_EQ(bm.words().size(), 2u);
  EXPECT_EQ(bm.set(16), 1);  // the last position accepted: bit 0 of word 1
  for (uint32_t p = 0; p < 16; ++p) EXPECT_EQ(bm.test(p), 0) << p;
  EXPECT_EQ(bm.words()[0], 0);
  EXPECT_EQ(bm.words()[1], 1);

  MarkBitmap wide(40);
  EXPECT_EQ(wide.set(17), 2);
  EXPECT_EQ(wide.words()[1], 2);
  EXPECT_EQ(wide.set(15), 0x8000);
  EXPECT_EQ(wide.words()[0], 0x8000);
  EXPECT_EQ(wide.test(17), 2);
  EXPECT_EQ(wide.test(40), 0);
}

TEST(MarkBitmap, SetClearToggleTest) {
  auto bm = bm_create(100);
  EXPECT_EQ(bm_test(*bm, 37), 0);
  EXPECT_EQ(bm_toggle(*bm, 37), 1u << 5);
  EXPECT_EQ(bm_test(*bm, 37), 1u << 5);
  EXPECT_EQ(bm_toggle(*bm, 37), 0);
  EXPECT_EQ(bm_test(*bm, 37), 0);

  bm_set(*bm, 32);
  bm_set(*bm, 33);
  EXPECT_EQ(bm_clear(*bm, 32), 2);  // the new word: position 33 is still set
  EXPECT_EQ(bm_clear(*bm, 33), 0);
  EXPECT_EQ(bm_clear(*bm, 33), 0);  // clearing a clear position changes nothing

  // A scattered pattern reads back exactly.
  std::set<uint32_t> marked = {0, 1, 15, 16, 31, 64, 99, 100};
  for (uint32_t p : marked) bm_set(*bm, p);
  for (uint32_t p = 0; p <= 100; ++p) EXPECT_EQ(bm_test(*bm, p) != 0, marked.count(p) == 1) << p;
}

TEST(MarkBitmap, LongListsFitWholly) {
  // Twice the lines of a long new-files list does not wrap the bound.
  MarkBitmap bm(2u * 70000);
  bm.set(2u * 70000);
  bm.set(65536);
  EXPECT_NE(bm.test(140000), 0);
  EXPECT_NE(bm.test(65536), 0);
  EXPECT_EQ(bm.test(0), 0);
}

TEST(MarkBitmapDeathTest, PositionAboveMaxEndsTheProgram) {
  MarkBitmap bm(16);
  const char* prefix = "Assertion failed: pos <= max_rec, file qbitmap, line ";
  EXPECT_DEATH(bm.set(17), std::string(prefix) + "32");
  EXPECT_DEATH(bm.clear(17), std::string(prefix) + "40");
  EXPECT_DEATH(bm.toggle(17), std::string(prefix) + "48");
  EXPECT_DEATH(bm.test(17), std::string(prefix) + "64");
  EXPECT_DEATH(bm.test(static_cast<uint32_t>(-1)), std::string(prefix) + "64");
}

}  // namespace
}  // namespace kelpo
