// SPDX-License-Identifier: GPL-2.0-or-later
#include "PlayerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

namespace gw::test {

// Runs a private X server, the player and the X tools as child processes, and learns how they fare
// from their output and exit status. The server has to come first: the display name it reports is
// what the screenshot tool is pointed at and what the player and the key tools get in their
// environment. Failures come back as an empty display name, no value or false, so each caller has
// to check.
XvfbServer::XvfbServer(int width, int height) {
  // Xvfb picks a free display number and writes it to the descriptor given with -displayfd.
  int numberPipe[2];
  if (pipe2(numberPipe, O_CLOEXEC) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  server_.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                           "-noreset"},
                  std::vector<std::string>{}, ChildProcess::Input::EmptyPipe, numberPipe[1]);
  // With the parent's copy of the write end closed, a server that exits early gives end of file
  // here; with it open, the loop would run to its deadline.
  close(numberPipe[1]);
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{numberPipe[0], POLLIN, 0};
    // Waits 100 ms at most, so that the deadline is looked at again while the server is silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char c[16];
    const ssize_t n = read(numberPipe[0], c, sizeof c);
    if (n <= 0) break;
    number.append(c, size_t(n));
  }
  close(numberPipe[0]);
  // The number counts only once its newline is in: "12\n" gives ":12", while a cut-off "1" leaves
  // display_ empty and Ok() false.
  if (const size_t end = number.find('\n'); end != std::string::npos) {
    display_ = number.substr(0, end);
    display_.insert(display_.begin(), ':');  // not ":" + ...: g++ 12 at -O3 takes that for an overlapping copy
  }
}

std::optional<Screenshot> TakeScreenshot(const XvfbServer& server) {
  const ProcessResult shot = RunTool({"import", "-display", server.Display(), "-window", "root", "-depth", "8", "ppm:-"});
  if (shot.status != 0) return std::nullopt;
  // Binary PPM: "P6", width, height, maximum value, one whitespace byte, then RGB bytes.
  std::istringstream header(shot.out);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  header >> magic >> width >> height >> maxValue;
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
  // The header reads stop right behind the maximum value; the one byte skipped is the whitespace.
  // After "P6\n1280 800\n255\n" the position is 15 and the pixels start at 16.
  const size_t start = size_t(header.tellg()) + 1;
  if (shot.out.size() < start + size_t(width) * size_t(height) * 3) return std::nullopt;
  Screenshot s;
  s.width = width;
  s.height = height;
  s.rgb.resize(size_t(width) * size_t(height));
  const auto* bytes = reinterpret_cast<const unsigned char*>(shot.out.data() + start);
  for (size_t i = 0; i < s.rgb.size(); ++i) {
    // Bytes 12 34 56 (hex) become 0x123456.
    s.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  }
  return s;
}

ChildProcess StartPlayer(const XvfbServer& x, std::vector<std::string> args, ChildProcess::Input input) {
  // In sanitizer builds: full stacks, so that leaks of system libraries can be told apart.
  const std::string suppressions =
      (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "lsan-suppressions.txt").string();
  args.insert(args.begin(), GNARF_PLAYER_PATH);
  return ChildProcess(args,
                      {x.DisplayEnv(), "ASAN_OPTIONS=fast_unwind_on_malloc=0",
                       "LSAN_OPTIONS=print_suppressions=0:suppressions=" + suppressions},
                      input);
}

bool Xdotool(const XvfbServer& x, std::vector<std::string> args) {
#ifdef GNARF_XCHORD_PATH
  // A lone key, keydown and keyup go on to xdotool below.
  if (args.size() == 2 && args[0] == "key" && args[1].find('+') != std::string::npos) {
    return RunTool({GNARF_XCHORD_PATH, args[1]}, {x.DisplayEnv()}).status == 0;
  }
#endif
  // Goes in while the command is still first: {"key", "y"} ends as xdotool key --delay 0 y. args
  // must not be empty.
  if (args.front() == "key") args.insert(args.begin() + 1, {"--delay", "0"});
  args.insert(args.begin(), "xdotool");
  return RunTool(args, {x.DisplayEnv()}).status == 0;
}

bool WaitForOutput(ChildProcess& player, const std::string& text, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Searches the output from its beginning, so text printed before the call counts too.
    if (player.Stdout().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace gw::test
