#include "platform/os_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace kelpo {

namespace {

int16_t last_error() {
  return dos_code_from_errno(errno);
}

// Test-only fault injection for the crash-safety tests: with KELPO_FAULT_AFTER_WRITES=N the
// process ends at once (status kFaultExitStatus, nothing flushed or cleaned up) in its Nth
// write to a file, after half of that write's bytes, as a crash or a kill at that moment
// would. Unset, it costs one comparison per write.
constexpr int kFaultExitStatus = 86;

bool fault_due() {
  static const long limit = [] {
    const char* v = std::getenv("KELPO_FAULT_AFTER_WRITES");
    return v && *v ? std::strtol(v, nullptr, 10) : 0L;
  }();
  static long writes = 0;
  return limit > 0 && ++writes >= limit;
}

std::string& sealed_dir() {
  static std::string dir;
  return dir;
}

// Whether `path` lies in the sealed directory or below it, judged by where its directory
// really is (links and "." resolved).
bool below_sealed(const std::string& path) {
  const std::string& sealed = sealed_dir();
  if (sealed.empty()) return false;
  const std::size_t slash = path.rfind('/');
  const std::string parent = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  char* real = realpath(parent.c_str(), nullptr);
  if (!real) return false;
  const std::string dir = real;
  std::free(real);
  return dir == sealed || (dir.size() > sealed.size() &&
                           dir.compare(0, sealed.size(), sealed) == 0 && dir[sealed.size()] == '/');
}

// Empties and removes the directory `name` of `parent`, reaching nothing through a link.
int16_t remove_tree_at(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return last_error();
  fchmod(fd, 0700);  // an archive may make a directory that its owner cannot empty
  DIR* d = fdopendir(fd);
  if (!d) {
    ::close(fd);
    return last_error();
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  for (const std::string& n : names) {
    struct stat st;
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode))
      remove_tree_at(fd, n.c_str());
    else
      unlinkat(fd, n.c_str(), 0);
  }
  closedir(d);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0 ? kDosOk : last_error();
}

}  // namespace

int os_open(const std::string& path, int access, int16_t& error) {
  int flags = access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY;
  if (access != 0 && below_sealed(path)) flags |= O_NOFOLLOW;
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
  const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | (below_sealed(path) ? O_NOFOLLOW : 0);
  int fd = ::open(path.c_str(), flags, read_only ? 0444 : 0666);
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

namespace {
constexpr std::size_t kCopyAlignment = 64;
constexpr std::size_t kAlignedReadFrom = 4096;
}  // namespace

int64_t os_read_at(int fd, void* buffer, std::size_t count, int64_t offset, int16_t& error) {
  error = kDosOk;
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // The kernel copies whole pages into a buffer off a cache line several times slower (seen:
    // 1 MB in 0.65 ms against 0.1 ms): a large read fills the bytes up to the next line first,
    // and the rest lands aligned.
    std::size_t want = count - done;
    const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(p + done) % kCopyAlignment;
    if (misaligned != 0 && want >= kAlignedReadFrom) want = kCopyAlignment - misaligned;
    ssize_t n = pread(fd, p + done, want, offset + static_cast<int64_t>(done));
    if (n < 0 && errno == ESPIPE) n = ::read(fd, p + done, want);  // a pipe or device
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

int64_t os_write_at_raw(int fd, const void* buffer, std::size_t count, int64_t offset,
                        int16_t& error) {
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
  return static_cast<int64_t>(done);
}

int64_t os_write_at(int fd, const void* buffer, std::size_t count, int64_t offset, int16_t& error) {
  auto* p = static_cast<const char*>(buffer);
  if (fault_due()) {
    if (pwrite(fd, p, count / 2, offset) < 0 && errno == ESPIPE) (void)!::write(fd, p, count / 2);
    _exit(kFaultExitStatus);
  }
  const int64_t done = os_write_at_raw(fd, buffer, count, offset, error);
  if (done > 0) archive_note_write(fd);
  return done;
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

void os_refuse_links_below(const std::string& dir) {
  char* real = dir.empty() ? nullptr : realpath(dir.c_str(), nullptr);
  sealed_dir() = real ? real : "";
  std::free(real);
}

int16_t os_replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? kDosOk : last_error();
}

int64_t os_free_space(const std::string& dir) {
  struct statvfs fs;
  if (statvfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

int16_t os_remove_non_plain(const std::string& dir, std::vector<std::string>& removed) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  DIR* d = fdopendir(fd);
  if (!d) {
    ::close(fd);
    return last_error();
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  std::sort(names.begin(), names.end());
  int16_t error = kDosOk;
  for (const std::string& n : names) {
    struct stat st;
    if (fstatat(fd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) continue;
    const int16_t e = S_ISDIR(st.st_mode)               ? remove_tree_at(fd, n.c_str())
                      : unlinkat(fd, n.c_str(), 0) == 0 ? kDosOk
                                                        : last_error();
    if (e != kDosOk && error == kDosOk) error = e;
    removed.push_back(n);
  }
  closedir(d);
  return error;
}

}  // namespace kelpo
