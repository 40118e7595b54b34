// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "frontends/host/FramePacer.h"

namespace gw {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kFrame = 14'285'715;  // 1/70 s

TEST(FramePacer, FramesWaitForTheirMomentOnTheClockTheFirstOneSets) {
  FramePacer p;
  EXPECT_FALSE(p.Started());
  const FramePacer::Plan first = p.PlanFrame(0, 5'000 * kMs);
  EXPECT_EQ(first.showAtRealNs, 5'000 * kMs);
  EXPECT_TRUE(first.show);
  // Ahead of real time: wait for the moment, whenever the frame was handed over.
  const FramePacer::Plan second = p.PlanFrame(kFrame, 5'000 * kMs + 1);
  EXPECT_EQ(second.showAtRealNs, 5'000 * kMs + kFrame);
  EXPECT_TRUE(second.show);
  EXPECT_EQ(p.VirtualFor(5'000 * kMs + 7 * kMs), 7 * kMs);
  EXPECT_EQ(p.RealFor(2 * kFrame), 5'000 * kMs + 2 * kFrame);
}

TEST(FramePacer, LateFramesAreShownUntilTheNextIsDueThenSkipped) {
  FramePacer p;
  p.Start(0, 0);
  // Late by less than a frame: shown at once.
  FramePacer::Plan plan = p.PlanFrame(kFrame, kFrame + 5 * kMs);
  EXPECT_EQ(plan.showAtRealNs, kFrame + 5 * kMs);
  EXPECT_TRUE(plan.show);
  // Late by a whole frame: its successor is due, so it is not worth showing.
  plan = p.PlanFrame(2 * kFrame, 3 * kFrame + kMs);
  EXPECT_FALSE(plan.show);
  // The clock is not moved: the next frame is on time again.
  plan = p.PlanFrame(3 * kFrame, 3 * kFrame + 2 * kMs);
  EXPECT_TRUE(plan.show);
  EXPECT_EQ(p.VirtualFor(3 * kFrame), 3 * kFrame);
}

TEST(FramePacer, FarBehindTheClockIsSetAnewInsteadOfRacingThroughMissedFrames) {
  FramePacer p;
  p.Start(0, 0);
  const int64_t stalledUntil = kFrame + FramePacer::kRebaseAfterNs + 1;
  FramePacer::Plan plan = p.PlanFrame(kFrame, stalledUntil);
  EXPECT_TRUE(plan.show);
  EXPECT_EQ(plan.showAtRealNs, stalledUntil);
  // From here on virtual time runs from the stalled frame at the pace of real time.
  EXPECT_EQ(p.VirtualFor(stalledUntil), kFrame);
  plan = p.PlanFrame(2 * kFrame, stalledUntil + kMs);
  EXPECT_EQ(plan.showAtRealNs, stalledUntil + kFrame);
  EXPECT_TRUE(plan.show);
}

}  // namespace
}  // namespace gw
