#include "storage/bulk_io.h"

#include <system_error>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/os_files.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using file_layer_detail::OpenFile;

BlockReader::BlockReader(Handle h, std::size_t block_size)
    : size_(std::max<std::size_t>(block_size, 1)) {
  const OpenFile* f = file_layer_detail::open_file(h);
  if (!f) return;  // no file, no blocks
  fd_ = f->fd;
  for (std::size_t i = 0; i < kSlots; ++i) {
    // On a cache line: the system copies into such a buffer without its slow path.
    slots_.emplace_back(new (std::align_val_t{64}) uint8_t[size_]);
    lengths_.push_back(0);
  }
  worker_ = std::thread([this] { run(); });
}

BlockReader::~BlockReader() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void BlockReader::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock,
                  [this] { return closing_ || read_ - released_ < static_cast<int64_t>(kSlots); });
    if (closing_) return;
    const int64_t index = read_;
    uint8_t* slot = slots_[static_cast<std::size_t>(index % kSlots)].get();
    lock.unlock();
    int16_t error = 0;
    const int64_t n = os_read_at(fd_, slot, size_, index * static_cast<int64_t>(size_), error);
    lock.lock();
    lengths_[static_cast<std::size_t>(index % kSlots)] = n > 0 ? static_cast<std::size_t>(n) : 0;
    read_ = index + 1;
    const bool ended = n < static_cast<int64_t>(size_);  // the end of the file, or an error
    if (ended) last_ = index;
    changed_.notify_all();
    if (ended) return;
  }
}

std::span<const uint8_t> BlockReader::block_at(int64_t offset) {
  if (offset < 0 || fd_ < 0) return {};
  const int64_t index = offset / static_cast<int64_t>(size_);
  // Most asks are for the block in use: they need no word with the reading thread.
  if (index == current_) return current_bytes_;
  std::unique_lock<std::mutex> lock(mutex_);
  if (index < released_) return {};  // let go already
  released_ = index;
  changed_.notify_all();
  changed_.wait(lock, [&] { return read_ > index || (last_ >= 0 && last_ < index); });
  current_ = index;
  if (read_ <= index) return current_bytes_ = {};  // past the end
  const std::size_t slot = static_cast<std::size_t>(index % kSlots);
  return current_bytes_ = {slots_[slot].get(), lengths_[slot]};
}

BlockAppender::BlockAppender(Handle h) : handle_(h) {
  if (const OpenFile* f = file_layer_detail::open_file(h)) {
    fd_ = f->fd;
    start_ = f->position;
    // Room for every block that can be given back (those queued, the one being written and
    // the caller's): the writing thread then never allocates, so that running out of memory is
    // only ever met on the caller's thread, where its handler may use the screen.
    spare_.reserve(kWaiting + 2);
    worker_ = std::thread([this] { run(); });
  } else {
    finished_ = true;
    error_ = kDosInvalidHandle;
  }
}

BlockAppender::~BlockAppender() {
  finish();
}

std::vector<uint8_t> BlockAppender::buffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<uint8_t> b = std::move(spare_.back());
  spare_.pop_back();
  b.clear();
  return b;
}

void BlockAppender::append(std::vector<uint8_t> block) {
  if (block.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  if (finished_) return;
  changed_.wait(lock, [this] { return queue_.size() < kWaiting; });
  queue_.push_back(std::move(block));
  changed_.notify_all();
}

void BlockAppender::run() {
  int64_t at = start_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing, and nothing left
    std::vector<uint8_t> block = std::move(queue_.front());
    queue_.pop_front();
    const bool failed = error_ != 0;
    lock.unlock();
    // The copy into the file runs unlocked: the caller builds the next block meanwhile. After
    // a failure nothing more is written, so the file ends at the last whole block.
    int16_t error = 0;
    const int64_t n = failed ? 0 : os_write_at_raw(fd_, block.data(), block.size(), at, error);
    at += n;
    lock.lock();
    written_ += n;
    if (!failed && n < static_cast<int64_t>(block.size())) error_ = error ? error : kDosDiskFull;
    spare_.push_back(std::move(block));
    changed_.notify_all();
  }
}

bool BlockAppender::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return error_ == 0;
    finished_ = true;
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
  if (OpenFile* f = file_layer_detail::open_file(handle_)) {
    if (written_ > 0) {
      file_layer_detail::note_written_elsewhere(*f, start_, start_ + written_);
      archive_note_write(fd_);
    }
    f->position = start_ + written_;
  }
  if (error_) file_layer_detail::record_error(error_);
  return error_ == 0;
}

}  // namespace kelpo
