// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Pacing.h"

#include <algorithm>
#include <chrono>

namespace gw {

// Maps virtual time to real time through one anchor pair and a speed ratio. RealFor and VirtualFor
// read that line in opposite directions; Start, PlanFrame, SetSpeed and Resume move the anchor
// when it must shift. Key moments use the same map, held up by keyFloorNs_.
int64_t SteadyClock::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Pacing::Start(int64_t atNs) {
  started_ = true;
  Anchor(atNs, clock_.NowNs());
  lastFrameNs_ = atNs;
  keyFloorNs_ = atNs;
}

void Pacing::Reset() {
  started_ = false;
  Anchor(0, 0);
  speed_ = {};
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
    Anchor(atNs, now);
    return true;
  }
  // Late by less than one frame's real span is still shown: with frames 20 ms apart, 15 ms late
  // passes at speed 1/1 but not at 2/1, where the span is 10 ms.
  return late < RealSpan(period);
}

int64_t Pacing::RealFor(int64_t virtualNs) {
  if (!started_) Start(virtualNs);
  return anchorRealNs_ + RealSpan(virtualNs - anchorVirtualNs_);
}

int64_t Pacing::VirtualFor(int64_t realNs) const {
  return anchorVirtualNs_ + (realNs - anchorRealNs_) * speed_.num / speed_.den;
}

void Pacing::SetSpeed(Speed speed) {
  if (speed.num <= 0 || speed.den <= 0 || speed == speed_) return;
  if (started_) {
    // Where the clock stands: at the pause's moment while paused.
    const int64_t realNs = paused_ ? pausedSinceNs_ : clock_.NowNs();
    // Must come before speed_ changes: VirtualFor still needs the old ratio, or time already
    // played would be rescaled and the clock would jump.
    Anchor(VirtualFor(realNs), realNs);
  }
  speed_ = speed;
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
  // Moving the anchor by the pause's length makes virtual time resume where it stopped.
  anchorRealNs_ += clock_.NowNs() - pausedSinceNs_;
  return pausedSinceNs_;
}

int64_t Pacing::KeyMoment(int64_t keyRealNs) const { return std::max(keyFloorNs_, VirtualFor(keyRealNs)); }

std::optional<int64_t> Pacing::KeyBy(std::optional<int64_t> keyRealNs, int64_t untilNs) {
  return KeyAt(keyRealNs ? std::optional<int64_t>(KeyMoment(*keyRealNs)) : std::nullopt, untilNs);
}

std::optional<int64_t> Pacing::KeyAt(std::optional<int64_t> keyAtNs, int64_t untilNs) {
  if (keyAtNs && *keyAtNs >= keyFloorNs_ && *keyAtNs <= untilNs) {
    keyFloorNs_ = *keyAtNs;
    return keyAtNs;
  }
  // The answer covers untilNs itself, hence the + 1. A key refused for being later can still be
  // given, since its moment is at least untilNs + 1.
  keyFloorNs_ = std::max(keyFloorNs_, untilNs + 1);
  return std::nullopt;
}

int64_t Pacing::DownMoment(int64_t keyRealNs) const {
  return std::max(keyFloorNs_, VirtualFor(paused_ ? std::min(keyRealNs, pausedSinceNs_) : keyRealNs));
}

}  // namespace gw
