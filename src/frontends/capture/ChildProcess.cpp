// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "frontends/capture/CaptureError.h"
#include "frontends/capture/Interrupt.h"

namespace gw {

// Finds a program, starts it by fork and exec, watches it and ends it. The constructor keeps the
// child's pid in pid_, which stays above 0 until the child is reaped; Poll and Kill reap it and
// set pid_ back to -1, so a wait status is handed out once. WaitWatched polls in a loop and takes
// CPU time from /proc as a sign of life. DescribeEnd and EndedWell interpret the raw wait status.
std::optional<std::string> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH entry means the current folder: "/a::/b" is searched as /a, then . and then
    // /b.
    if (folder.empty()) folder.push_back('.');  // not = ".": g++ 12 at -O3 takes that for an overlapping copy
    const std::string candidate = folder + "/" + program;
    struct stat info {};
    // Folders can pass the X_OK test too, hence the check for a regular file.
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

namespace {

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(pid_t parent, const char* program, char* const* argv, int input, int output, int errors) {
  // Killed when the thread that started it (the render's main thread) ends, however it ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal would come; a changed parent pid
  // shows that case.
  if (::getppid() != parent) ::_exit(127);
  ::setpgid(0, 0);
  // Exec keeps ignored signals ignored and the blocked mask as it is, so both are reset for the
  // new program.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) ::sigaction(s, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int wanted[3] = {input, output, errors};
  for (int target = 0; target < 3; ++target) {
    int fd = wanted[target];
    if (fd < 0) fd = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY);
    if (fd < 0) ::_exit(127);
    // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
    // cleared by hand; on another number dup2 makes a copy without it.
    if (fd == target) {
      ::fcntl(fd, F_SETFD, 0);
    } else if (::dup2(fd, target) < 0) {
      ::_exit(127);
    }
  }
  ::execv(program, argv);
  ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args, int input, int output,
                           int errors) {
  // The argument array is built before the fork because the child must not allocate memory. A
  // program that cannot be executed does not throw here; it shows later as exit status 127.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) throw CaptureError("cannot start " + program + ": " + std::strerror(errno));
  if (pid == 0) BecomeChild(parent, program.c_str(), argv.data(), input, output, errors);
  ::setpgid(pid, pid);  // also here, so that the group exists before we might signal it
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Kill();
}

std::optional<int> ChildProcess::Poll() {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return std::nullopt;
  // Once reaped, the number may go to another process, so it must not be signalled again.
  pid_ = -1;
  if (done < 0) return W_EXITCODE(127, 0);  // not ours to wait for: treat as failed
  return status;
}

int ChildProcess::Kill() {
  if (pid_ <= 0) return W_EXITCODE(127, 0);
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

int64_t ChildProcess::CpuTicks() const {
  std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last one.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  int64_t ticks = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) ticks += std::strtoll(field.c_str(), nullptr, 10);
  }
  return ticks;
}

std::optional<int> ChildProcess::WaitWatched(std::chrono::milliseconds stall, const std::function<int64_t()>& progress) {
  using Clock = std::chrono::steady_clock;
  auto lastChange = Clock::now();
  // CPU ticks are not negative, so the first pass counts as a change and starts the stall clock.
  int64_t lastCpu = -1, lastProgress = -1;
  for (;;) {
    if (const std::optional<int> status = Poll()) return status;
    ThrowIfInterrupted();
    const int64_t cpu = CpuTicks();
    const int64_t made = progress ? progress() : 0;
    const auto now = Clock::now();
    // Either reading restarts the clock: a child that waits while its output grows is kept, and so
    // is one that computes without output.
    if (cpu != lastCpu || made != lastProgress) {
      lastCpu = cpu;
      lastProgress = made;
      lastChange = now;
    } else if (now - lastChange >= stall) {
      Kill();
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string DescribeEnd(int waitStatus) {
  if (WIFEXITED(waitStatus)) return "exited with status " + std::to_string(WEXITSTATUS(waitStatus));
  if (WIFSIGNALED(waitStatus)) return "was killed by " + SignalName(WTERMSIG(waitStatus));
  return "ended in an unknown way";
}

bool EndedWell(int waitStatus) { return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0; }

}  // namespace gw
