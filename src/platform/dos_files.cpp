/*
 * Gives DOS views of files on a case-sensitive system: look-up without regard to case, wildcard
 * searches, attributes and packed dates. Paths first go through resolve_existing, which finds the
 * spelling on disk; the system calls then use that spelling, and their errno values become DOS
 * codes. The file system has no archive bit here, so a process-wide table remembers the files
 * whose bit was cleared, and code that writes through a descriptor reports it with
 * archive_note_write. The table is not stored, so a new run starts with the bit set on all plain
 * files.
 */
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/dos_errors.h"

namespace kelpo {

namespace {

// The same values as the file layer's kAttr* bits.
enum : uint8_t {
  kReadOnly = 1,
  kHidden = 2,
  kSystem = 4,
  kVolume = 8,
  kDirectory = 16,
  kArchive = 32
};

// File names on this system are bytes (mostly UTF-8); only a-z are folded, so that two
// different accented names never compare equal.
inline unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 32 : c;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool exists_exactly(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool list_names(const std::string& dir, std::vector<std::string>& names) {
  // An empty directory name means the current one, which opendir would not accept as "". The names
  // include "." and "..".
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  // readdir gives no fixed order; sorting makes search results, and the choice among names
  // differing only in case, repeatable.
  std::sort(names.begin(), names.end());
  return true;
}

// --- the archive bit ---

struct ArchiveRecord {
  // The state of a file when its archive bit was cleared. A difference in any field later means
  // the file has changed, and the bit reads as set again.
  int64_t mtime_sec;
  long mtime_nsec;
  int64_t size;
};
using FileKey = std::pair<uint64_t, uint64_t>;  // device, inode: a replaced file has a new one

std::map<FileKey, ArchiveRecord>& archive_records() {
  static std::map<FileKey, ArchiveRecord> records;
  return records;
}

FileKey key_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool archive_bit(const struct stat& st) {
  auto& records = archive_records();
  auto it = records.find(key_of(st));
  // No record means the bit was never cleared in this run, or was set again since.
  if (it == records.end()) return true;
  const ArchiveRecord& r = it->second;
  return r.mtime_sec != st.st_mtim.tv_sec || r.mtime_nsec != st.st_mtim.tv_nsec ||
         r.size != st.st_size;
}

// --- attributes ---

// Read-only means the user may not write the file. The write bit of the class the user falls
// in decides; root counts as the owner, so a file made read-only reads back as read-only.
bool user_may_write(const struct stat& st) {
  uid_t uid = geteuid();
  if (uid == 0 || uid == st.st_uid) return st.st_mode & S_IWUSR;
  // The first class that fits decides alone, as in the kernel: a group member without group write
  // access may not write, even if the bit for others is set.
  if (getegid() == st.st_gid) return st.st_mode & S_IWGRP;
  gid_t groups[256];
  int n = getgroups(256, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] == st.st_gid) return st.st_mode & S_IWGRP;
  return st.st_mode & S_IWOTH;
}

uint8_t attributes_of(const std::string& name, const struct stat& st) {
  uint8_t a = 0;
  bool dir = S_ISDIR(st.st_mode);
  if (dir) a |= kDirectory;
  if (!user_may_write(st)) a |= kReadOnly;
  // A leading dot marks a hidden file, but "." and ".." are directory links and must stay visible.
  if (name.size() > 1 && name[0] == '.' && name != "..") a |= kHidden;
  if (!dir && archive_bit(st)) a |= kArchive;
  return a;
}

DosEntry entry_from(const std::string& name, const struct stat& st) {
  LocalTime t = local_time_of(st.st_mtim.tv_sec);
  // The packed stamp is in local time; the last field keeps the unconverted epoch seconds.
  return {name,
          attributes_of(name, st),
          pack_dos_date(t.year, t.month, t.day),
          pack_dos_time(t.hour, t.minute, t.second),
          static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec)};
}

// Follows symbolic links; a dangling one is reported as the plain file it appears to be.
bool stat_entry(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

// DOS find-first skips hidden, system and directory entries unless the mask asks for them.
bool reported_for(uint8_t attributes, int attribute_mask) {
  // Read-only and archive never keep an entry out. With mask 16, a hidden directory (2 + 16 = 18)
  // leaves 18 & ~16 = 2 and is skipped.
  uint8_t special = attributes & (kHidden | kSystem | kDirectory);
  return (special & ~attribute_mask) == 0;
}

void split_mask(const std::string& mask, std::string& dir, std::string& name) {
  std::size_t slash = mask.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = mask;
  } else {
    // The slash stays with the directory, so "/A*" gives "/" and not an empty part, which would
    // mean the current directory.
    dir = mask.substr(0, slash + 1);
    name = mask.substr(slash + 1);
  }
}

}  // namespace

// Tries the path as written first, then walks it part by part, replacing each part that does not
// exist as spelled by the first name equal but for case. `resolved` is set only on success. A
// missing last part gives "file not found", a missing earlier one "path not found".
int16_t resolve_existing(const std::string& path, std::string& resolved) {
  if (path.empty()) return kDosFileNotFound;
  if (exists_exactly(path)) {
    resolved = path;
    return kDosOk;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    // Repeated slashes yield no empty parts; a leading one is kept through `cur` below.
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  std::string cur = path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    bool last = i + 1 == parts.size();
    std::string candidate = join(cur, part);
    if (part == "." || part == ".." || exists_exactly(candidate)) {
      cur = candidate;
      continue;
    }
    std::vector<std::string> names;
    if (!list_names(cur, names)) return kDosPathNotFound;
    auto it = std::find_if(names.begin(), names.end(),
                           [&](const std::string& n) { return equal_ignoring_case(n, part); });
    // The names are sorted by bytes, so "readme" finds "README" before "Readme" when both exist.
    if (it == names.end()) return last ? kDosFileNotFound : kDosPathNotFound;
    cur = join(cur, *it);
  }
  // The walk drops a closing slash; it is put back because callers join names to the result or
  // split it there.
  if (path.back() == '/' && cur.back() != '/') cur += '/';
  resolved = cur;
  return kDosOk;
}

// Corrects only the directory: with "DOCS" on disk, "docs/New.txt" becomes "DOCS/New.txt", the new
// name staying as typed. If the directory cannot be resolved, the path comes back unchanged.
std::string path_for_create(const std::string& path) {
  if (path.empty() || exists_exactly(path)) return path;
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return path;
  std::string dir;
  if (resolve_existing(path.substr(0, slash), dir) != kDosOk) return path;
  return join(dir, path.substr(slash + 1));
}

namespace {

// Matches without recursion by remembering only the last star. On a mismatch that star takes one
// more character and matching resumes behind it. "A*C" on "ABCC": the star first takes "B", the
// mask ends with a "C" left over, so the star takes "BC" and the last "C" matches.
bool match_from(const unsigned char* m, const unsigned char* n) {
  const unsigned char* star = nullptr;
  const unsigned char* resume = nullptr;
  while (*n) {
    if (*m == '*') {
      star = m++;
      resume = n;
    } else if (*m && (*m == '?' || fold(*m) == fold(*n))) {
      ++m;
      ++n;
    } else if (star) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  return *m == 0;
}

}  // namespace

bool dos_mask_match(const char* mask, const char* name) {
  if (!mask || !name) return false;
  auto m = reinterpret_cast<const unsigned char*>(mask);
  auto n = reinterpret_cast<const unsigned char*>(name);
  if (match_from(m, n)) return true;
  // In DOS masks a name without an extension still has its dot. "README" is therefore tried again
  // as "README.", so that "*.*" and "*." both match it, while "*." does not match "A.TXT".
  if (std::string(name).find('.') != std::string::npos) return false;
  std::string dotted = std::string(name) + ".";
  return match_from(m, reinterpret_cast<const unsigned char*>(dotted.c_str()));
}

bool has_wildcards(const char* text) {
  for (; text && *text; ++text)
    if (*text == '*' || *text == '?') return true;
  return false;
}

// `out` is emptied first, so after an error it holds no entries from an earlier search. A missing
// directory gives "path not found"; a directory without a matching entry gives "no more files".
int16_t find_dos_entries(const std::string& mask, int attribute_mask, std::vector<DosEntry>& out) {
  out.clear();
  std::string dir_part, name_part;
  split_mask(mask, dir_part, name_part);
  std::string dir;
  if (dir_part.empty()) {
    dir = ".";
  } else if (resolve_existing(dir_part, dir) != kDosOk) {
    return kDosPathNotFound;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  // A mask ending in a slash names a directory but nothing to look for in it.
  if (name_part.empty()) return kDosNoMoreFiles;

  if (!has_wildcards(name_part.c_str())) {
    // A plain name is one look-up; the exact spelling wins over others differing in case.
    std::string found;
    if (resolve_existing(join(dir, name_part), found) != kDosOk || !stat_entry(found, st))
      return kDosNoMoreFiles;
    std::size_t slash = found.rfind('/');
    // The entry carries the name as spelled on disk, not as typed in the mask.
    DosEntry e = entry_from(slash == std::string::npos ? found : found.substr(slash + 1), st);
    if (!reported_for(e.attributes, attribute_mask)) return kDosNoMoreFiles;
    out.push_back(std::move(e));
    return kDosOk;
  }

  std::vector<std::string> names;
  // list_names fails only when opendir does, so errno still holds the reason.
  if (!list_names(dir, names)) return errno == EACCES ? kDosAccessDenied : kDosPathNotFound;
  for (const std::string& name : names) {
    if (!dos_mask_match(name_part.c_str(), name.c_str())) continue;
    if (!stat_entry(join(dir, name), st)) continue;  // vanished meanwhile
    DosEntry e = entry_from(name, st);
    if (reported_for(e.attributes, attribute_mask)) out.push_back(std::move(e));
  }
  return out.empty() ? kDosNoMoreFiles : kDosOk;
}

int16_t dos_entry_of(const std::string& path, DosEntry& out) {
  std::string found;
  // kDosOk is 0, so only a failure enters the branch.
  if (int16_t err = resolve_existing(path, found)) return err;
  struct stat st;
  if (!stat_entry(found, st)) return dos_code_from_errno(errno);
  // Without its closing slashes "DOCS/" gives the name "DOCS"; otherwise the part after the last
  // slash would be empty.
  std::string trimmed = found;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::size_t slash = trimmed.rfind('/');
  out = entry_from(slash == std::string::npos ? trimmed : trimmed.substr(slash + 1), st);
  return kDosOk;
}

// Only the read-only and archive bits have an effect; other bits are ignored.
int16_t change_attributes(const std::string& path, int bits, bool on) {
  std::string found;
  if (int16_t err = resolve_existing(path, found)) return err;
  struct stat st;
  if (stat(found.c_str(), &st) != 0) return dos_code_from_errno(errno);
  if (bits & kReadOnly) {
    mode_t mode = st.st_mode & 07777;
    // Setting takes write access from all three classes, clearing gives it back to the owner
    // alone: 0664 becomes 0444, then 0644.
    mode = on ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (chmod(found.c_str(), mode) != 0) return dos_code_from_errno(errno);
    // Changing the mode touches only the inode's change time, so a taken record still holds.
  }
  // Clearing the bit records the file's present state, setting it drops the record. Directories
  // never show the bit, so they get no record.
  if ((bits & kArchive) && !S_ISDIR(st.st_mode)) {
    auto& records = archive_records();
    if (on)
      records.erase(key_of(st));
    else
      records[key_of(st)] = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
  }
  return kDosOk;
}

// Drops the record of a written file, since a write that keeps the size and falls within one tick
// of the file time would not show in archive_bit's comparison. With no records there is nothing to
// drop, and fstat is spared.
void archive_note_write(int fd) {
  auto& records = archive_records();
  if (records.empty()) return;
  struct stat st;
  if (fstat(fd, &st) == 0) records.erase(key_of(st));
}

int16_t get_file_date_time(const std::string& path, uint16_t& date, uint16_t& time) {
  DosEntry e;
  if (int16_t err = dos_entry_of(path, e)) return err;
  date = e.date;
  time = e.time;
  return kDosOk;
}

int16_t set_file_date_time(const std::string& path, uint16_t date, uint16_t time) {
  std::string found;
  if (int16_t err = resolve_existing(path, found)) return err;
  // The hundredths and weekday can stay 0, as epoch_of_local does not read them.
  LocalTime t{dos_year(date),
              dos_month(date),
              dos_day(date),
              dos_hours(time),
              dos_minutes(time),
              dos_seconds(time),
              0,
              0};
  timespec times[2];
  times[0].tv_sec = 0;
  // Leaves the access time as it is; only the modification time is set. A changed time no longer
  // fits an archive record, so the archive bit then reads as set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(epoch_of_local(t));
  times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, found.c_str(), times, 0) != 0) return dos_code_from_errno(errno);
  return kDosOk;
}

}  // namespace kelpo
