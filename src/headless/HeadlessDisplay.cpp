// SPDX-License-Identifier: GPL-2.0-or-later
#include "headless/HeadlessDisplay.h"

#include <algorithm>

namespace gw {

HeadlessDisplay::HeadlessDisplay(std::vector<KeyEvent> plannedKeys) {
  // Each key goes through PlanKey, so the list may come in any order.
  for (KeyEvent& key : plannedKeys) PlanKey(std::move(key));
}

void HeadlessDisplay::PlanKey(KeyEvent key) {
  // upper_bound lands after keys of the same moment, so ties keep their planning order: with 5 and
  // 9 planned, another 5 goes between them.
  auto later = std::upper_bound(planned_.begin(), planned_.end(), key.atNs,
                                [](int64_t at, const KeyEvent& k) { return at < k.atNs; });
  planned_.insert(later, std::move(key));
}

void HeadlessDisplay::Present(const Frame& frame) {
  ++framesPresented_;
  if (sink_) sink_(frame);
}

std::optional<KeyEvent> HeadlessDisplay::NextKeyEvent(int64_t untilNs) {
  // The front key is the earliest, so if it is too late, none is due.
  if (planned_.empty() || planned_.front().atNs > untilNs) return std::nullopt;
  KeyEvent key = std::move(planned_.front());
  planned_.pop_front();
  return key;
}

}  // namespace gw
