// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Pacing.h"

#include <algorithm>
#include <chrono>

namespace gw {

int64_t SteadyClock::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pacing::Start(int64_t atNs) {
  started_ = true;
  offsetNs_ = clock_.NowNs() - atNs;
  lastFrameNs_ = atNs;
  keyFloorNs_ = atNs;
}

void Pacing::Reset() {
  started_ = false;
  offsetNs_ = 0;
  lastFrameNs_ = 0;
  paused_ = false;
  pausedSinceNs_ = 0;
  keyFloorNs_ = 0;
}

bool Pacing::PlanFrame(int64_t atNs) {
  if (!started_) {
    Start(atNs);
    return true;
  }
  const int64_t period = atNs - lastFrameNs_;
  lastFrameNs_ = atNs;
  const int64_t now = clock_.NowNs();
  const int64_t late = now - RealFor(atNs);
  if (late <= 0) return true;
  if (late > kRebaseAfterNs) {
    offsetNs_ = now - atNs;
    return true;
  }
  return late < period;
}

int64_t Pacing::RealFor(int64_t virtualNs) {
  if (!started_) Start(virtualNs);
  return virtualNs + offsetNs_;
}

bool Pacing::Come(int64_t virtualNs) { return !paused_ && clock_.NowNs() >= RealFor(virtualNs); }

void Pacing::Pause() {
  if (paused_) return;
  paused_ = true;
  pausedSinceNs_ = clock_.NowNs();
}

int64_t Pacing::Resume() {
  if (!paused_) return clock_.NowNs();
  paused_ = false;
  offsetNs_ += clock_.NowNs() - pausedSinceNs_;
  return pausedSinceNs_;
}

int64_t Pacing::KeyMoment(int64_t keyRealNs) const { return std::max(keyFloorNs_, VirtualFor(keyRealNs)); }

std::optional<int64_t> Pacing::KeyBy(std::optional<int64_t> keyRealNs, int64_t untilNs) {
  if (keyRealNs) {
    const int64_t atNs = KeyMoment(*keyRealNs);
    if (atNs <= untilNs) {
      keyFloorNs_ = atNs;
      return atNs;
    }
  }
  keyFloorNs_ = std::max(keyFloorNs_, untilNs + 1);
  return std::nullopt;
}

}  // namespace gw
