// SPDX-License-Identifier: GPL-2.0-or-later
// The closing scroller repeats until a key; once the checkpoints have seen it come round, a
// moment many rounds on is played from a checkpoint moved on by whole rounds. Its frames must
// be the straight run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "frontends/host/Checkpoints.h"
#include "frontends/host/Seeking.h"
#include "support/StraightRun.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000;

// The frames of a straight headless run with these keys at the first frame at or after each
// of `moments`, and the two after it.
std::map<int64_t, std::vector<OwnedFrame>> StraightFrames(const std::vector<KeyEvent>& keys,
                                                          const std::vector<int64_t>& moments) {
  std::map<int64_t, std::vector<OwnedFrame>> found;
  size_t next = 0;
  PlayStraight(keys, [&](const Frame& frame) {
    while (next < moments.size()) {
      std::vector<OwnedFrame>& frames = found[moments[next]];
      if (frames.empty() && frame.atNs < moments[next]) return true;
      frames.push_back(OwnedFrame::Of(frame));
      if (frames.size() < 3) return true;
      ++next;
    }
    return false;
  });
  return found;
}

struct Case {
  const char* name;
  std::vector<KeyEvent> keys;
};

TEST(RepeatingRun, MomentsRoundsOnAreTheStraightRunsFramesAndCostNoWholeReplay) {
  // Moments in later rounds of the scroller, out of order, at every phase of a frame; with a
  // key, the run ends on it, and no checkpoint may be moved over it.
  std::vector<int64_t> moments;
  for (int64_t i = 0; i < 60; ++i) moments.push_back(150 * kS + (i * 37 % 60) * 1'637'000'000 + i * 2'381'001);
  const Case cases[] = {{"no key", {}}, {"a key at 215 s", {{215 * kS, " "}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int64_t> inOrder = moments;
    std::sort(inOrder.begin(), inOrder.end());
    const std::map<int64_t, std::vector<OwnedFrame>> straight = StraightFrames(c.keys, inOrder);
    Checkpoints checkpoints;
    const RunModel model{kDefaultClockHundredths, c.keys, true};
    for (const int64_t at : moments) {
      const std::vector<OwnedFrame> frames = FramesOfSpan(model, checkpoints, 70, at, at + 3 * kS / 70);
      const auto it = straight.find(at);  // none past the run's end
      const std::vector<OwnedFrame> expected = it == straight.end() ? std::vector<OwnedFrame>{} : it->second;
      ASSERT_EQ(frames.size(), expected.size()) << at;
      for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].atNs, expected[i].atNs);
        EXPECT_TRUE(frames[i].SamePicture(expected[i].View())) << at << " frame " << i;
      }
    }
    // Once the run is seen to repeat (182.7 s), the rounds' checkpoints serve and none is kept
    // a second after that: some 150 in all, where one a second up to 250 s would be 200.
    if (c.keys.empty()) {
      EXPECT_LT(checkpoints.Count(), 175u);
    }
    // A day into the scroller is as near as a checkpoint of its round; past a key, nothing is.
    SeekTarget far;
    far.atNs = 86'000 * kS;
    const int64_t nearest = checkpoints.NearestMoment(far, c.keys).value_or(0);
    if (c.keys.empty()) {
      EXPECT_GT(nearest, far.atNs - 2 * kS);
    } else {
      EXPECT_LT(nearest, c.keys[0].atNs + kS);
    }
  }
}

}  // namespace
}  // namespace gw
