// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "scenes/Scenes.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::TestMachine;

// Generator states whose next three draws start star 0 at the given x, y and depth.
constexpr uint32_t kStar50Minus25Minus5 = 0x37120E;
constexpr uint32_t kStar0And0At85 = 0xE384F9;

// A machine that shows a frame every virtual microsecond, so that a test sees each pixel
// change of the starfield; `Watch` records the values one pixel takes, change by change.
struct DenseFrames {
  TestMachine t{[] {
    MachineSettings settings;
    settings.framesPerSecond = 1'000'000;
    return settings;
  }()};
  std::vector<int> changes;

  void Watch(int x, int y) {
    t.display.SetFrameSink([this, x, y](const Frame& frame) {
      if (frame.mode != 13) return;
      const int v = frame.pixels[y * 320 + x];
      if (changes.empty() ? v != 0 : v != changes.back()) changes.push_back(v);
    });
  }
};

// The colour of a star at each depth it can have.
int DepthColour(int depth) {
  const struct { int from, to, colour; } table[] = {
      {-100, -96, 19}, {-95, -79, 20}, {-78, -62, 21}, {-61, -45, 22}, {-44, -28, 23},
      {-27, -11, 24}, {-10, 6, 25}, {7, 23, 26}, {24, 40, 27}, {41, 57, 28},
      {58, 74, 29}, {75, 91, 30}, {92, 100, 31}};
  for (const auto& row : table) {
    if (depth >= row.from && depth <= row.to) return row.colour;
  }
  return -1;
}

TEST(StarfieldScene, FirstFrameDrawsTheStarAt50Minus25Minus5At189And74InColour25) {
  DenseFrames run;
  run.Watch(189, 74);  // 189.2398 and 73.6842 rounded
  run.t.machine.randomState = kStar50Minus25Minus5;
  StarfieldScene();
  // Drawn in the first frame, erased by the same star at the start of the second.
  ASSERT_GE(run.changes.size(), 2u);
  EXPECT_EQ(run.changes[0], 25);
  EXPECT_EQ(run.changes[1], 0);
}

TEST(StarfieldScene, AStarOnTheCentralRayShowsTheGreyOfEachDepthItPassesThrough) {
  DenseFrames run;
  run.Watch(160, 100);
  run.t.machine.randomState = kStar0And0At85;
  StarfieldScene();
  // Depths 90, 95 and 100 (which stays), then the wrap to -100 and all 41 depths of the cycle,
  // the star erased and redrawn at the centre every frame.
  std::vector<int> expected;
  for (int depth = 85, frame = 0; frame < 3 + 42; ++frame) {
    depth = depth + 5 > 100 ? -100 : depth + 5;
    expected.push_back(DepthColour(depth));
    expected.push_back(0);
  }
  ASSERT_GE(run.changes.size(), expected.size());
  run.changes.resize(expected.size());
  EXPECT_EQ(run.changes, expected);
}

TEST(StarfieldScene, RunsAbout11VirtualSecondsOn1803DrawsAndLeavesKeysWaiting) {
  TestMachine t;
  t.display.PlanKey({2'000'000'000, "k"});
  const uint32_t before = t.machine.randomState;
  StarfieldScene();
  const double seconds = t.Seconds();
  EXPECT_GT(seconds, 10.6);
  EXPECT_LT(seconds, 11.2);
  RecordProperty("virtual_seconds", std::to_string(seconds));

  uint32_t expectedState = 0;
  {
    TestMachine scratch;
    scratch.machine.randomState = before;
    for (int i = 0; i < 1803; ++i) Random();
    expectedState = scratch.machine.randomState;
  }
  EXPECT_EQ(t.machine.randomState, expectedState);
  EXPECT_EQ(t.machine.arrayBytesInUse, 0);
  t.machine.CollectKeys(t.machine.Now());
  EXPECT_EQ(t.machine.keys.Size(), 1u);

  // The last frame's stars: at most one pixel each, in black or the greys 19 to 31.
  int lit = 0;
  for (int i = 0; i < 64'000; ++i) {
    const int v = t.machine.screen.pixels[size_t(i)];
    if (v == 0) continue;
    ++lit;
    EXPECT_TRUE(v >= 19 && v <= 31) << v;
  }
  EXPECT_GT(lit, 300);
  EXPECT_LE(lit, 601);
}

}  // namespace
}  // namespace gw
