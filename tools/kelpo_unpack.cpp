// kelpo-unpack: unpacks a ZIP, LHA (LZH) or RAR archive into the current directory through
// libarchive, at the speed of its decompressors. It takes the command lines Kelpo builds for
// the DOS archivers that unpack:
//
//   kelpo-unpack [e|x|ew|es] [-OPTION...] ARCHIVE
//
// Options are accepted and ignored, as the adapter scripts do. What comes out keeps the
// adapters' promises: only plain files, each under the last part of its name, side by side in
// the current directory; no directory, link or device is made, and nothing is written outside
// the current directory. A name already taken here by a directory or a link is left alone. A
// file appears under its name only once it is whole, with the archive's date and the modes of
// a new file, and replaces a plain file of that name: of members whose names end alike, the
// last one stays, as a DOS archiver extracting without paths leaves them.
//
// Exit status: 0 unpacked; 1 a command line it does not take (packing and updating: it only
// unpacks); 2 the archive cannot be read or is damaged (what came before the damage is kept);
// 3 a file cannot be written (a full disk).

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "kelpo-unpack";
constexpr int kUsage = 1, kDamaged = 2, kCannotWrite = 3;

int fail(int status, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kName, text.c_str());
  return status;
}

// The member's name as it is put down here: the part after its last separator. Archives made
// on DOS separate with backslashes. Empty for a name that names no file ("", ".", "..").
std::string plain_name(const char* path) {
  if (!path) return "";
  std::string name = path;
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  if (name == "." || name == "..") return "";
  return name;
}

// Shows a name from an archive without its control bytes (a name can hold terminal commands).
std::string shown(const std::string& name) {
  std::string out;
  for (unsigned char c : name) out += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  return out;
}

bool write_all(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

class Unpacker {
 public:
  explicit Unpacker(std::string archive) : path_(std::move(archive)), a_(archive_read_new()) {
    // A ZIP archive is read through its central directory, as unzip reads it: one that lost
    // its listing is damaged, even when its members would still stream out.
    archive_read_support_format_zip_seekable(a_);
    archive_read_support_format_lha(a_);
    archive_read_support_format_rar(a_);
    archive_read_support_format_rar5(a_);
    umask_ = umask(0);
    umask(umask_);
  }
  ~Unpacker() {
    if (!temp_.empty()) unlink(temp_.c_str());
    archive_read_free(a_);
  }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  int run() {
    if (archive_read_open_filename(a_, path_.c_str(), 1 << 16) != ARCHIVE_OK)
      return damaged("cannot be read");
    for (;;) {
      archive_entry* entry = nullptr;
      const int r = archive_read_next_header(a_, &entry);
      if (r == ARCHIVE_EOF) return 0;
      if (r == ARCHIVE_WARN) warn();
      if (r < ARCHIVE_WARN) return damaged("is damaged");
      const int status = take(entry);
      if (status != 0) return status;
    }
  }

 private:
  int damaged(const char* what) {
    const char* why = archive_error_string(a_);
    return fail(kDamaged, path_ + " " + what + (why ? std::string(": ") + why : std::string()));
  }
  void warn() {
    if (const char* why = archive_error_string(a_))
      std::fprintf(stderr, "%s: %s: %s\n", kName, path_.c_str(), why);
  }

  // One member: a plain file is written; links, directories and devices are passed over.
  int take(archive_entry* entry) {
    const std::string name = plain_name(archive_entry_pathname(entry));
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
        archive_entry_symlink(entry) || name.empty())
      return 0;
    // A name no file here can have is that member's loss alone, not the archive's.
    if (name.size() > NAME_MAX) {
      std::fprintf(stderr, "%s: %.40s... has too long a name, not unpacked\n", kName,
                   shown(name).c_str());
      return 0;
    }
    struct stat here;
    if (lstat(name.c_str(), &here) == 0 && !S_ISREG(here.st_mode)) {
      std::fprintf(stderr, "%s: %s is in the way, not unpacked\n", kName, shown(name).c_str());
      return 0;
    }
    // Written under a name of our own first, so that a damaged member leaves no part behind.
    char temp[] = ".kelpo-unpack.XXXXXX";
    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0) return cannot_write(name);
    temp_ = temp;
    // The modes of a plain new file, whatever the archive recorded.
    fchmod(fd, 0666 & ~umask_);
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    la_int64_t written = 0;
    int r;
    // A warning here is a checksum that does not match: the member is damaged.
    while ((r = archive_read_data_block(a_, &block, &size, &offset)) == ARCHIVE_OK) {
      // A block further on leaves a hole: the bytes between are zeros.
      if (offset > written && lseek(fd, offset, SEEK_SET) < 0) {
        close(fd);
        return cannot_write(name);
      }
      if (!write_all(fd, block, size)) {
        close(fd);
        return cannot_write(name);
      }
      written = offset + static_cast<la_int64_t>(size);
    }
    if (r != ARCHIVE_EOF) {
      close(fd);
      return damaged(("is damaged in " + shown(name)).c_str());
    }
    if (ftruncate(fd, written) != 0) {
      close(fd);
      return cannot_write(name);
    }
    if (archive_entry_mtime_is_set(entry)) {
      const timespec times[2] = {{archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)},
                                 {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
      futimens(fd, times);
    }
    if (close(fd) != 0 || rename(temp_.c_str(), name.c_str()) != 0) return cannot_write(name);
    temp_.clear();
    return 0;
  }

  int cannot_write(const std::string& name) {
    return fail(kCannotWrite, "cannot write " + shown(name) + ": " + std::strerror(errno));
  }

  std::string path_;
  archive* a_;
  std::string temp_;  // the file being written, removed when it does not become a member
  mode_t umask_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::size_t i = 0;
  if (i < words.size()) {
    const std::string& w = words[i];
    if (w == "e" || w == "x" || w == "ew" || w == "es") {
      ++i;
    } else if (w == "a" || w == "u" || w == "m" || w == "f") {
      return fail(kUsage, "cannot pack or update archives: it only unpacks them");
    }
  }
  while (i < words.size() && words[i].size() > 1 && words[i][0] == '-') ++i;
  if (i == words.size())
    return fail(kUsage, "no archive named\nusage: kelpo-unpack [e|x] [-OPTION...] ARCHIVE");
  if (i + 1 != words.size())
    return fail(kUsage, "unpacks a whole archive; members cannot be named (" + words[i + 1] + ")");
  return Unpacker(words[i]).run();
}
