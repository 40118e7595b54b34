// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/Checkpoint.h"
#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000;

// Keeps a checkpoint at every scene start and every `spacingNs` inside the loops.
class KeepAll : public CheckpointKeeper {
 public:
  explicit KeepAll(int64_t spacingNs) : spacingNs_(spacingNs) {}
  bool Due(int64_t atNs) override { return atNs >= nextNs_; }
  void Keep(Checkpoint checkpoint) override {
    nextNs_ = checkpoint.machine.nowNs + spacingNs_;
    kept.push_back(std::move(checkpoint));
  }
  std::vector<Checkpoint> kept;

 private:
  int64_t spacingNs_;
  int64_t nextNs_ = 0;
};

// The frames of a run (every one from `firstNs` on, up to `untilNs`) from the start or from a checkpoint.
std::vector<OwnedFrame> Frames(const std::vector<KeyEvent>& keys, const Checkpoint* from, CheckpointKeeper* keeper,
                               int64_t firstNs, int64_t untilNs, int* status = nullptr) {
  struct Enough {};
  std::vector<OwnedFrame> frames;
  HeadlessDisplay display(keys);
  display.SetFrameSink([&](const Frame& frame) {
    if (frame.atNs > untilNs) throw Enough{};
    if (frame.atNs >= firstNs) frames.push_back(OwnedFrame::Of(frame));
  });
  Machine machine(display);
  try {
    const int s = RunProgram(machine, [&] { RunDemoFrom(from, keeper); });
    if (status) *status = s;
  } catch (const Enough&) {
  }
  return frames;
}

TEST(Checkpoint, EveryCheckpointOfARunGoesOnWithTheStraightRunsFrames) {
  // Two Shifts end pauses of the loading screen and the title (entering nothing); a key in the
  // scroller ends the run.
  const std::vector<KeyEvent> keys = {{7 * kS, ""}, {18 * kS, ""}, {70 * kS, " "}};
  KeepAll keeper(kS / 2);
  int status = -1;
  const std::vector<OwnedFrame> straight = Frames(keys, nullptr, &keeper, 0, INT64_MAX, &status);
  ASSERT_EQ(status, 0);
  std::vector<size_t> loops;
  for (const Checkpoint& c : keeper.kept) loops.push_back(c.loop.has_value() ? c.scene : 99);
  // Every scene's start, and checkpoints inside the rings, the starfield and the scroller.
  EXPECT_EQ(std::count(loops.begin(), loops.end(), 99), 8);
  for (size_t scene : {4u, 6u, 7u}) EXPECT_GT(std::count(loops.begin(), loops.end(), scene), 0) << scene;

  for (const Checkpoint& c : keeper.kept) {
    // Two seconds of frames on from the checkpoint, and the run's last frames.
    const int64_t first = c.machine.nextFrameNs;
    const std::vector<OwnedFrame> resumed = Frames(keys, &c, nullptr, first, first + 2 * kS);
    ASSERT_FALSE(resumed.empty());
    size_t i = 0;
    while (straight[i].atNs < resumed[0].atNs) ++i;
    for (const OwnedFrame& frame : resumed) {
      ASSERT_LT(i, straight.size());
      ASSERT_EQ(frame.atNs, straight[i].atNs);
      ASSERT_TRUE(frame.SamePicture(straight[i].View()))
          << "scene " << c.scene << " from " << c.machine.nowNs << " ns, frame at " << frame.atNs;
      ++i;
    }
  }
  // From the last one to the end, which the scroller's key brings.
  const Checkpoint& last = keeper.kept.back();
  const std::vector<OwnedFrame> end = Frames(keys, &last, nullptr, 0, INT64_MAX, &status);
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(end.empty());
  EXPECT_EQ(end.back().atNs, straight.back().atNs);
  EXPECT_TRUE(end.back().SamePicture(straight.back().View()));
}

}  // namespace
}  // namespace gw
