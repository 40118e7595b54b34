// SPDX-License-Identifier: GPL-2.0-or-later
// Child processes for the tests that run programs: the render, the player, ffmpeg's tools, the
// X tools. Every child is started from an argument vector (never a shell) and ended by its own
// pid; its standard output and error are collected while it runs, so neither can fill a pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

struct ProcessResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Where a child runs and what its standard descriptors are, for the programs run like a user
// would from a shell: standard input /dev/null unless given, the test's whole environment.
struct SpawnOptions {
  std::filesystem::path cwd = {};               // empty: the test's own
  std::optional<std::string> path = {};         // PATH for the child
  std::optional<std::string> stdoutFile = {};   // standard output to this file instead of collected
  std::optional<std::string> stderrFile = {};   // standard error to this file (a terminal) instead
  std::optional<std::string> stdinFile = {};    // standard input from this file instead of /dev/null
};

class ChildProcess {
 public:
  enum class Input { EmptyPipe, Terminal, Closed };
  // Starts argv[0] (looked up on PATH) with the test's environment less any display settings,
  // plus `extraEnv` ("NAME=value"), for the player and the X tools. Standard input is a pipe or
  // a terminal that stays open and silent for as long as this object lives, or no descriptor 0
  // at all. `fd3`, when given, is the child's descriptor 3.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {}, Input input = Input::EmptyPipe,
               int fd3 = -1);
  ChildProcess(std::vector<std::string> argv, const SpawnOptions& options);
  ~ChildProcess();  // ends the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the exit; its status (128 + signal when killed), or nothing after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  // Waits for the exit however long it takes; its status and everything it wrote.
  ProcessResult Finish();
  bool Running();
  void Signal(int signal);
  const std::string& Stdout();
  const std::string& Stderr();

 private:
  void Drain();

  pid_t pid_ = -1;
  int stdinWrite_ = -1, stdoutRead_ = -1, stderrRead_ = -1;
  std::optional<int> status_;
  std::string out_, err_;
};

// Runs a program to its end (SpawnOptions: as from a shell).
ProcessResult RunProcess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
// Runs a short tool to its end, as ChildProcess's first form starts it; its status is -1 when
// it is still running after `timeout`.
ProcessResult RunTool(std::vector<std::string> argv, std::vector<std::string> extraEnv = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

bool OnPath(const std::string& program);

}  // namespace gw::test
