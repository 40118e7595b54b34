/*
 * Plays the part of a screen and a keyboard without a device behind either. Each presented frame
 * is counted and handed to the sink if one is set; key presses come from a plan ordered by virtual
 * time. PlanKey keeps that order on insertion, so NextKeyEvent need only look at the front.
 */
#include "frontends/capture/HeadlessDisplay.h"

#include <algorithm>

namespace gw {

FrameCopy FrameCopy::Of(const Frame& frame) {
  FrameCopy copy;
  copy.atNs = frame.atNs;
  copy.mode = frame.mode;
  copy.width = frame.width;
  copy.height = frame.height;
  copy.pixels.assign(frame.pixels, frame.pixels + size_t(frame.width) * size_t(frame.height));
  copy.palette = *frame.palette;
  copy.paletteSize = frame.paletteSize;
  return copy;
}

HeadlessDisplay::HeadlessDisplay(std::vector<KeyEvent> plannedKeys) {
  for (KeyEvent& key : plannedKeys) PlanKey(std::move(key));
}

void HeadlessDisplay::PlanKey(KeyEvent key) {
  // upper_bound finds the first strictly later key, so keys planned for the same moment keep the
  // order they were planned in.
  auto later = std::upper_bound(planned_.begin(), planned_.end(), key.atNs,
                                [](int64_t at, const KeyEvent& k) { return at < k.atNs; });
  planned_.insert(later, std::move(key));
}

void HeadlessDisplay::Present(const Frame& frame) {
  ++framesPresented_;
  if (sink_) sink_(frame);
}

std::optional<KeyEvent> HeadlessDisplay::NextKeyEvent(int64_t untilNs) {
  if (planned_.empty() || planned_.front().atNs > untilNs) return std::nullopt;
  KeyEvent key = std::move(planned_.front());
  planned_.pop_front();
  return key;
}

}  // namespace gw
