// SPDX-License-Identifier: GPL-2.0-or-later
// Real processes for the player's window tests: a private Xvfb server, the player itself, and
// the X tools that look at the screen and type on it. Every child is started from an argument
// vector (never a shell) and ended by its own pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gw::test {

class ChildProcess {
 public:
  enum class Input { EmptyPipe, Terminal, Closed };
  // Starts argv[0] (looked up on PATH) with the test's environment less any display settings,
  // plus `extraEnv` ("NAME=value"). Standard input is a pipe or a terminal that stays open and
  // silent for as long as this object lives, or no descriptor 0 at all; standard output and
  // error are collected. `fd3`,
  // when given, is the child's descriptor 3.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {}, Input input = Input::EmptyPipe,
               int fd3 = -1);
  ~ChildProcess();  // ends the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the exit; its status (128 + signal when killed), or nothing after `timeout`.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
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

// Runs a short tool to its end; its exit status and standard output.
struct ToolResult {
  int status = -1;
  std::string out;
};
ToolResult RunTool(std::vector<std::string> argv, std::vector<std::string> extraEnv = {},
                   std::chrono::milliseconds timeout = std::chrono::seconds(20));

bool OnPath(const std::string& program);

// A private X server on a display number it picks itself.
class XvfbServer {
 public:
  XvfbServer(int width, int height);
  bool Ok() const { return !display_.empty(); }
  const std::string& Display() const { return display_; }   // ":N"
  std::string DisplayEnv() const { return "DISPLAY=" + display_; }

 private:
  std::optional<ChildProcess> server_;
  std::string display_;
};

// The root window's pixels, 0xRRGGBB.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};
std::optional<Screenshot> TakeScreenshot(const XvfbServer& server);

}  // namespace gw::test
