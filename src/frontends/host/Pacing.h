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

  // How fast virtual time runs against real time: numerator / denominator, 1/1 at start. The
  // clock goes on from the moment it stands at; frames too late to show are skipped, never
  // their computing.
  struct Speed {
    int64_t num = 1, den = 1;
    friend bool operator==(const Speed&, const Speed&) = default;
  };
  void SetSpeed(Speed speed);
  Speed GetSpeed() const { return speed_; }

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
  // Answers the same for a key whose virtual moment is known already (`keyAtNs`); a moment the
  // run has passed (below KeyFloor) is not given: the answer is nothing.
  std::optional<int64_t> KeyAt(std::optional<int64_t> keyAtNs, int64_t untilNs);
  // The earliest moment the next key may have: the run has been told no key came before it.
  int64_t KeyFloor() const { return keyFloorNs_; }
  // The virtual moment of a key that went down at real `keyRealNs`, fixed now: while paused,
  // the moment the clock stands at.
  int64_t DownMoment(int64_t keyRealNs) const;

 private:
  int64_t VirtualFor(int64_t realNs) const;
  int64_t RealSpan(int64_t virtualNs) const { return virtualNs * speed_.den / speed_.num; }
  void Anchor(int64_t virtualNs, int64_t realNs) {
    anchorVirtualNs_ = virtualNs;
    anchorRealNs_ = realNs;
  }

  RealClock& clock_;
  bool started_ = false;
  // Virtual moment anchorVirtual came at real anchorReal; from there on at the speed's pace.
  int64_t anchorVirtualNs_ = 0, anchorRealNs_ = 0;
  Speed speed_;
  int64_t lastFrameNs_ = 0;
  bool paused_ = false;
  int64_t pausedSinceNs_ = 0;
  int64_t keyFloorNs_ = 0;  // the earliest moment the next key may have
};

}  // namespace gw
