// SPDX-License-Identifier: GPL-2.0-or-later
// A long move on the live player, on a clock of the test's: the display gets its turn in slices,
// the progress shows only once the move has lasted a while, and Escape or a quit ends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frontends/host/LivePlayer.h"
#include "frontends/host/LiveRun.h"
#include "platform/OwnedFrame.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000, kMs = 1'000'000;

// Real time that passes only where the test says: `stepNs` at each look while a move plays
// unseen (the cost of its work), and up to where the player sleeps.
class ScriptedClock : public RealClock {
 public:
  int64_t NowNs() override {
    if (working) now += stepNs;
    return now;
  }
  int64_t now = 0, stepNs = 0;
  bool working = false;
};

// A live player that keeps what it shows and when, and does what the test planned: a move
// once a moment is shown, Escape or a quit on the way.
class RecordingPlayer : public LivePlayer {
 public:
  explicit RecordingPlayer(ScriptedClock& clock) : LivePlayer(clock), clock_(clock) {}

  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return quit_; }
  void ShowProblem(const std::string& problem) override { problems.push_back(problem); }
  void CatchingUp(int64_t reachedNs, const SeekTarget& target) override {
    clock_.working = true;
    LivePlayer::CatchingUp(reachedNs, target);
  }

  struct Told {
    int64_t realNs;
    MoveProgress progress;
  };
  std::optional<int64_t> moveWhenShownNs;  // the run moves to moveTo once a frame at or after this is shown
  SeekTarget moveTo;
  std::optional<int> cancelAtProgress, quitAtProgress;  // at the nth progress shown
  int64_t stopAfterNs = 0;  // ends the run once a frame at or after this is shown live, after every move

  std::vector<OwnedFrame> shown;
  std::vector<int64_t> slices, movedAtNs;  // real moments
  std::vector<Told> told;
  std::vector<std::string> problems;
  int over = 0;

 protected:
  void TakeEvents() override {}
  void SleepUntil(std::optional<int64_t> realNs, bool) override {
    clock_.working = false;
    clock_.now = realNs ? std::max(clock_.now, *realNs) : clock_.now + 100 * kMs;
  }
  void Show(const Frame& frame, bool afterMove) override {
    clock_.working = false;
    if (afterMove) movedAtNs.push_back(clock_.now);
    shown.push_back(OwnedFrame::Of(frame));
    if (moveWhenShownNs && frame.atNs >= *moveWhenShownNs) {
      moveWhenShownNs.reset();
      SeekTo(moveTo);
    } else if (!moveWhenShownNs && !cancelAtProgress && frame.atNs >= stopAfterNs) {
      quit_ = true;
    }
  }
  void YieldSlice() override { slices.push_back(clock_.now); }
  void ShowProgress(const MoveProgress& progress) override {
    told.push_back({clock_.now, progress});
    if (cancelAtProgress && int(told.size()) == *cancelAtProgress) {
      cancelAtProgress.reset();
      CancelMove();
    }
    if (quitAtProgress && int(told.size()) == *quitAtProgress) quit_ = true;
  }
  void ProgressOver() override { ++over; }

 private:
  ScriptedClock& clock_;
  bool quit_ = false;
};

class OnTheDisplay : public LivePass {
 public:
  explicit OnTheDisplay(Display& display) : display_(display) {}
  Display& Chain(const std::optional<SeekTarget>&) override { return display_; }

 private:
  Display& display_;
};

SeekTarget To(int64_t atNs) {
  SeekTarget target;
  target.atNs = atNs;
  return target;
}

int PlayOn(RecordingPlayer& player, std::optional<SeekTarget> target, bool holdStill = false) {
  RunModel model;
  OnTheDisplay pass(player);
  LiveRunSettings settings;
  settings.holdStill = holdStill;
  return PlayLive(player, model, settings, target, pass);
}

TEST(CatchUp, AFarMoveServesTheDisplayInSlicesAndShowsItsProgressOnlyOnceItHasLastedAWhile) {
  // A first visit to 60 s at half a millisecond a frame: 2.1 s of work, 4200 frame boundaries.
  ScriptedClock clock;
  clock.stepNs = kMs / 2;
  RecordingPlayer player(clock);
  player.stopAfterNs = 60 * kS;
  EXPECT_EQ(PlayOn(player, To(60 * kS)), 0);
  ASSERT_FALSE(player.shown.empty());
  EXPECT_EQ(player.shown.front().atNs, FrameMomentNs(4200, 70));
  ASSERT_GT(player.slices.size(), 60u);
  // Every slice a little over the slice's length of work, from the move's first frame on.
  int64_t previous = player.slices.front() - LivePlayer::kSliceNs;
  for (int64_t at : player.slices) {
    EXPECT_GE(at - previous, LivePlayer::kSliceNs);
    EXPECT_LE(at - previous, LivePlayer::kSliceNs + kMs);
    previous = at;
  }
  ASSERT_FALSE(player.told.empty());
  // First told within the first two slices after the wait, then at every slice.
  EXPECT_GE(player.told.front().realNs, LivePlayer::kProgressAfterNs);
  EXPECT_LE(player.told.front().realNs, LivePlayer::kProgressAfterNs + LivePlayer::kSliceNs + kMs);
  EXPECT_GE(player.told.size() + 3, player.slices.size());
  for (size_t i = 1; i < player.told.size(); ++i) {
    EXPECT_GT(player.told[i].progress.reachedNs, player.told[i - 1].progress.reachedNs);
    EXPECT_GE(*player.told[i].progress.Share(), *player.told[i - 1].progress.Share());
  }
  const MoveProgress& last = player.told.back().progress;
  EXPECT_EQ(last.targetNs, 60 * kS);
  EXPECT_FALSE(last.shownBefore);
  EXPECT_GT(*last.Share(), 0.95);
  EXPECT_EQ(last.Text(), "going to 60.000000 s: " + std::to_string(last.reachedNs / kS) + " s");
  EXPECT_EQ(player.over, 1);
}

TEST(CatchUp, AQuickMoveShowsNoProgress) {
  // To 5 s at a tenth of a millisecond a frame: 35 ms of work.
  ScriptedClock clock;
  clock.stepNs = kMs / 10;
  RecordingPlayer player(clock);
  player.stopAfterNs = 5 * kS;
  EXPECT_EQ(PlayOn(player, To(5 * kS)), 0);
  ASSERT_FALSE(player.shown.empty());
  EXPECT_EQ(player.shown.front().atNs, FrameMomentNs(350, 70));
  EXPECT_EQ(player.slices.size(), 1u);
  EXPECT_TRUE(player.told.empty());
  EXPECT_EQ(player.over, 0);
}

TEST(CatchUp, EscapeGoesBackToTheFrameShownBeforeTheMove) {
  // Live from the start to 3 s, then a click far ahead; Escape at the third progress shown.
  ScriptedClock clock;
  clock.stepNs = kMs / 2;
  RecordingPlayer player(clock);
  player.moveWhenShownNs = 3 * kS;
  player.moveTo.atNs = 80 * kS;
  player.cancelAtProgress = 3;
  player.stopAfterNs = 4 * kS;
  EXPECT_EQ(PlayOn(player, std::nullopt), 0);
  ASSERT_GE(player.told.size(), 3u);
  EXPECT_TRUE(player.told[2].progress.shownBefore);
  EXPECT_EQ(player.told[2].progress.targetNs, 80 * kS);
  EXPECT_LT(player.told[2].progress.reachedNs, 80 * kS);
  EXPECT_EQ(player.over, 1);
  // The frame the move left, then the same frame again, and the run playing on from it. The way
  // back may take a while too (from the nearest checkpoint): its progress says where it goes.
  const auto left =
      std::find_if(player.shown.begin(), player.shown.end(), [](const OwnedFrame& f) { return f.atNs >= 3 * kS; });
  ASSERT_NE(left, player.shown.end());
  EXPECT_EQ(player.told.back().progress.targetNs, left->atNs);
  ASSERT_GT(player.shown.end() - left, 2);
  EXPECT_EQ(left[1].atNs, left->atNs);
  EXPECT_TRUE(left[1] == *left);
  EXPECT_GT(player.shown.back().atNs, left->atNs);
  EXPECT_EQ(player.movedAtNs.size(), 1u);  // the move back after Escape
}

TEST(CatchUp, ARunThatHoldsStillIsNeitherCancelledNorMovedByTheDisplay) {
  // Keys read once (standard input): the run cannot be played again. Escape on the way to 60 s
  // and a click on the timeline back to 10 s there change nothing.
  ScriptedClock clock;
  clock.stepNs = kMs / 2;
  RecordingPlayer player(clock);
  player.cancelAtProgress = 2;
  player.moveWhenShownNs = 60 * kS;
  player.moveTo.atNs = 10 * kS;
  player.stopAfterNs = 61 * kS;
  EXPECT_EQ(PlayOn(player, To(60 * kS), true), 0);
  ASSERT_FALSE(player.told.empty());
  EXPECT_FALSE(player.told.back().progress.cancellable);
  ASSERT_FALSE(player.shown.empty());
  EXPECT_EQ(player.shown.front().atNs, FrameMomentNs(4200, 70));
  EXPECT_GE(player.shown.back().atNs, 61 * kS);
  for (size_t i = 1; i < player.shown.size(); ++i) EXPECT_GT(player.shown[i].atNs, player.shown[i - 1].atNs);
  EXPECT_EQ(player.movedAtNs.size(), 1u);
  // Each move refused says why.
  EXPECT_EQ(player.problems, (std::vector<std::string>{kHeldStillProblem, kHeldStillProblem}));
}

TEST(CatchUp, AQuitOnTheWayEndsTheRunThere) {
  ScriptedClock clock;
  clock.stepNs = kMs / 2;
  RecordingPlayer player(clock);
  player.quitAtProgress = 2;
  player.stopAfterNs = 100 * kS;
  EXPECT_EQ(PlayOn(player, To(100 * kS)), 0);
  EXPECT_TRUE(player.shown.empty());
  EXPECT_EQ(player.told.size(), 2u);
  EXPECT_LT(clock.now, 200 * kMs);
}

}  // namespace
}  // namespace gw
