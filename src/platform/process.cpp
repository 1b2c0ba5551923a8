/*
 * Starts programs with posix_spawn, waits for them, and finds them along the search path.
 * run_child hands back either a start error or an exit code. Without an output callback the child
 * keeps the caller's terminal and is simply waited for. With one, its standard output and error
 * share a pipe, and the callback gets the bytes in pieces, on the calling thread, before run_child
 * returns.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"
#include "platform/environment.h"

extern char** environ;

namespace kelpo {

namespace {

int16_t start_error(int err) {
  return err == ENOENT || err == ENOTDIR ? kDosFileNotFound : dos_code_from_errno(err);
}

// A death by signal is reported the way shells do it: signal 9 gives 137.
int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// While a child runs, the keys that interrupt a program are meant for it, as with system().
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreTerminalSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

// The result is -1 only under WNOHANG, while the child still runs; pump_output relies on this to
// tell "no code yet" from an exit code. A failed wait counts as 255.
int wait_child(pid_t pid, int options) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, options);
    if (r == pid) return exit_code_of(status);
    if (r == 0) return -1;  // still running (WNOHANG)
    if (errno != EINTR) return 255;
  }
}

// Reads the pipe until every writer has closed it. A grandchild that keeps the pipe open
// after the child has ended must not hold us: once the child is gone, only what is already
// in the pipe is taken.
int pump_output(pid_t pid, int fd, const ChildOutput& output) {
  char buffer[4096];
  int code = -1;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // While the child lives, each quiet 100 ms leads to a check whether it has ended. Once its
    // code is known the timeout is 0, so the loop takes what is waiting and stops at the first
    // empty poll.
    int ready = poll(&p, 1, code < 0 ? 100 : 0);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        output(std::string_view(buffer, static_cast<size_t>(n)));
        continue;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) break;
      continue;
    }
    if (code >= 0) break;  // the child is gone and the pipe is drained
    code = wait_child(pid, WNOHANG);
  }
  // End of file can come before the child ends, when it closes its output early; then this waits
  // for it, which also reaps it.
  return code >= 0 ? code : wait_child(pid, 0);
}

}  // namespace

ChildOutcome run_child(const std::string& path, const std::vector<std::string>& argv,
                       const ChildOutput& output) {
  ChildOutcome outcome;
  if (path.empty()) {
    outcome.dos_error = kDosFileNotFound;
    return outcome;
  }
  std::vector<char*> args;
  // The pointers lead into argv's own strings, which must stay unchanged until the spawn; the cast
  // only suits the char* array that posix_spawn takes.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  if (args.empty()) args.push_back(const_cast<char*>(path.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  if (output && pipe2(pipe_fds, O_CLOEXEC) != 0) {
    outcome.dos_error = start_error(errno);
    return outcome;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // The parent ignores SIGINT and SIGQUIT by the time of the spawn, and exec passes ignored
  // signals on, so without this reset the child could not be interrupted.
  for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (output) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    flags |= POSIX_SPAWN_SETSID;
  }
  posix_spawnattr_setflags(&attr, flags);

  IgnoreTerminalSignals quiet_keys;
  pid_t pid = 0;
  int err = posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // With a write end left open here the pipe would never report end of file.
  if (output) close(pipe_fds[1]);

  if (err != 0) {
    if (output) close(pipe_fds[0]);
    outcome.dos_error = start_error(err);
    return outcome;
  }
  outcome.started = true;
  if (output) {
    outcome.exit_code = pump_output(pid, pipe_fds[0], output);
    close(pipe_fds[0]);
  } else {
    outcome.exit_code = wait_child(pid, 0);
  }
  return outcome;
}

// Runs of separators yield no empty words: "  a  b" split at spaces gives "a" and "b", and text of
// separators alone gives an empty list.
std::vector<std::string> split_words(std::string_view text, std::string_view separators) {
  std::vector<std::string> words;
  size_t pos = 0;
  while ((pos = text.find_first_not_of(separators, pos)) != std::string_view::npos) {
    size_t end = text.find_first_of(separators, pos);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

std::string find_program(const std::string& name) {
  auto runnable = [](const std::string& candidate) {
    struct stat st;
    // Directories usually pass the X_OK test too, hence the check for a regular file.
    return stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           access(candidate.c_str(), X_OK) == 0;
  };
  if (name.empty()) return {};
  // A name with a slash is taken as a path and never searched for.
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  for (const std::string& dir : split_search_path(env_lookup("path"))) {
    std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
    if (runnable(candidate)) return candidate;
  }
  return {};
}

bool make_executable(const std::string& path) {
  return chmod(path.c_str(), 0755) == 0;
}

}  // namespace kelpo
