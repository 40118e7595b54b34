// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/Checkpoints.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/host/LivePlayer.h"
#include "frontends/host/PlayBackwards.h"
#include "platform/OwnedFrame.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000;
constexpr int64_t kMs = 1'000'000;
constexpr int kFps = 70;

class TestClock : public RealClock {
 public:
  int64_t NowNs() override { return nowNs; }
  int64_t nowNs = 1'000 * kS;
};

// A live player on a clock of the test's: sleeping moves the clock on, showing a frame costs
// `showCostNs` of it (as waiting for the screen's refresh does), and what the user does comes
// at planned real moments, counted from the first wait.
class TestPlayer : public LivePlayer {
 public:
  explicit TestPlayer(TestClock& clock) : LivePlayer(clock), clock_(clock) {}

  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return false; }

  // Does `act` once the clock is `afterNs` past the start of backwards play.
  void At(int64_t afterNs, std::function<void(TestPlayer&)> act) { script_.push_back({afterNs, std::move(act)}); }

  std::vector<int64_t> shown;  // the moments of the frames shown
  int leftOut = 0;
  int64_t showCostNs = 0;
  std::string title;

  void Begin(int64_t fromNs) {
    startNs_ = clock_.nowNs;
    shown.push_back(fromNs);
  }
  int64_t Elapsed() const { return clock_.nowNs - startNs_; }
  TypedKeys& Keys() { return Typed(); }

 protected:
  void TakeEvents() override {
    for (auto& [afterNs, act] : script_) {
      if (act && Elapsed() >= afterNs) std::exchange(act, nullptr)(*this);
    }
  }
  void SleepUntil(std::optional<int64_t> realNs, bool) override {
    clock_.nowNs = realNs ? std::max(clock_.nowNs + 1, *realNs) : clock_.nowNs + kMs;
  }
  void Show(const Frame& frame, bool) override {
    shown.push_back(frame.atNs);
    clock_.nowNs += showCostNs;
  }
  void LeftOut(const Frame&) override { ++leftOut; }
  void PositionChanged() override { title = PositionText(); }

 private:
  TestClock& clock_;
  int64_t startNs_ = 0;
  std::vector<std::pair<int64_t, std::function<void(TestPlayer&)>>> script_;
};

// Plays the default run backwards from `fromNs` on `player` (the frame there on screen).
SeekTarget Backwards(TestPlayer& player, Checkpoints& checkpoints, int64_t fromNs) {
  RunModel model;
  model.clockHundredths = kDefaultClockHundredths;
  player.Begin(fromNs);
  return PlayBackwards(player, model, checkpoints, kFps, fromNs);
}

TEST(PlayingBackwards, ShowsTheFramesBeforeLastFirstAtItsPaceUntilToggledOffWhereItStands) {
  // Speed steps made before the first frame; the screen's refresh costs 10 ms a frame. At -1x
  // every frame is shown 1/70 s after the one after it; faster, those whose time has passed
  // are left out, and the run stands a second of real time times the speed back.
  struct Case {
    int fasterSteps;
    const char* title;
    int stride;  // frames from one shown to the next at most
  };
  for (const Case& c : {Case{0, "-1x", 1}, Case{1, "-2x", 2}, Case{2, "-4x", 4}, Case{3, "-4x", 4}}) {
    SCOPED_TRACE(c.title);
    TestClock clock;
    TestPlayer player(clock);
    player.showCostNs = 10 * kMs;
    Checkpoints checkpoints;
    for (int i = 0; i < c.fasterSteps; ++i) player.At(0, [](TestPlayer& p) { p.ChangeSpeed(+1); });
    std::string titleWhilePlaying;
    player.At(kS / 2, [&](TestPlayer& p) { titleWhilePlaying = p.title; });
    player.At(kS, [](TestPlayer& p) { p.ToggleBackwards(); });
    const int64_t fromNs = FrameMomentNs(4 * kFps, kFps);
    const SeekTarget next = Backwards(player, checkpoints, fromNs);

    EXPECT_NE(titleWhilePlaying.find(std::string(", ") + c.title), std::string::npos) << titleWhilePlaying;
    EXPECT_FALSE(player.PlayingBackwards());
    EXPECT_EQ(player.title.find(c.title), std::string::npos) << player.title;
    // It goes on forward, playing, from the frame shown last.
    EXPECT_FALSE(next.backwards || next.paused);
    EXPECT_EQ(next.atNs, player.shown.back());
    const int64_t speed = int64_t(1) << std::min(c.fasterSteps, 2);
    const int64_t wentBackNs = fromNs - player.shown.back();
    EXPECT_GE(wentBackNs, speed * kS - speed * 30 * kMs);
    EXPECT_LE(wentBackNs, speed * kS + speed * 30 * kMs);
    for (size_t i = 1; i < player.shown.size(); ++i) {
      const int64_t frames = FrameIndexAt(player.shown[i - 1], kFps) - FrameIndexAt(player.shown[i], kFps);
      ASSERT_GE(frames, 1) << "at " << player.shown[i];
      ASSERT_LE(frames, c.stride) << "at " << player.shown[i];
    }
    if (c.fasterSteps == 0) {
      EXPECT_EQ(player.leftOut, 0);
    } else if (c.fasterSteps >= 2) {
      EXPECT_GT(player.leftOut, 0);
    }
  }
}

TEST(PlayingBackwards, AnyOtherCommandEndsItAndGoesOnFromTheFrameShown) {
  struct Case {
    const char* name;
    std::function<void(TestPlayer&)> act;
    bool paused;
    std::optional<TimeCommand> waiting;  // applies once the run goes on from the frame shown
  };
  const Case cases[] = {
      {"the pause", [](TestPlayer& p) { p.TogglePause(); }, true, std::nullopt},
      {"a frame back", [](TestPlayer& p) { p.AddTimeCommand(TimeCommand::StepBack); }, false, TimeCommand::StepBack},
      {"5 s on", [](TestPlayer& p) { p.AddTimeCommand(TimeCommand::Forward); }, false, TimeCommand::Forward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestClock clock;
    TestPlayer player(clock);
    Checkpoints checkpoints;
    player.At(kS / 4, c.act);
    const SeekTarget next = Backwards(player, checkpoints, 3 * kS);
    EXPECT_EQ(next.atNs, player.shown.back());
    EXPECT_LT(next.atNs, 3 * kS);
    EXPECT_EQ(next.paused, c.paused);
    EXPECT_FALSE(player.PlayingBackwards());
    EXPECT_EQ(player.TakeTimeCommand(), c.waiting);
  }
}

TEST(PlayingBackwards, AMoveToAMomentLeavesForItTheDemosKeysAreNotTakenAndTheStartPausesThere) {
  TestClock clock;
  TestPlayer player(clock);
  Checkpoints checkpoints;
  SeekTarget jump;
  jump.atNs = 50 * kS;
  player.At(kS / 10, [&](TestPlayer& p) { p.Keys().Add(clock.nowNs, "a"); });
  player.At(kS / 5, [&](TestPlayer& p) { p.SeekTo(jump); });
  const SeekTarget moved = Backwards(player, checkpoints, 2 * kS);
  EXPECT_EQ(moved.atNs, 50 * kS);
  EXPECT_FALSE(moved.backwards);
  EXPECT_TRUE(player.Keys().TakeAll().empty());

  // From a second in, at -4x: the start is reached in a quarter second, and the run stands there.
  TestPlayer fast(clock);
  fast.At(0, [](TestPlayer& p) { p.ChangeSpeed(+1); });
  fast.At(0, [](TestPlayer& p) { p.ChangeSpeed(+1); });
  const SeekTarget start = Backwards(fast, checkpoints, kS);
  EXPECT_EQ(start.atNs, 0);
  EXPECT_TRUE(start.paused);
  EXPECT_LT(fast.shown.back(), kS / 10);
  EXPECT_LE(fast.Elapsed(), kS / 4 + 30 * kMs);
}

TEST(PlayingBackwards, TheToggleTwiceBeforeItBeginsAsksForNothing) {
  TestClock clock;
  TestPlayer player(clock);
  player.ToggleBackwards();
  EXPECT_EQ(player.TakeTimeCommand(), TimeCommand::Backwards);
  player.ToggleBackwards();
  player.ToggleBackwards();
  EXPECT_EQ(player.TakeTimeCommand(), std::nullopt);
}

}  // namespace
}  // namespace gw
