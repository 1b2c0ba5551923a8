#pragma once
// Large sequential input and output for the converters, which walk a whole packet file and
// write an index of it: the file is read, and the index written, by threads of their own while
// the converter looks at one block and builds the next.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

// Reads an open file from its start in blocks of one size, from a thread of its own a few
// blocks ahead of its caller: the copying out of the system's cache goes on while the caller
// looks at the block before. The handle is read only through it while it lives; its position
// is left as it was.
class BlockReader {
 public:
  BlockReader(Handle h, std::size_t block_size);
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  ~BlockReader();

  // The block holding `offset` (blocks start at multiples of the block size): its bytes, fewer
  // than the size for the last one, none past the end of the file or after a read error.
  // Blocks are asked for in increasing order: asking for one lets every earlier one go.
  std::span<const uint8_t> block_at(int64_t offset);
  std::size_t block_size() const { return size_; }

 private:
  static constexpr std::size_t kSlots = 4;  // blocks read ahead at most, the one in use included
  void run();

  int fd_ = -1;
  std::size_t size_;
  struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{64}); }
  };
  std::vector<std::unique_ptr<uint8_t[], AlignedDelete>> slots_;
  std::vector<std::size_t> lengths_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int64_t read_ = 0;      // blocks read so far
  int64_t released_ = 0;  // blocks the caller let go
  int64_t last_ = -1;     // the block that ended the file, once read
  bool closing_ = false;
  int64_t current_ = -1;  // the caller's block, and its bytes
  std::span<const uint8_t> current_bytes_;
  std::thread worker_;
};

// Appends blocks to an open file from a thread of its own, at the handle's position. Until
// finish the handle is written only through this.
class BlockAppender {
 public:
  explicit BlockAppender(Handle h);
  BlockAppender(const BlockAppender&) = delete;
  BlockAppender& operator=(const BlockAppender&) = delete;
  ~BlockAppender();  // finishes

  // An empty buffer for the next block: one already written when there is one, so that its
  // room is used again.
  std::vector<uint8_t> buffer();
  // Queues a block; a caller that fills blocks faster than they go out waits for the file.
  void append(std::vector<uint8_t> block);
  // Waits for every block. True when each went in whole; a failure (a full disk) is recorded
  // as file_write records it. The handle's position is then after the last block written.
  bool finish();

 private:
  static constexpr std::size_t kWaiting = 2;  // blocks queued at most
  void run();

  Handle handle_ = -1;
  int fd_ = -1;
  int64_t start_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<uint8_t>> queue_;
  std::vector<std::vector<uint8_t>> spare_;
  bool closing_ = false;
  bool finished_ = false;
  int16_t error_ = 0;
  int64_t written_ = 0;
  std::thread worker_;
};

}  // namespace kelpo
