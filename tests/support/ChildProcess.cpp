// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

// Starts a program with posix_spawnp, gathers what it writes and reaps it. Both constructors wire
// up the child's descriptors and environment and keep non-blocking read ends. Wait is the one
// place that calls waitpid, and it drains the pipes on every pass; Finish, Running, Signal and the
// destructor rely on it. No thread reads in the background, so output moves only while one of
// these methods runs. Once status_ is set the child has been reaped and its pid must not be
// signalled.
extern char** environ;

namespace gw::test {

namespace {

// Each name includes its '=', so DISPLAY=:0 matches but DISPLAYS=1 does not.
bool IsDisplaySetting(const char* entry) {
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

// Needs a non-blocking descriptor: on an empty pipe read then fails with EAGAIN and the loop ends,
// where a blocking one would hang until the child wrote or exited. A negative fd means the stream
// is not collected.
void ReadAvailable(int fd, std::string& into) {
  if (fd < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // nothing more for now, or the end
  }
}

// Starts the child with these file actions; throws when it cannot be started.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const posix_spawn_file_actions_t& actions) {
  std::vector<char*> args, envp;
  // The pointers borrow the strings' own buffers, so argv and env must stay unchanged until the
  // spawn returns. Both arrays need the closing null pointer.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  // The error number is the return value here, not errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv, Input input, int fd3) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps these descriptors out of the child. The copies that dup2 puts on 0, 1 and 2 do
  // not carry the flag, so they survive the exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (input == Input::Terminal) {
    // in[1] is the terminal's master side, in[0] the side the child reads.
    in[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The child's side cannot be opened until the master has been granted and unlocked.
    if (in[1] < 0 || grantpt(in[1]) != 0 || unlockpt(in[1]) != 0) throw std::runtime_error("no terminal");
    in[0] = open(ptsname(in[1]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in[0] < 0) throw std::runtime_error("no terminal");
  } else if (pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A pipe was made for Closed as well, so in[] holds real descriptors for the closes below.
  if (input == Input::Closed) {
    posix_spawn_file_actions_addclose(&actions, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!IsDisplaySetting(*e)) env.emplace_back(*e);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  try {
    pid_ = Spawn(argv, env, actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends; while it held out[1] or err[1], those pipes could never
  // reach end of file.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdinWrite_ = in[1];
  stdoutRead_ = out[0];
  stderrRead_ = err[0];
  fcntl(stdoutRead_, F_SETFL, O_NONBLOCK);
  fcntl(stderrRead_, F_SETFL, O_NONBLOCK);
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const SpawnOptions& options) {
  // -1 marks a stream that goes to a file and has no pipe; the closes, the fcntl loop and
  // ReadAvailable all skip it.
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if ((!options.stdoutFile && pipe2(out, O_CLOEXEC) != 0) || (!options.stderrFile && pipe2(err, O_CLOEXEC) != 0)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, options.stdinFile ? options.stdinFile->c_str() : "/dev/null", O_RDONLY, 0);
  if (options.stdoutFile) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  }
  if (options.stderrFile) {
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile->c_str(), O_WRONLY | O_NOCTTY, 0644);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  }
  // File actions run in the order they were added, so relative stdin, stdout and stderr paths are
  // resolved in the test's directory, before the child moves to cwd.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    // The inherited PATH is dropped so that the replacement is not a second entry of the same
    // name.
    if (options.path && std::strncmp(*e, "PATH=", 5) == 0) continue;
    env.emplace_back(*e);
  }
  if (options.path) env.push_back("PATH=" + *options.path);
  try {
    pid_ = Spawn(argv, env, actions);
  } catch (...) {
    posix_spawn_file_actions_destroy(&actions);
    for (int fd : {out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) close(fd);
    }
    throw;
  }
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {out[1], err[1]}) {
    if (fd >= 0) close(fd);
  }
  stdoutRead_ = out[0];
  stderrRead_ = err[0];
  for (int fd : {stdoutRead_, stderrRead_}) {
    if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);
  }
}

ChildProcess::~ChildProcess() {
  // Asked first, so that an X server removes its socket and lock; then made to.
  if (Running()) {
    kill(pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(3))) {
      // SIGKILL cannot be caught, and the Wait after it reaps the child. Both waits together can
      // hold the destructor for about eight seconds.
      kill(pid_, SIGKILL);
      Wait(std::chrono::seconds(5));
    }
  }
  for (int fd : {stdinWrite_, stdoutRead_, stderrRead_}) {
    if (fd >= 0) close(fd);
  }
}

void ChildProcess::Drain() {
  ReadAvailable(stdoutRead_, out_);
  ReadAvailable(stderrRead_, err_);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    Drain();
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // An exit with 3 gives 3; death by SIGKILL, signal 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    // When waitpid fails for good, waiting longer cannot help, so the result is empty before the
    // timeout is up.
    if (done < 0 && errno != EINTR) break;
    // The deadline is tested after waitpid, so a timeout of zero still polls once; Running depends
    // on that.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Picks up what the child wrote between the last drain and its exit.
  Drain();
  return status_;
}

ProcessResult ChildProcess::Finish() {
  std::optional<int> status;
  while (!(status = Wait(std::chrono::seconds(1))) && Running()) {
  }
  return {status.value_or(-1), Stdout(), Stderr()};
}

// More than a query: the zero-length Wait drains the pipes and may reap the child and set status_.
bool ChildProcess::Running() { return pid_ > 0 && !status_ && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int signal) {
  // An unreaped child keeps its pid, so after this check the signal cannot reach an unrelated
  // process.
  if (Running()) kill(pid_, signal);
}

const std::string& ChildProcess::Stdout() {
  Drain();
  return out_;
}

const std::string& ChildProcess::Stderr() {
  Drain();
  return err_;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  ChildProcess child(argv, options);
  return child.Finish();
}

ProcessResult RunTool(std::vector<std::string> argv, std::vector<std::string> extraEnv, std::chrono::milliseconds timeout) {
  // On a timeout the status keeps its default of -1, and this object's destructor ends the tool on
  // return.
  ChildProcess tool(std::move(argv), std::move(extraEnv));
  ProcessResult result;
  // The output may be larger than a pipe holds, so it is read while the tool runs.
  if (std::optional<int> status = tool.Wait(timeout)) result.status = *status;
  result.out = tool.Stdout();
  result.err = tool.Stderr();
  return result;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // Empty PATH entries, which a shell reads as the current directory, are passed over.
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

}  // namespace gw::test
