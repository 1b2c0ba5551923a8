#include "platform/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace kelpo {

namespace {

int16_t last_error() {
  return dos_code_from_errno(errno);
}

}  // namespace

int os_open(const std::string& path, int access, int16_t& error) {
  int flags = access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    error = last_error();
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = kDosAccessDenied;
    return -1;
  }
  error = kDosOk;
  return fd;
}

int os_create(const std::string& path, bool read_only, int16_t& error) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, read_only ? 0444 : 0666);
  if (fd < 0) {
    // The name itself is what gets made, so a missing piece can only be a directory.
    error = errno == ENOENT ? kDosPathNotFound : last_error();
    return -1;
  }
  error = kDosOk;
  return fd;
}

int16_t os_close(int fd) {
  return ::close(fd) == 0 ? kDosOk : last_error();
}

int64_t os_read_at(int fd, void* buffer, std::size_t count, int64_t offset, int16_t& error) {
  error = kDosOk;
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, p + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == ESPIPE) n = ::read(fd, p + done, count - done);  // a pipe or device
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t os_write_at(int fd, const void* buffer, std::size_t count, int64_t offset, int16_t& error) {
  error = kDosOk;
  auto* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd, p + done, count - done, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == ESPIPE) n = ::write(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = last_error();
      break;
    }
    if (n == 0) {
      error = kDosDiskFull;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done > 0) archive_note_write(fd);
  return static_cast<int64_t>(done);
}

int16_t os_truncate(int fd, int64_t length) {
  if (ftruncate(fd, length) != 0) return last_error();
  archive_note_write(fd);
  return kDosOk;
}

int16_t os_sync(int fd) {
  // Descriptors that cannot be synced (pipes, terminals) have nothing to write back.
  if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return last_error();
  return kDosOk;
}

int64_t os_length(int fd, int16_t& error) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = last_error();
    return -1;
  }
  error = kDosOk;
  return static_cast<int64_t>(st.st_size);
}

int16_t os_identity(int fd, FileIdentity& out) {
  struct stat st;
  if (fstat(fd, &st) != 0) return last_error();
  out = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return kDosOk;
}

int16_t os_copy_mtime(int from, int to) {
  struct stat st;
  if (fstat(from, &st) != 0) return last_error();
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = st.st_mtim;
  if (futimens(to, times) != 0) return last_error();
  return kDosOk;
}

int16_t os_unlink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosAccessDenied;
  return ::unlink(path.c_str()) == 0 ? kDosOk : last_error();
}

int16_t os_replace(const std::string& from, const std::string& to) {
  std::string existing;
  const std::string target =
      resolve_existing(to, existing) == kDosOk ? existing : path_for_create(to);
  if (::rename(from.c_str(), target.c_str()) != 0) return last_error();
  return kDosOk;
}

int16_t os_rename(const std::string& from, const std::string& to) {
  struct stat from_st, to_st;
  if (lstat(from.c_str(), &from_st) != 0) return last_error();
  // The destination is looked up as every other name: one differing only in case is the same
  // name, and an existing file is never replaced. Renaming a file onto its own name in
  // another case is allowed.
  std::string existing;
  if (resolve_existing(to, existing) == kDosOk) {
    if (lstat(existing.c_str(), &to_st) != 0 || to_st.st_dev != from_st.st_dev ||
        to_st.st_ino != from_st.st_ino)
      return kDosAccessDenied;
  }
  std::string target = path_for_create(to);
  int rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && (errno == EINVAL || errno == ENOSYS || errno == EEXIST))
    rc = ::rename(from.c_str(), target.c_str());  // no such flag here, or a case-only rename
  if (rc != 0) {
    return errno == ENOENT ? kDosPathNotFound : last_error();
  }
  return kDosOk;
}

}  // namespace kelpo
