#pragma once
// Large sequential input and output for the converters, which walk a whole packet file and
// write an index of it: the input is looked at where the system keeps it instead of copied
// out block by block, and the output is copied into the file by a thread of its own while the
// next block is built.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "storage/file_layer.h"

namespace kelpo {

// The bytes of an open file as they are when the view is made, mapped read-only. Only for the
// program's own work files: a file cut short under a view ends the program.
class FileView {
 public:
  FileView() = default;
  // Empty when the file cannot be mapped (or is empty): the caller reads it instead.
  static FileView of(Handle h);
  FileView(FileView&& other) noexcept;
  FileView& operator=(FileView&& other) noexcept;
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  ~FileView();

  // Lets the mapping go from a thread of its own and leaves the view empty: unmapping a large
  // view takes a while (35 MB: 0.6 ms) and nothing needs to wait for it.
  void release_later();

  bool empty() const { return data_ == nullptr; }
  const uint8_t* data() const { return data_; }
  int64_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  int64_t size_ = 0;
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
