#include "storage/bulk_io.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "storage/file_layer.h"
#include "support/temp_dir.h"

namespace kelpo {
namespace {

TEST(BlockReader, BlocksComeInOrderWithTheFilesBytesAndNoneAfterTheEnd) {
  test::TempDir dir;
  std::string bytes(300001, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + i / 7);
  dir.write("big.dat", bytes);
  dir.write("empty.dat", "");
  for (const std::size_t size : {std::size_t{4096}, std::size_t{100000}, std::size_t{300001}}) {
    File big = File::open(dir.file("big.dat").c_str(), kOpenRead);
    BlockReader reader(big.get(), size);
    std::string seen;
    // Asked at every byte the blocks hold, and again for the block in use.
    for (int64_t at = 0;; at += static_cast<int64_t>(size)) {
      const auto block = reader.block_at(at + static_cast<int64_t>(size) / 2);
      if (block.empty()) break;
      EXPECT_EQ(reader.block_at(at).data(), block.data());
      seen.append(reinterpret_cast<const char*>(block.data()), block.size());
    }
    EXPECT_EQ(seen, bytes) << size;
    EXPECT_TRUE(reader.block_at(1'000'000).empty());
    EXPECT_TRUE(reader.block_at(0).empty());  // let go before
  }
  // Skipping blocks skips them; a file that is a whole number of blocks ends in none.
  File big = File::open(dir.file("big.dat").c_str(), kOpenRead);
  BlockReader reader(big.get(), 1000);
  const auto far = reader.block_at(250'500);
  ASSERT_EQ(far.size(), 1000u);
  EXPECT_EQ(far[0], static_cast<uint8_t>(bytes[250'000]));
  EXPECT_EQ(reader.block_at(300'000).size(), 1u);

  File empty = File::open(dir.file("empty.dat").c_str(), kOpenRead);
  EXPECT_TRUE(BlockReader(empty.get(), 512).block_at(0).empty());
  EXPECT_TRUE(BlockReader(-1, 512).block_at(0).empty());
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
