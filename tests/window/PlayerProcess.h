// SPDX-License-Identifier: GPL-2.0-or-later
// Real processes for the player's window tests: a private Xvfb server and a look at its screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace gw::test {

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

// The player on that server, started from a terminal as from a shell (standard input that is not
// one would stand in for the keyboard when the run polls for a key).
ChildProcess StartPlayer(const XvfbServer& x, std::vector<std::string> args = {},
                         ChildProcess::Input input = ChildProcess::Input::Terminal);

// xdotool on that server; a chord ("key", "alt+Pause") goes out in one write through xchord
// where it was built, else through xdotool without its 12 ms between key events, so that a
// chord's keys come as close together as a machine makes them.
bool Xdotool(const XvfbServer& x, std::vector<std::string> args);

// Waits until `text` shows up in the player's standard output.
bool WaitForOutput(ChildProcess& player, const std::string& text, std::chrono::seconds timeout);

}  // namespace gw::test
