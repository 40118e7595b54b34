// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/ReplayDisplay.h"

namespace gw {

ReplayDisplay::ReplayDisplay(Display& inner, const RunRecord& run)
    : inner_(inner), planned_(run.keys.begin(), run.keys.end()) {
  if (run.quit) quitAfterNs_ = run.endNs;
}

void ReplayDisplay::Present(const Frame& frame) {
  if (quitAfterNs_ && frame.atNs > *quitAfterNs_) ended_ = true;
  if (ended_) return;
  inner_.Present(frame);
}

std::optional<KeyEvent> ReplayDisplay::NextKeyEvent(int64_t untilNs) {
  const bool due = !planned_.empty() && planned_.front().atNs <= untilNs;
  // The inner display keeps the pace up to the moment asked for; its own keys are not this run's.
  const int64_t until = due ? planned_.front().atNs : untilNs;
  while (inner_.NextKeyEvent(until)) {
  }
  if (!due || QuitRequested()) return std::nullopt;
  KeyEvent key = std::move(planned_.front());
  planned_.pop_front();
  return key;
}

}  // namespace gw
