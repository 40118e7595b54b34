// SPDX-License-Identifier: GPL-2.0-or-later
// What every live display shares: the virtual clock held in step with real time. Which real
// moment a virtual one comes at, when a frame is worth showing, the pause that stops the clock,
// and the virtual moments of keys, which never go back. Real time comes in through RealClock,
// so the rules are the same in the window and the page and are tested with a clock of the test's.
#pragma once

#include <cstdint>
#include <optional>

namespace gw {

// Real time in nanoseconds, never going back.
class RealClock {
 public:
  virtual ~RealClock() = default;
  virtual int64_t NowNs() = 0;
};

// The host's steady clock.
class SteadyClock : public RealClock {
 public:
  int64_t NowNs() override;
};

class Pacing {
 public:
  // Further behind than this (a stalled host, a suspended process, a hidden page), the clock is
  // set anew instead of racing through the missed frames.
  static constexpr int64_t kRebaseAfterNs = 100'000'000;

  explicit Pacing(RealClock& clock) : clock_(clock) {}

  RealClock& Clock() { return clock_; }
  int64_t RealNow() { return clock_.NowNs(); }

  // Sets the clock: virtual moment `atNs` is now, and no key comes before it.
  void Start(int64_t atNs);
  bool Started() const { return started_; }
  // Back to before the first frame: a new run.
  void Reset();

  // A frame of moment `atNs` is about to be shown; the host then waits until it comes
  // (RealFor). False when it comes so late that its successor is already due: not worth showing.
  // The first frame starts the clock when nothing did; far behind, the clock is set anew.
  bool PlanFrame(int64_t atNs);

  // The real moment virtual `virtualNs` comes at (while the clock runs); starts the clock at
  // `virtualNs` when nothing did.
  int64_t RealFor(int64_t virtualNs);
  // Whether virtual `virtualNs` has come: never while paused.
  bool Come(int64_t virtualNs);

  // The pause: the clock stands still from Pause to Resume, and nothing is made up afterwards.
  void Pause();
  // Returns the real moment the pause began (keys typed since count from now).
  int64_t Resume();
  bool Paused() const { return paused_; }

  // The virtual moment of a key that went down at real `keyRealNs`: never before a key already
  // given, nor at or before a moment already answered without it.
  int64_t KeyMoment(int64_t keyRealNs) const;
  // Answers the run's "a key by `untilNs`?" for the oldest waiting key (its real moment, or
  // nothing when none waits): the key's virtual moment when it is one, else nothing. Either
  // answer is final: no later key is placed at or before a moment answered "none".
  std::optional<int64_t> KeyBy(std::optional<int64_t> keyRealNs, int64_t untilNs);

 private:
  int64_t VirtualFor(int64_t realNs) const { return realNs - offsetNs_; }

  RealClock& clock_;
  bool started_ = false;
  int64_t offsetNs_ = 0;  // real = virtual + offset, pauses included
  int64_t lastFrameNs_ = 0;
  bool paused_ = false;
  int64_t pausedSinceNs_ = 0;
  int64_t keyFloorNs_ = 0;  // the earliest moment the next key may have
};

}  // namespace gw
