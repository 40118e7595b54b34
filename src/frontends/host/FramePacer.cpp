// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/FramePacer.h"

namespace gw {

void FramePacer::Start(int64_t atNs, int64_t realNowNs) {
  started_ = true;
  offsetNs_ = realNowNs - atNs;
  lastAtNs_ = atNs;
}

FramePacer::Plan FramePacer::PlanFrame(int64_t atNs, int64_t realNowNs) {
  if (!started_) {
    Start(atNs, realNowNs);
    return {realNowNs, true};
  }
  const int64_t period = atNs - lastAtNs_;
  lastAtNs_ = atNs;
  const int64_t target = RealFor(atNs);
  if (realNowNs <= target) return {target, true};
  const int64_t late = realNowNs - target;
  if (late > kRebaseAfterNs) {
    // The clock restarts at this frame, so it counts as on time.
    offsetNs_ = realNowNs - atNs;
    return {realNowNs, true};
  }
  // With frames 16 ms apart, one 10 ms late is shown at once; one 20 ms late is dropped.
  return {realNowNs, late < period};
}

}  // namespace gw
