// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/ReplayDisplay.h"

#include <cstdio>

namespace gw {

ReplayDisplay::ReplayDisplay(Display& inner, const RunRecord& run)
    : inner_(inner), run_(run), planned_(run.keys.begin(), run.keys.end()) {}

bool ReplayDisplay::KeysMayStillCome() {
  if (!planned_.empty()) return true;
  return run_.quit;  // a recorded quit is still to come
}

void ReplayDisplay::Present(const Frame& frame) {
  if (frame.atNs > run_.endNs) {
    // After the last frame of a run the user ended, nothing more is shown.
    if (run_.quit) ended_ = true;
    if (!run_.quit) {
      throw RunFileError(run_.endLine, "the run goes on past its recorded end at " + Seconds(run_.endNs) +
                                           ": the file does not describe this run");
    }
  }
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

void ReplayDisplay::CheckEnd(int64_t endedAtNs) const {
  if (run_.cutShortAfter > 0 || ended_) return;
  const int line = run_.endLine;
  if (!planned_.empty()) {
    throw RunFileError(line, "the run ended by itself at " + Seconds(endedAtNs) + " with " +
                                 std::to_string(planned_.size()) + " of its keys still to come: the file does not "
                                 "describe this run");
  }
  // A quit record accepts an end at or after endNs; an end record demands the same nanosecond.
  if (run_.quit ? endedAtNs < run_.endNs : endedAtNs != run_.endNs) {
    throw RunFileError(line, "the run ended by itself at " + Seconds(endedAtNs) + ", not at its recorded " +
                                 (run_.quit ? "quit at " : "end at ") + Seconds(run_.endNs) +
                                 ": the file does not describe this run");
  }
}

}  // namespace gw
