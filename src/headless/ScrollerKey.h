// SPDX-License-Identifier: GPL-2.0-or-later
// The key that ends the closing scroller once it has drawn N frames, on the headless display:
// how a run without a real keyboard gets past the scroller (the render's --scroller-frames,
// tests and benchmarks).
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"

namespace gw {

class ScrollerKey : public RunObserver {
 public:
  // A negative `frames` plans no key.
  explicit ScrollerKey(HeadlessDisplay& display, int64_t frames = kScrollerFramesPerPass)
      : display_(display), frames_(frames) {}

  void SceneStarts(std::string_view name, int64_t atNs) override;
  void SceneEnds(std::string_view, int64_t, const Frame&) override {}
  // The scroller polls once before each frame: the poll after its N-th frame finds the key.
  void KeyPolled(int64_t atNs) override;

 private:
  HeadlessDisplay& display_;
  int64_t frames_;
  int64_t polls_ = -1;  // counting once the scroller has started
};

}  // namespace gw
