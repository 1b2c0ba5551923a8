#include "storage/bulk_io.h"

#include <system_error>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/os_files.h"
#include "storage/file_layer_internal.h"

namespace kelpo {

using file_layer_detail::OpenFile;

FileView FileView::of(Handle h) {
  FileView view;
  const OpenFile* f = file_layer_detail::open_file(h);
  if (!f) return view;
  int16_t error = 0;
  const int64_t length = os_length(f->fd, error);
  if (length <= 0) return view;
  view.data_ = static_cast<const uint8_t*>(os_map_read(f->fd, static_cast<std::size_t>(length)));
  if (view.data_) view.size_ = length;
  return view;
}

FileView::FileView(FileView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FileView& FileView::operator=(FileView&& other) noexcept {
  if (this != &other) {
    os_unmap(data_, static_cast<std::size_t>(size_));
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void FileView::release_later() {
  if (!data_) return;
  const uint8_t* data = std::exchange(data_, nullptr);
  const auto size = static_cast<std::size_t>(std::exchange(size_, 0));
  try {
    std::thread([data, size] { os_unmap(data, size); }).detach();
  } catch (const std::system_error&) {
    os_unmap(data, size);  // no thread to be had: here and now
  }
}

FileView::~FileView() {
  os_unmap(data_, static_cast<std::size_t>(size_));
}

BlockAppender::BlockAppender(Handle h) : handle_(h) {
  if (const OpenFile* f = file_layer_detail::open_file(h)) {
    fd_ = f->fd;
    start_ = f->position;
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
