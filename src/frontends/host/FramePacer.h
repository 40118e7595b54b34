// SPDX-License-Identifier: GPL-2.0-or-later
// Keeps the virtual clock in step with the host's: frame by frame, the moment real time must
// reach before a frame is shown, and which frames come too late to be worth showing.
#pragma once

#include <cstdint>

namespace gw {

class FramePacer {
 public:
  // Further behind than this (a stalled host, a suspended process), the clock is set anew
  // instead of racing through the missed frames.
  static constexpr int64_t kRebaseAfterNs = 100'000'000;

  struct Plan {
    int64_t showAtRealNs = 0;  // wait until real time reaches this
    bool show = true;          // false: the next frame is already due, this one is stale
  };

  // Sets the clock: virtual moment `atNs` is now.
  void Start(int64_t atNs, int64_t realNowNs);
  // The first frame starts the clock when nothing did.
  Plan PlanFrame(int64_t atNs, int64_t realNowNs);

  // The clock stood still for `ns` of real time (the player's pause): nothing is made up for it.
  void Delay(int64_t ns) { offsetNs_ += ns; }

  int64_t RealFor(int64_t virtualNs) const { return virtualNs + offsetNs_; }
  int64_t VirtualFor(int64_t realNs) const { return realNs - offsetNs_; }
  bool Started() const { return started_; }

 private:
  bool started_ = false;
  int64_t offsetNs_ = 0;  // real = virtual + offset
  int64_t lastAtNs_ = 0;
};

}  // namespace gw
