// kelpo-bench-session: whole-process figures. Runs a program several times (standard input
// from /dev/null, output to a log) and prints one line: the label, the median wall time, the
// highest peak resident size of any run and the exit status of the last run. With --read it
// times one sequential read of the files instead, in this process, for the baseline. With
// --empty DIR the plain files of DIR are removed before each run, untimed: an unpacker then
// always writes into an empty directory, as the program's own unpacking does. With --mark FILE
// (emptied before each run) the time until the program first writes FILE is kept too: a
// scripted screen whose log is FILE writes it at its first snapshot, so a run can be timed up
// to a screen of its own, however long the program then takes to end.
//
//   kelpo-bench-session --runs 5 --label open-qwk-50k [--log FILE] [--timeout S] -- kelpo /q
//   kelpo-bench-session --runs 5 --label unpack --empty . -- kelpo-unpack Q50K.QWK
//   kelpo-bench-session --runs 5 --label read-qwk-50k --read MESSAGES.DAT
//
// Output: "LABEL<TAB>SECONDS<TAB>PEAK_KB<TAB>STATUS", with "<TAB>MARK_SECONDS" after it for
// --mark (the median of the runs); peak and status are 0 for --read.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

volatile pid_t g_child = 0;

void on_alarm(int) {
  if (g_child > 0) kill(g_child, SIGKILL);
}

struct RunResult {
  double seconds = 0;
  double mark_seconds = 0;  // until the mark file was first written; 0 when it never was
  long peak_kb = 0;
  int status = -1;  // exit status; -1 when killed
};

// Watches `path` (emptied first) for its first write; -1 when there is none to watch.
int watch_mark(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch >= 0 && inotify_add_watch(watch, path.c_str(), IN_MODIFY) < 0) {
    close(watch);
    return -1;
  }
  return watch;
}

RunResult run_once(const std::vector<char*>& argv, const std::string& log, int timeout,
                   const std::string& mark) {
  RunResult r;
  const int watch = watch_mark(mark);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in >= 0) dup2(in, 0);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "kelpo-bench-session: cannot start %s: %s\n", argv[0],
                 std::strerror(errno));
    _exit(127);
  }
  g_child = pid;
  alarm(static_cast<unsigned>(timeout));
  int status = 0;
  rusage usage{};
  bool ended = false;
  if (watch >= 0) {
    // Until the first write to the mark file, or the end of the child without one.
    for (;;) {
      pollfd event{watch, POLLIN, 0};
      if (poll(&event, 1, 2) > 0) {
        // A program that empties the file at its start writes it too: only bytes count.
        char events[4096];
        [[maybe_unused]] const ssize_t got = read(watch, events, sizeof events);
        struct stat st {};
        if (stat(mark.c_str(), &st) == 0 && st.st_size > 0) {
          r.mark_seconds =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          break;
        }
      }
      const pid_t done = wait4(pid, &status, WNOHANG, &usage);
      if (done == pid || (done < 0 && errno != EINTR)) {
        ended = true;
        break;
      }
    }
    close(watch);
  }
  while (!ended && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  alarm(0);
  g_child = 0;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double read_once(const std::vector<std::string>& files) {
  // Page-aligned: the kernel copies a page into a buffer off a cache line several times slower,
  // and the baseline is the fastest plain read.
  static const std::unique_ptr<char, decltype(&std::free)> block(
      static_cast<char*>(std::aligned_alloc(4096, 1 << 20)), &std::free);
  const auto start = std::chrono::steady_clock::now();
  long long total = 0;
  for (const std::string& path : files) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      std::fprintf(stderr, "kelpo-bench-session: cannot read %s\n", path.c_str());
      std::exit(2);
    }
    ssize_t n;
    while ((n = read(fd, block.get(), 1 << 20)) > 0) total += n;
    close(fd);
  }
  if (total < 0) std::abort();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void empty_directory(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int usage() {
  std::fprintf(stderr,
               "usage: kelpo-bench-session --runs N --label TEXT [--log FILE] [--timeout S] "
               "[--empty DIR] [--mark FILE] -- PROGRAM [ARGS...]\n"
               "       kelpo-bench-session --runs N --label TEXT --read FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, timeout = 300;
  std::string label = "run", log = "/dev/null", empty, mark;
  std::vector<std::string> read_files;
  std::vector<char*> command;
  bool reading = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--label" && i + 1 < argc) {
      label = argv[++i];
    } else if (a == "--log" && i + 1 < argc) {
      log = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--mark" && i + 1 < argc) {
      mark = argv[++i];
    } else if (a == "--empty" && i + 1 < argc) {
      empty = argv[++i];
    } else if (a == "--read") {
      reading = true;
      for (++i; i < argc; ++i) read_files.push_back(argv[i]);
    } else if (a == "--") {
      for (++i; i < argc; ++i) command.push_back(argv[i]);
    } else {
      return usage();
    }
  }
  if (reading == !command.empty() || (reading && read_files.empty())) return usage();

  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigaction(SIGALRM, &action, nullptr);

  std::vector<double> times, marks;
  long peak = 0;
  int status = 0;
  if (reading) {
    read_once(read_files);  // the files come into the page cache, as the program finds them
    for (int i = 0; i < runs; ++i) times.push_back(read_once(read_files));
  } else {
    command.push_back(nullptr);
    for (int i = 0; i < runs; ++i) {
      if (!empty.empty()) empty_directory(empty);
      const RunResult r = run_once(command, log, timeout, mark);
      times.push_back(r.seconds);
      if (!mark.empty()) marks.push_back(r.mark_seconds);
      peak = std::max(peak, r.peak_kb);
      status = r.status;
    }
  }
  std::printf("%s\t%.6f\t%ld\t%d", label.c_str(), median(times), peak, status);
  if (!mark.empty()) std::printf("\t%.6f", median(marks));
  std::printf("\n");
  return 0;
}
