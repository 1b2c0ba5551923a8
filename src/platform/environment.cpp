/*
 * Answers questions about the surroundings from the process environment, the user database, /proc
 * and system calls, and carries out directory changes with DOS error codes. The functions share no
 * state of their own, but the environment and the current directory belong to the whole process,
 * so change_dir alters what later relative paths mean. change_dir and remove_dir first let
 * resolve_existing find the real spelling, make_dir asks path_for_create for its target, and all
 * three turn a failed system call into a DOS code through set_error.
 */
#include "platform/environment.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace kelpo {

namespace {

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined counts as none.
bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unset and empty are the same to a shell user.
std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The callers' error argument defaults to null, so a null pointer means the code is not wanted.
void set_error(int16_t* error, int16_t code) {
  if (error) *error = code;
}

}  // namespace

std::string program_dir() {
  std::string dir = env_value("KELPO_HOME");
  if (!dir.empty()) {
    // Only the explicit setting has to exist; the default under the home directory is returned
    // without a check.
    if (!is_directory(dir)) return {};
  } else {
    std::string home = env_value("HOME");
    if (home.empty()) {
      if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    if (home.empty()) return {};
    dir = home + (home.back() == '/' ? "" : "/") + ".kelpo";
  }
  // Callers can append a file name directly: "/home/u" has become "/home/u/.kelpo" and leaves here
  // as "/home/u/.kelpo/".
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string env_lookup(const char* name) {
  if (!name) return {};
  std::string wanted;
  for (const char* p = name; *p; ++p) wanted += (*p >= 'a' && *p <= 'z') ? *p - 32 : *p;
  if (wanted == "TEMP") {
    // Set but empty counts as unset: the next candidate answers.
    for (const char* candidate : {"TEMP", "TMP", "TMPDIR"}) {
      std::string v = env_value(candidate);
      if (!v.empty()) return v;
    }
    return is_directory("/tmp") ? "/tmp" : "";
  }
  if (wanted == "COMSPEC") {
    std::string shell = env_value("SHELL");
    return shell.empty() ? "/bin/sh" : shell;
  }
  // The capitalised name is what gets looked up, so a variable whose own name has small letters is
  // not found.
  return env_value(wanted.c_str());
}

std::vector<std::string> split_search_path(const std::string& value) {
  // An empty entry means the current directory to a shell; the program never searches the
  // current directory for programs, so such entries are dropped.
  std::vector<std::string> dirs;
  std::size_t start = 0;
  // The test is <= so that an empty tail is still visited and dropped. For "/bin::/usr" the colons
  // at 4 and 5 give "/bin" and an empty entry, then the end of the text acts as the last colon and
  // start moves past it, which ends the loop.
  while (start <= value.size()) {
    std::size_t colon = value.find(':', start);
    if (colon == std::string::npos) colon = value.size();
    if (colon > start) dirs.push_back(value.substr(start, colon - start));
    start = colon + 1;
  }
  return dirs;
}

std::string cpu_name() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
    unsigned family = (eax >> 8) & 0x0F;
    // The extended family counts only when the base field is full: base 15 with extension 8 makes
    // 23.
    if (family == 0x0F) family += (eax >> 20) & 0xFF;
    if (family >= 6) return "80686";
  }
#endif
  return "unknown";
}

std::string os_name() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  // Only the major and minor numbers: "6.1.0-18-amd64" shows as "6.1".
  std::string release = u.release;
  std::size_t dot = release.find('.');
  if (dot != std::string::npos) {
    std::size_t end = dot + 1;
    while (end < release.size() && release[end] >= '0' && release[end] <= '9') ++end;
    release.resize(end);
  }
  return std::string(u.sysname) + " " + release;
}

// Prefers the kernel's own estimate, given in kB, and falls back to counting free pages. If
// neither can be had the answer is INT_MAX, so an unknown amount reads as plenty, not as none.
int free_memory_kb() {
  long long kb = -1;
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "MemAvailable:", 13) == 0) {
        kb = std::atoll(line + 13);
        break;
      }
    }
    std::fclose(f);
  }
  if (kb < 0) {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    kb = pages > 0 && size > 0 ? static_cast<long long>(pages) * (size / 1024) : INT_MAX;
  }
  return kb > INT_MAX ? INT_MAX : static_cast<int>(kb);
}

// Waiting for a key blocks in poll(), so there is never a busy loop to give time away from.
void release_time_slice() {}
void set_typematic_fast() {}
void set_typematic_slow() {}

bool get_current_dir(std::string& out) {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size())) {
      out = buf.c_str();
      return true;
    }
    // Only a buffer that is too small is worth another try. It doubles from 256 bytes and the
    // growth stops once it has passed 1 MiB; on failure `out` is left untouched.
    if (errno != ERANGE || buf.size() > (1u << 20)) return false;
    buf.resize(buf.size() * 2);
  }
}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string current;
  if (!get_current_dir(current)) return path;
  return path.empty() ? current : current + "/" + path;
}

bool change_dir(const std::string& path, int16_t* error) {
  std::string found;
  if (resolve_existing(path, found) != kDosOk) {
    set_error(error, kDosPathNotFound);
    return false;
  }
  if (chdir(found.c_str()) != 0) {
    set_error(error,
              errno == ENOENT || errno == ENOTDIR ? kDosPathNotFound : dos_code_from_errno(errno));
    return false;
  }
  set_error(error, kDosOk);
  return true;
}

bool make_dir(const std::string& path, int16_t* error) {
  std::string target = path_for_create(path);
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  // The process umask takes its bits away from 0777.
  if (mkdir(target.c_str(), 0777) != 0) {
    // DOS answers "access denied" when the name is taken.
    set_error(error, errno == ENOENT ? kDosPathNotFound : kDosAccessDenied);
    return false;
  }
  set_error(error, kDosOk);
  return true;
}

bool remove_dir(const std::string& path, int16_t* error) {
  std::string found;
  if (resolve_existing(path, found) != kDosOk) {
    set_error(error, kDosPathNotFound);
    return false;
  }
  if (rmdir(found.c_str()) != 0) {
    // rmdir refuses a directory that still has entries, which comes out as "access denied"; a
    // plain file of that name gives "path not found".
    set_error(error, errno == ENOTDIR ? kDosPathNotFound : kDosAccessDenied);
    return false;
  }
  set_error(error, kDosOk);
  return true;
}

}  // namespace kelpo
