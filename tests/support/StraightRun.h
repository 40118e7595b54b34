// SPDX-License-Identifier: GPL-2.0-or-later
// A straight run, the reference of every move in time: headless, from the start, no checkpoints.
#pragma once

#include <functional>
#include <vector>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "platform/Display.h"
#include "platform/Keys.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

// Plays the run of these keys, handing each frame to `frame` until it returns false.
inline void PlayStraight(const std::vector<KeyEvent>& keys, const std::function<bool(const Frame&)>& frame) {
  struct Enough {};
  HeadlessDisplay display(keys);
  display.SetFrameSink([&](const Frame& f) {
    if (!frame(f)) throw Enough{};
  });
  Machine machine(display);
  try {
    RunProgram(machine, RunDemo);
  } catch (const Enough&) {
  }
}

}  // namespace gw
