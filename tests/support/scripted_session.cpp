/*
 * Programs run as child processes without input and under a time limit, and what they printed and
 * how they ended comes back as a Session. Every launch goes through run_program_for_test: the
 * set-up tool from the home's constructor, the program under test from KelpoHome::run, and unzip
 * from unzip_names. Only KelpoHome::run fills in the snapshots, parsed from a log whose path the
 * child gets in its environment. A failed fork or a time-out fails the running test at once, while
 * the exit status is left to the caller to judge.
 */
#include "support/scripted_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace kelpo::test {
namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const ScreenSnapshot& Session::snap(const std::string& name) const {
  // Goes from the back, so a name taken twice gives the later screen.
  for (auto it = snaps.rbegin(); it != snaps.rend(); ++it)
    if (it->name == name) return *it;
  ADD_FAILURE() << "no snapshot \"" << name << "\"; the session took: " << snap_names()
                << "\nstatus " << status << ", stderr:\n"
                << err;
  // Static, because the caller receives a reference that has to outlive this call.
  static const ScreenSnapshot empty;
  return empty;
}

bool Session::has_snap(const std::string& name) const {
  for (const ScreenSnapshot& s : snaps)
    if (s.name == name) return true;
  return false;
}

std::string Session::snap_names() const {
  std::string names;
  for (const ScreenSnapshot& s : snaps) names += (names.empty() ? "" : ", ") + s.name;
  return names.empty() ? "(none)" : names;
}

Session run_program_for_test(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env,
                             const std::string& work_dir, int timeout_seconds) {
  Session result;
  // The output is caught in files of this call's own: tests run side by side, often with the
  // same working directory ("/"), and a shared name would mix their outputs.
  const auto capture_file = [] {
    // mkstemp writes the unique letters into the string itself and creates the file, which
    // reserves the name. The descriptor is closed because the child opens the file again by name.
    std::string name = (fs::temp_directory_path() / "kelpo-session-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
  };
  const std::string out_path = capture_file();
  const std::string err_path = capture_file();
  // Runs on each way out, a failed fork included. It holds references, so both paths must be
  // declared before it.
  struct Remove {
    const std::string& out;
    const std::string& err;
    ~Remove() {
      // The error-code overload of remove is used since a destructor must not throw.
      std::error_code ignored;
      fs::remove(out, ignored);
      fs::remove(err, ignored);
    }
  } remove_captures{out_path, err_path};

  // The whole environment is prepared before the fork, so the child has nothing to allocate before
  // execve. It starts from the test's own variables, with those in `env` laid over them.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    // Splits at the first '=' only, so "A=b=c" gives A the value "b=c".
    const size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> env_text;
  for (const auto& [k, v] : vars) env_text.push_back(k + "=" + v);
  // These pointers lead into env_text, which must be complete before they are taken and stay
  // unchanged until execve. The arguments below follow the same rule, and execve needs both arrays
  // to end in a null pointer.
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    return result;
  }
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves out the exit handlers and unflushed streams copied from the test process, which
    // would otherwise run or print twice. The caller sees 126 as the status.
    if (in < 0 || out < 0 || err < 0 || chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();  // no controlling terminal: the program cannot reach the test's terminal
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails, for instance because the program does not exist; the caller
    // then sees status 127.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int wstatus = 0;
  for (;;) {
    // WNOHANG makes this a poll, so the deadline can be checked between the 5 ms sleeps.
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends, and it reaps the child.
      waitpid(pid, &wstatus, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  if (result.timed_out)
    ADD_FAILURE() << program << " did not end within " << timeout_seconds << " s";
  return result;
}

KelpoHome::KelpoHome() : home_(dir_.path() + "/home/") {
  fs::create_directories(home_);
  Session setup = run_program_for_test(KELPO_SETUP_BINARY, {home_}, {}, dir_.path(), 30);
  if (setup.status != 0 || !fs::exists(home_ + "kelpo.ini")) {
    // The set-up tool could not make the home: the least a start needs, so that the
    // screens under test can still be reached.
    for (const char* d : {"download", "upload", "folders"}) fs::create_directories(home_ + d);
    if (!fs::exists(home_ + "kelpo.ini")) write("kelpo.ini", "[SYSTEM]\nver_num=00014\n");
  }
}

void KelpoHome::write(const std::string& name, const std::string& bytes) const {
  fs::create_directories(fs::path(file(name)).parent_path());
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string KelpoHome::read(const std::string& name) const {
  return read_file(file(name));
}

bool KelpoHome::exists(const std::string& name) const {
  return fs::exists(file(name));
}

bool KelpoHome::set_setting(const std::string& key, const std::string& value) const {
  std::string ini = read("kelpo.ini");
  // The newline in front ties the match to the start of a line: "num" is not found inside
  // "ver_num=00014".
  const std::size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return false;
  // The line ends at whichever of CR and LF comes first, so a CRLF ending survives. A missing one
  // is npos, the largest value, and loses to the other in min; with neither, the replacement runs
  // to the end of the text.
  const std::size_t end = std::min(ini.find('\r', at + 1), ini.find('\n', at + 1));
  ini.replace(at + 1, end - at - 1, key + "=" + value);
  write("kelpo.ini", ini);
  return true;
}

Session KelpoHome::run(const std::string& script, const std::vector<std::string>& args,
                       const RunOptions& options) const {
  const std::string script_path = dir_.file("keys.script");
  const std::string log_path = dir_.file("screen.log");
  {
    // The block closes the stream, so the script is fully on disk before the child starts.
    std::ofstream s(script_path, std::ios::binary);
    s << script;
  }
  // A run that writes no log would otherwise return the screens of the run before it.
  fs::remove(log_path);
  std::map<std::string, std::string> env = {
      {"KELPO_HOME", home_},
      {"KELPO_SCRIPT", script_path},
      {"KELPO_SCREEN_LOG", log_path},
      {"KELPO_SCRIPT_ROWS", std::to_string(options.rows)},
      {"KELPO_SCRIPT_MONO", options.mono ? "1" : ""},
  };
  // Applied last, so a test can replace or unset the variables above.
  for (const auto& [k, v] : options.env) env[k] = v;
  Session s = run_program_for_test(KELPO_BINARY, args, env, dir_.path(), options.timeout_seconds);
  s.snaps = parse_screen_log(read_file(log_path));
  return s;
}

std::set<std::string> unzip_names(const std::string& archive, const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The runner keeps unzip's output beside `dir`, not in it.
  const Session s = run_program_for_test("/usr/bin/unzip", {"-q", archive, "-d", dir}, {},
                                         fs::path(dir).parent_path().string(), 30);
  EXPECT_EQ(s.status, 0) << s.err;
  std::set<std::string> names;
  // Only the top level is listed: a directory in the archive counts as one name, and what it holds
  // is left out.
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

Session run_kelpo(const std::string& script, const std::vector<std::string>& args,
                  const RunOptions& options) {
  // The home is deleted on return. A test that wants to look at files the program wrote needs a
  // KelpoHome of its own.
  KelpoHome home;
  return home.run(script, args, options);
}

}  // namespace kelpo::test
