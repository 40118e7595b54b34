// SPDX-License-Identifier: GPL-2.0-or-later
// Real processes for the player's window tests: a private Xvfb server and a look at its screen.
#pragma once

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

}  // namespace gw::test
