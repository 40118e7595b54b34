// SPDX-License-Identifier: GPL-2.0-or-later
// A helper program (ffmpeg, ffprobe) run as a child: started from an argument vector (never a
// shell), in a process group of its own so that a Ctrl+C at the terminal reaches only us, and
// killed by the kernel if we die first, so that nothing goes on writing after us.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gw {

// The full path of an executable found on PATH, or nothing.
std::optional<std::string> FindOnPath(const std::string& program);

class ChildProcess {
 public:
  // Runs `program` with `args` (argv[0] included) and these as its standard input, output and
  // error (-1: /dev/null). Throws CaptureError when it cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args, int input, int output, int errors);
  // Still running: killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running() const { return pid_ > 0; }
  // The wait status once it has ended, reaping it; nothing while it runs.
  std::optional<int> Poll();
  // SIGKILL to its whole group, then reaps it; returns the wait status.
  int Kill();
  // Waits for the end. While it runs, a signal to us throws Interrupted; when neither its CPU
  // time nor `progress` change for `stall`, it is killed and nothing is returned.
  std::optional<int> WaitWatched(std::chrono::milliseconds stall, const std::function<int64_t()>& progress = {});

 private:
  // User plus system CPU time in clock ticks, from /proc.
  int64_t CpuTicks() const;

  pid_t pid_ = -1;
};

// "exited with status 3", "was killed by SIGSEGV (Segmentation fault)".
std::string DescribeEnd(int waitStatus);
// Whether the wait status is a plain exit with status 0.
bool EndedWell(int waitStatus);

}  // namespace gw
