/*
 * Sends printed text down one descriptor, which leads either to a file opened for appending or to
 * the standard input of a spooler started with posix_spawn. The environment is read again at every
 * readiness check and every open, so a job follows the setting of that moment. A job runs open,
 * write, close, and for a spooler the result is known only at close, from its exit status. Open
 * spooler jobs share one count that governs how SIGPIPE is handled.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/process.h"

extern char** environ;

namespace kelpo {

namespace {

int open_append(const std::string& file) {
  return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// A spooler that goes away mid-job must not end the program with SIGPIPE.
struct sigaction g_old_pipe {};
int g_open_jobs = 0;

// Only the first open job saves the old action; a second save would store SIG_IGN as the action to
// restore.
void ignore_broken_pipes() {
  if (g_open_jobs++ > 0) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_old_pipe);
}

void restore_broken_pipes() {
  if (--g_open_jobs == 0) sigaction(SIGPIPE, &g_old_pipe, nullptr);
}

}  // namespace

PrinterTarget printer_target() {
  PrinterTarget target;
  const char* value = std::getenv("KELPO_PRINTER");
  std::string text = value ? value : "";
  if (!text.empty() && text[0] == '/') {
    target.is_file = true;
    target.file = text;
    return target;
  }
  target.command = split_words(text, " \t");  // no shell: the words as they are
  if (target.command.empty()) target.command = {"lpr"};
  return target;
}

bool printer_ready() {
  PrinterTarget target = printer_target();
  if (target.is_file) {
    // A missing file is created by this check, though nothing is written to it.
    int fd = open_append(target.file);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  return !find_program(target.command.front()).empty();
}

PrintJob::~PrintJob() {
  if (is_open()) close();
}

bool PrintJob::open() {
  if (is_open()) return true;
  failed_ = false;
  PrinterTarget target = printer_target();
  if (target.is_file) {
    fd_ = open_append(target.file);
    return fd_ >= 0;
  }
  std::string program = find_program(target.command.front());
  if (program.empty()) return false;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // An ignored signal stays ignored across exec, so with another job open the spooler would
  // otherwise start with SIGPIPE ignored.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  std::vector<char*> args;
  for (std::string& w : target.command) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(fds[0]);
  // The parent's read end is closed by now; kept open, it would let writes to a dead spooler fill
  // the pipe and block instead of failing.
  if (err != 0) {
    ::close(fds[1]);
    return false;
  }
  fd_ = fds[1];
  pid_ = pid;
  ignore_broken_pipes();
  return true;
}

bool PrintJob::write(std::string_view bytes) {
  if (!is_open()) return false;
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool PrintJob::close() {
  if (!is_open()) return false;
  // Closing comes before the wait, since the spooler sees the end of its input only then and could
  // otherwise be waited for without end.
  bool ok = ::close(fd_) == 0 && !failed_;
  fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    ok = ok && r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    restore_broken_pipes();
  }
  return ok;
}

}  // namespace kelpo
