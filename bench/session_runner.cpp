// kelpo-bench-session: whole-process figures. Runs a program several times (standard input
// from /dev/null, output to a log) and prints one line: the label, the median wall time, the
// highest peak resident size of any run and the exit status of the last run. With --read it
// times one sequential read of the files instead, in this process, for the baseline.
//
//   kelpo-bench-session --runs 5 --label open-qwk-50k [--log FILE] [--timeout S] -- kelpo /q
//   kelpo-bench-session --runs 5 --label read-qwk-50k --read MESSAGES.DAT
//
// Output: "LABEL<TAB>SECONDS<TAB>PEAK_KB<TAB>STATUS"; peak and status are 0 for --read.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  long peak_kb = 0;
  int status = -1;  // exit status; -1 when killed
};

RunResult run_once(const std::vector<char*>& argv, const std::string& log, int timeout) {
  RunResult r;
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
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  alarm(0);
  g_child = 0;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_kb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

double read_once(const std::vector<std::string>& files) {
  static std::unique_ptr<char[]> block(new char[1 << 20]);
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

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int usage() {
  std::fprintf(stderr,
               "usage: kelpo-bench-session --runs N --label TEXT [--log FILE] [--timeout S] -- "
               "PROGRAM [ARGS...]\n"
               "       kelpo-bench-session --runs N --label TEXT --read FILE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5, timeout = 300;
  std::string label = "run", log = "/dev/null";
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

  std::vector<double> times;
  long peak = 0;
  int status = 0;
  if (reading) {
    read_once(read_files);  // the files come into the page cache, as the program finds them
    for (int i = 0; i < runs; ++i) times.push_back(read_once(read_files));
  } else {
    command.push_back(nullptr);
    for (int i = 0; i < runs; ++i) {
      const RunResult r = run_once(command, log, timeout);
      times.push_back(r.seconds);
      peak = std::max(peak, r.peak_kb);
      status = r.status;
    }
  }
  std::printf("%s\t%.6f\t%ld\t%d\n", label.c_str(), median(times), peak, status);
  return 0;
}
