// SPDX-License-Identifier: GPL-2.0-or-later
// The player's window as the program sees it: how to open one, what can go wrong, and what it
// hands the program besides being a Display. No SDL here, so the program's own files never see
// SDL's headers; SdlDisplay is the window itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frontends/host/LivePlayer.h"
#include "platform/Display.h"

namespace gw {

// There is no display to open a window on (no X server or Wayland compositor).
struct NoDisplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// --display names a monitor that is not there.
struct NoSuchMonitorError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct SdlDisplayOptions {
  bool fullscreen = true;
  int monitor = 0;  // SDL's display index, 0 for the first
  // The window's inside (what Alt+Enter gives): `windowScale` times 320x240 (at most the largest
  // whole scale that fits), else `windowSize` (shrunk to fit, keeping its shape), else a whole
  // scale that leaves some of the desktop free.
  int windowScale = 0;
  std::optional<std::pair<int, int>> windowSize;
  bool integerScale = false;  // whole output pixels per picture pixel, no linear step
};

// The 4:3 picture as the window shows it, 0xAARRGGBB, top row first.
struct ShownPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

// A live display: the run can move about in time on it.
class PlayerWindow : public LivePlayer {
 public:
  using LivePlayer::LivePlayer;

  // Gets the native picture on screen and the 4:3 picture as shown when Ctrl+F5 is pressed.
  using ScreenshotSink = std::function<void(const Frame& native, const ShownPicture& shown)>;
  virtual void SetScreenshotSink(ScreenshotSink sink) = 0;
  // Gives the link to a virtual moment of the run playing when Ctrl+L is pressed, which the
  // window puts on the clipboard and standard error.
  using LinkMaker = std::function<std::string(int64_t atNs)>;
  virtual void SetLinkMaker(LinkMaker maker) = 0;
};

// Opens the window; throws NoDisplayError when no display can be reached, NoSuchMonitorError
// for a monitor that is not there, and std::runtime_error when the window cannot be drawn in.
std::unique_ptr<PlayerWindow> OpenPlayerWindow(SdlDisplayOptions options = {});

}  // namespace gw
