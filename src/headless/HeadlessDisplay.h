// SPDX-License-Identifier: GPL-2.0-or-later
// A complete display that keeps the picture in memory: used by the render and by every test.
// Keys are planned in advance at virtual moments; nothing ever waits.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/Display.h"
#include "platform/OwnedFrame.h"

namespace gw {

class HeadlessDisplay : public Display {
 public:
  using FrameSink = std::function<void(const Frame&)>;

  explicit HeadlessDisplay(std::vector<KeyEvent> plannedKeys = {});

  // Receives every presented frame (capture writers).
  void SetFrameSink(FrameSink sink) { sink_ = std::move(sink); }
  // Adds a key going down at a virtual moment; keys are delivered in time order.
  void PlanKey(KeyEvent key);
  int64_t FramesPresented() const { return framesPresented_; }

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  bool KeysMayStillCome() override { return !planned_.empty(); }
  bool QuitRequested() override { return false; }

 private:
  std::deque<KeyEvent> planned_;
  FrameSink sink_;
  int64_t framesPresented_ = 0;
};

}  // namespace gw
