#include "storage/bulk_io.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

TEST(FileView, ShowsTheBytesOfTheFileAndEmptyForNone) {
  test::TempDir dir;
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 7);
  dir.write("big.dat", bytes);
  dir.write("empty.dat", "");
  File big = File::open(dir.file("big.dat").c_str(), kOpenRead);
  FileView view = FileView::of(big.get());
  ASSERT_FALSE(view.empty());
  ASSERT_EQ(view.size(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.data()), bytes.size()), bytes);
  // Moved, the view goes with its bytes; the one left is empty.
  FileView moved = std::move(view);
  EXPECT_TRUE(view.empty());
  EXPECT_EQ(moved.data()[299999], static_cast<uint8_t>(bytes[299999]));

  // Let go later, the view is empty at once.
  moved.release_later();
  EXPECT_TRUE(moved.empty());
  moved.release_later();

  File empty = File::open(dir.file("empty.dat").c_str(), kOpenRead);
  EXPECT_TRUE(FileView::of(empty.get()).empty());
  EXPECT_TRUE(FileView::of(-1).empty());
}

TEST(BlockAppender, BlocksLandInOrderAfterThePositionAndTheHandleGoesOnFromTheEnd) {
  test::TempDir dir;
  File out = File::create(dir.file("index.dat").c_str(), 0);
  ASSERT_TRUE(out);
  // Bytes that the blocks go over: a second handle holds them in its read-ahead block and must
  // see the blocks, not what it read before them.
  const std::string old(70000, 'x');
  ASSERT_EQ(file_write(out.get(), ("head" + old).data(), 70004), 70004);
  ASSERT_EQ(file_seek(out.get(), 4, 0), 4);
  File reader = File::open(dir.file("index.dat").c_str(), kOpenRead);
  char four[5] = {};
  ASSERT_EQ(file_read(reader.get(), four, 4), 4);

  std::mt19937 random(7);
  std::string expected = "head";
  {
    BlockAppender appender(out.get());
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> block = appender.buffer();
      EXPECT_TRUE(block.empty());
      const std::size_t n = 1 + random() % 70000;
      for (std::size_t k = 0; k < n; ++k) block.push_back(static_cast<uint8_t>(random()));
      expected.append(block.begin(), block.end());
      appender.append(std::move(block));
    }
    appender.append({});  // nothing to write is nothing done
    EXPECT_TRUE(appender.finish());
    EXPECT_TRUE(appender.finish());  // once finished, finished
  }
  EXPECT_EQ(file_tell(out.get()), static_cast<int32_t>(expected.size()));
  ASSERT_EQ(file_write(out.get(), "tail", 4), 4);
  expected += "tail";
  out.close();
  EXPECT_EQ(dir.read("index.dat"), expected);

  std::string seen(expected.size() - 4, '\0');
  ASSERT_EQ(file_read(reader.get(), seen.data(), static_cast<int>(seen.size())),
            static_cast<int>(seen.size()));
  EXPECT_EQ(seen, expected.substr(4));
}

TEST(BlockAppender, AFullDiskFailsAndStopsWriting) {
  // The device that is always full takes no byte: finish says so and records the error.
  File full = File::open("/dev/full", kOpenReadWrite);
  if (!full) GTEST_SKIP() << "no /dev/full here";
  BlockAppender appender(full.get());
  for (int i = 0; i < 5; ++i) appender.append(std::vector<uint8_t>(4096, 1));
  EXPECT_FALSE(appender.finish());
  EXPECT_NE(file_error().code, 0);

  BlockAppender none(-1);
  none.append(std::vector<uint8_t>(10, 1));
  EXPECT_FALSE(none.finish());
}

}  // namespace
}  // namespace kelpo
