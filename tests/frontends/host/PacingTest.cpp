// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <optional>

#include "frontends/host/Pacing.h"

namespace gw {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kFrame = 14'285'715;  // 1/70 s

// Real time that moves only when the test moves it.
class TestClock : public RealClock {
 public:
  int64_t NowNs() override { return now; }
  int64_t now = 5'000 * kMs;
};

TEST(Pacing, FramesWaitForTheirMomentOnTheClockTheFirstOneSets) {
  TestClock clock;
  Pacing p(clock);
  EXPECT_FALSE(p.Started());
  EXPECT_TRUE(p.PlanFrame(0));
  EXPECT_TRUE(p.Come(0));
  clock.now += 1;
  // Ahead of real time: wait for the moment, whenever the frame was handed over.
  EXPECT_TRUE(p.PlanFrame(kFrame));
  EXPECT_EQ(p.RealFor(kFrame), 5'000 * kMs + kFrame);
  EXPECT_FALSE(p.Come(kFrame));
  clock.now = 5'000 * kMs + kFrame;
  EXPECT_TRUE(p.Come(kFrame));
  EXPECT_EQ(p.KeyMoment(5'000 * kMs + 7 * kMs), 7 * kMs);
}

TEST(Pacing, LateFramesAreShownUntilTheNextIsDueThenSkipped) {
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  // Late by less than a frame: shown at once.
  clock.now = kFrame + 5 * kMs;
  EXPECT_TRUE(p.PlanFrame(kFrame));
  EXPECT_TRUE(p.Come(kFrame));
  // Late by a whole frame: its successor is due, so it is not worth showing.
  clock.now = 3 * kFrame + kMs;
  EXPECT_FALSE(p.PlanFrame(2 * kFrame));
  // The clock is not moved: the next frame is on time again.
  clock.now = 3 * kFrame + 2 * kMs;
  EXPECT_TRUE(p.PlanFrame(3 * kFrame));
  EXPECT_EQ(p.RealFor(3 * kFrame), 3 * kFrame);
}

TEST(Pacing, FarBehindTheClockIsSetAnewInsteadOfRacingThroughMissedFrames) {
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  const int64_t stalledUntil = kFrame + Pacing::kRebaseAfterNs + 1;
  clock.now = stalledUntil;
  EXPECT_TRUE(p.PlanFrame(kFrame));
  // From here on virtual time runs from the stalled frame at the pace of real time.
  EXPECT_EQ(p.RealFor(kFrame), stalledUntil);
  clock.now += kMs;
  EXPECT_TRUE(p.PlanFrame(2 * kFrame));
  EXPECT_EQ(p.RealFor(2 * kFrame), stalledUntil + kFrame);
  // Late by exactly the limit is still only late.
  clock.now = p.RealFor(3 * kFrame) + Pacing::kRebaseAfterNs;
  EXPECT_FALSE(p.PlanFrame(3 * kFrame));
  EXPECT_EQ(p.RealFor(3 * kFrame), stalledUntil + 2 * kFrame);
}

TEST(Pacing, APauseStopsTheClockAndNothingIsMadeUpForIt) {
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  clock.now = 2 * kFrame;
  EXPECT_TRUE(p.Come(2 * kFrame));
  p.Pause();
  EXPECT_TRUE(p.Paused());
  clock.now += 10'000 * kMs;
  // Nothing comes while paused, however long it lasts.
  EXPECT_FALSE(p.Come(3 * kFrame));
  EXPECT_EQ(p.Resume(), 2 * kFrame);
  EXPECT_FALSE(p.Paused());
  // The clock goes on from where it stood.
  EXPECT_EQ(p.RealFor(3 * kFrame), 10'000 * kMs + 3 * kFrame);
  EXPECT_FALSE(p.Come(3 * kFrame));
  EXPECT_EQ(p.KeyMoment(clock.now), 2 * kFrame);
  // A frame after the pause is on time, not ten seconds late.
  clock.now = 10'000 * kMs + 3 * kFrame;
  EXPECT_TRUE(p.PlanFrame(3 * kFrame));
  EXPECT_TRUE(p.Come(3 * kFrame));
}

TEST(Pacing, SlowAndFastTheClockGoesOnFromWhereItStands) {
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  clock.now = 1'000 * kMs;
  p.SetSpeed({1, 8});
  EXPECT_EQ(p.GetSpeed(), (Pacing::Speed{1, 8}));
  // An eighth of the pace: the next 70th of a second takes 8/70 s.
  EXPECT_EQ(p.RealFor(1'000 * kMs + kFrame), 1'000 * kMs + 8 * kFrame);
  EXPECT_EQ(p.KeyMoment(1'000 * kMs + 8 * kMs), 1'000 * kMs + kMs);
  // Late by two virtual frames but less than one of its real periods: still shown.
  p.PlanFrame(1'000 * kMs);
  clock.now = 1'000 * kMs + 8 * kFrame + 2 * kFrame;
  EXPECT_TRUE(p.PlanFrame(1'000 * kMs + kFrame));
  // Four times the pace, from where the clock stands now (virtual 1 s + 10/8 frames).
  p.SetSpeed({4, 1});
  const int64_t standsAt = 1'000 * kMs + 10 * kFrame / 8;
  EXPECT_EQ(p.RealFor(standsAt + 4 * kFrame), clock.now + kFrame);
  // Frames come every quarter of a 70th: one late by a quarter of its period is skipped.
  clock.now = p.RealFor(standsAt + 4 * kFrame) + kFrame / 4 + 1;
  EXPECT_TRUE(p.PlanFrame(standsAt + 3 * kFrame));
  EXPECT_FALSE(p.PlanFrame(standsAt + 4 * kFrame));
  // Paused, a change of speed takes the pause's moment.
  p.Pause();
  const int64_t pausedAtNs = p.KeyMoment(clock.now);
  clock.now += 5'000 * kMs;
  p.SetSpeed({1, 1});
  p.Resume();
  EXPECT_EQ(p.RealFor(pausedAtNs + kFrame), clock.now + kFrame);
}

TEST(Pacing, KeysAreGivenAtTheirMomentOnceItHasCome) {
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  const int64_t keyReal = 30 * kMs;
  // Asked too early: the key's moment lies after the question's.
  EXPECT_EQ(p.KeyBy(keyReal, 20 * kMs), std::nullopt);
  EXPECT_EQ(p.KeyBy(keyReal, 30 * kMs), 30 * kMs);
  // Two keys that went down together keep their order at one moment.
  EXPECT_EQ(p.KeyBy(keyReal, 40 * kMs), 30 * kMs);
  EXPECT_EQ(p.KeyBy(std::nullopt, 40 * kMs), std::nullopt);
}

TEST(Pacing, KeyMomentsNeverGoBackWhateverHappensToTheClock) {
  struct Case {
    const char* what;
    int64_t askedNoneUntilNs;  // the run was told "no key" up to this moment
    int64_t keyRealNs;         // then this key came
    int64_t expectedNs;
  };
  // The clock was set anew (a stall) at real 400 ms: virtual 100 ms is now real 400 ms.
  const Case cases[] = {
      {"a key of the stall is placed after what the run has been told", 100 * kMs, 350 * kMs, 100 * kMs + 1},
      {"a key after the stall is at its moment", 100 * kMs, 410 * kMs, 110 * kMs},
      {"a key of long before the start is at the start", 0, -5'000 * kMs, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestClock clock;
    clock.now = 0;
    Pacing p(clock);
    p.Start(0);
    clock.now = 400 * kMs;
    EXPECT_TRUE(p.PlanFrame(100 * kMs));  // 300 ms late: set anew
    EXPECT_EQ(p.KeyBy(std::nullopt, c.askedNoneUntilNs), std::nullopt);
    EXPECT_EQ(p.KeyBy(c.keyRealNs, 200 * kMs), c.expectedNs);
  }
  // After a key, a later one that went down earlier on a clock set anew is not before it.
  TestClock clock;
  clock.now = 0;
  Pacing p(clock);
  p.Start(0);
  EXPECT_EQ(p.KeyBy(90 * kMs, 95 * kMs), 90 * kMs);
  clock.now = 400 * kMs;
  EXPECT_TRUE(p.PlanFrame(100 * kMs));
  EXPECT_EQ(p.KeyBy(95 * kMs, 200 * kMs), 90 * kMs);
}

TEST(Pacing, StartingAgainSetsTheClockAndTheKeysFromThatMoment) {
  TestClock clock;
  Pacing p(clock);
  p.Start(0);
  clock.now += 3'000 * kMs;
  EXPECT_EQ(p.KeyBy(std::nullopt, 3'000 * kMs), std::nullopt);
  // Back to 1 s: keys now belong to the run from there on.
  p.Start(1'000 * kMs);
  EXPECT_EQ(p.RealFor(1'000 * kMs), clock.now);
  EXPECT_EQ(p.KeyBy(clock.now + 10 * kMs, 1'010 * kMs), 1'010 * kMs);
  // A new run: nothing is known until its first frame.
  p.Pause();
  p.Reset();
  EXPECT_FALSE(p.Started());
  EXPECT_FALSE(p.Paused());
  clock.now += 1;
  EXPECT_TRUE(p.PlanFrame(0));
  EXPECT_EQ(p.RealFor(0), clock.now);
}

}  // namespace
}  // namespace gw
