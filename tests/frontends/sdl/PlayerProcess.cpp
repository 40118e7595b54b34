// SPDX-License-Identifier: GPL-2.0-or-later
#include "PlayerProcess.h"

#include <fcntl.h>
#include <poll.h>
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

// Starts child programs with their standard streams on descriptors the test holds, and builds on
// that a one-shot tool run, a virtual X display and a screenshot of it. Output is gathered by
// non-blocking reads whenever a child is waited for or its text is asked for. The exit status is
// recorded once, and later calls rely on that record. A screenshot runs a tool against the
// server's display and unpacks the picture from its standard output.
extern char** environ;

namespace gw::test {

namespace {

bool IsDisplaySetting(const char* entry) {
  // The '=' makes the prefix match the whole variable name: "DISPLAY=:0" matches, "DISPLAYS=2"
  // does not.
  for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}) {
    if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
  }
  return false;
}

// Expects a non-blocking descriptor: on an empty pipe read then fails and the loop ends, where a
// blocking one would stall until the child wrote or closed its end.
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

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv, Input input, int fd3) {
  int in[2], out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (input == Input::Terminal) {
    // in[1] is the terminal's master side, in[0] the side the child reads.
    in[1] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in[1] < 0 || grantpt(in[1]) != 0 || unlockpt(in[1]) != 0) throw std::runtime_error("no terminal");
    in[0] = open(ptsname(in[1]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (in[0] < 0) throw std::runtime_error("no terminal");
  } else if (pipe2(in, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Every pipe end is close-on-exec, but dup2 copies are not, so the child keeps just the numbered
  // descriptors set up here. If it inherited the write end of its own input, it would never see
  // that input end.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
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
  std::vector<char*> args, envp;
  // The pointers lead into the strings of argv and env, so both vectors must stay unchanged from
  // here until the spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdinWrite_ = in[1];
  stdoutRead_ = out[0];
  stderrRead_ = err[0];
  fcntl(stdoutRead_, F_SETFL, O_NONBLOCK);
  fcntl(stderrRead_, F_SETFL, O_NONBLOCK);
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
}

ChildProcess::~ChildProcess() {
  // Asked first, so that an X server removes its socket and lock; then made to.
  if (Running()) {
    kill(pid_, SIGTERM);
    if (!Wait(std::chrono::seconds(3))) {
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

// Polls every 20 ms and drains on each round, since a child blocked on a full pipe would never
// exit. A zero timeout checks once.
std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    Drain();
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // Death by a signal is reported as a shell does: SIGKILL, 9, gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Fetches what the child wrote between the last drain and its exit.
  Drain();
  return status_;
}

// The pid test comes first because kill with 0 or -1 would reach whole groups of processes. Wait
// yields an optional, so an exit status of 0 still counts as ended.
bool ChildProcess::Running() { return pid_ > 0 && !status_ && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Signal(int signal) {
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

ToolResult RunTool(std::vector<std::string> argv, std::vector<std::string> extraEnv, std::chrono::milliseconds timeout) {
  ChildProcess tool(std::move(argv), std::move(extraEnv));
  ToolResult result;
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The output may be larger than a pipe holds, so it is read while the tool runs.
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<int> status = tool.Wait(std::chrono::milliseconds(10))) {
      result.status = *status;
      break;
    }
  }
  // After a timeout this is the output so far; the destructor of tool then ends the child.
  result.out = tool.Stdout();
  return result;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry, which by convention means the current directory, is skipped.
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

XvfbServer::XvfbServer(int width, int height) {
  // Xvfb picks a free display number and writes it to the descriptor given with -displayfd.
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                           "-noreset"},
                  std::vector<std::string>{}, ChildProcess::Input::EmptyPipe, numberPipe[1]);
  // With the parent's copy closed, a server that dies early makes read return 0, which ends the
  // loop below before its 15 seconds are up.
  close(numberPipe[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // The number may arrive in pieces; only the newline shows that it is complete.
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{numberPipe[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c[16];
    const ssize_t n = read(numberPipe[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, size_t(n));
  }
  close(numberPipe[0]);
  if (const size_t end = number.find('\n'); end != std::string::npos) {
    display_ = number.substr(0, end);
    display_.insert(display_.begin(), ':');  // not ":" + ...: g++ 12 at -O3 takes that for an overlapping copy
  }
}

std::optional<Screenshot> TakeScreenshot(const XvfbServer& server) {
  const ToolResult shot = RunTool({"import", "-display", server.Display(), "-window", "root", "-depth", "8", "ppm:-"});
  if (shot.status != 0) return std::nullopt;
  // Binary PPM: "P6", width, height, maximum value, one whitespace byte, then RGB bytes.
  std::istringstream header(shot.out);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
  // For "P6\n640 480\n255\n" tellg gives 14, so pixels start at 15. Skipping whitespace in general
  // could swallow pixel bytes that look like it.
  const size_t start = size_t(header.tellg()) + 1;
  if (shot.out.size() < start + size_t(width) * size_t(height) * 3) return std::nullopt;
  Screenshot s;
  s.width = width;
  s.height = height;
  s.rgb.resize(size_t(width) * size_t(height));
  const auto* bytes = reinterpret_cast<const unsigned char*>(shot.out.data() + start);
  for (size_t i = 0; i < s.rgb.size(); ++i) {
    // Packs red highest: bytes 12, 34, 56 (hex) become 0x123456.
    s.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  }
  return s;
}

}  // namespace gw::test
