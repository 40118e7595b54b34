// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/Checkpoints.h"
#include "frontends/host/Seeking.h"
#include "headless/HeadlessDisplay.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"
#include "support/StraightRun.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000;

// A live display without a clock: keys and one time command at planned moments, every frame
// kept, and a quit once the run gets past `stopNs`.
class ScriptedLive : public LiveDisplay {
 public:
  void Present(const Frame& frame) override {
    if (frame.atNs > stopNs) stopped_ = true;
    if (stopped_) return;
    shown.push_back(OwnedFrame::Of(frame));
    if (commandAtNs && frame.atNs >= *commandAtNs) {
      pending_ = command;
      commandAtNs.reset();
    }
    if (lateKnownAtNs && frame.atNs >= *lateKnownAtNs) {
      pendingLate_ = std::exchange(late, {});
      lateKnownAtNs.reset();
    }
  }
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override {
    if (key && key->atNs <= untilNs && key->atNs >= liveFromNs) {
      KeyEvent k = *key;
      key.reset();
      return k;
    }
    return std::nullopt;
  }
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return stopped_; }
  void GoLiveAt(int64_t atNs, bool) override {
    liveFromNs = atNs;
    firstLive = shown.size();
  }
  std::optional<TimeCommand> TakeTimeCommand() override {
    std::optional<TimeCommand> c = pending_;
    pending_.reset();
    return c;
  }
  bool Paused() override { return false; }
  void ShowPosition(std::string_view, int64_t) override {}
  std::vector<KeyEvent> TakeKeysBeforeMove() override { return std::exchange(beforeMove, {}); }
  void CatchingUp(int64_t reachedNs, const SeekTarget&) override {
    reached.push_back(reachedNs);
    if (quitOnTheWayAtNs && reachedNs >= *quitOnTheWayAtNs) stopped_ = true;
    if (commandOnTheWayAtNs && reachedNs >= *commandOnTheWayAtNs) {
      pending_ = commandOnTheWay;
      commandOnTheWayAtNs.reset();
    }
  }
  std::vector<KeyEvent> TakeLateKeys() override { return std::exchange(pendingLate_, {}); }

  std::optional<KeyEvent> key;
  std::vector<KeyEvent> beforeMove;  // typed before the command, not yet given to the run
  std::vector<KeyEvent> late;        // known only once the run is at lateKnownAtNs
  std::optional<int64_t> lateKnownAtNs;
  std::optional<int64_t> commandAtNs;
  TimeCommand command = TimeCommand::Back;
  std::vector<int64_t> reached;  // on the way of a move, unshown
  std::optional<int64_t> commandOnTheWayAtNs, quitOnTheWayAtNs;
  TimeCommand commandOnTheWay = TimeCommand::Back;
  int64_t stopNs = 0;
  std::vector<OwnedFrame> shown;
  size_t firstLive = 0;
  int64_t liveFromNs = 0;

 private:
  std::optional<TimeCommand> pending_;
  std::vector<KeyEvent> pendingLate_;
  bool stopped_ = false;
};

// Plays as the player's loop does: each seek starts a fresh machine aimed at its target (from
// the start, or from the nearest of `checkpoints`).
void Play(ScriptedLive& live, RunModel& model, std::optional<SeekTarget> target = std::nullopt,
          Checkpoints* checkpoints = nullptr) {
  for (;;) {
    SeekingDisplay seeking(live, live, model, nullptr, target, 70, checkpoints);
    Machine machine(seeking);
    machine.observer = &seeking;
    try {
      seeking.Play(machine);
    } catch (const SeekRequest& seek) {
      target = seek.target;
      continue;
    }
    return;
  }
}

// The frame of moment `atNs` in a straight headless run with these keys.
OwnedFrame StraightFrame(const std::vector<KeyEvent>& keys, int64_t atNs) {
  OwnedFrame found;
  PlayStraight(keys, [&](const Frame& frame) {
    if (frame.atNs < atNs) return true;
    found = OwnedFrame::Of(frame);
    return false;
  });
  return found;
}

TEST(Seeking, GoingBackKeepsTheKeysBeforeTheMomentAndShowsTheStraightRunsFrames) {
  // A key at 2 s (it ends the run after the rings' first pass), then 5 s back from 12 s: the key
  // stays, and the frames from 7 s on are the straight run's with it.
  ScriptedLive live;
  live.key = KeyEvent{2 * kS, " "};
  live.commandAtNs = 12 * kS;
  live.stopNs = 16 * kS;
  RunModel model;
  Play(live, model);
  ASSERT_EQ(model.keys.size(), 1u);
  EXPECT_EQ(model.keys[0].atNs, 2 * kS);
  ASSERT_LT(live.firstLive, live.shown.size());
  const OwnedFrame& back = live.shown[live.firstLive];
  EXPECT_EQ(back.atNs, 7 * kS);
  for (size_t i : {live.firstLive, live.shown.size() - 1}) {
    const OwnedFrame straight = StraightFrame(model.keys, live.shown[i].atNs);
    EXPECT_EQ(straight.atNs, live.shown[i].atNs);
    EXPECT_TRUE(straight.SamePicture(live.shown[i].View())) << live.shown[i].atNs;
  }
}

TEST(Seeking, BackToTheStartDropsEveryKeyAndANextSceneGoesOnInPlace) {
  ScriptedLive live;
  live.key = KeyEvent{2 * kS, " "};
  live.commandAtNs = 3 * kS;
  live.command = TimeCommand::ToStart;
  live.stopNs = 4 * kS;
  RunModel model;
  Play(live, model);
  EXPECT_TRUE(model.keys.empty());
  EXPECT_EQ(live.shown[live.firstLive].atNs, 0);

  // The next scene from the notice: the loading screen's first frame, with no restart.
  ScriptedLive next;
  next.commandAtNs = 1 * kS;
  next.command = TimeCommand::NextScene;
  next.stopNs = 6 * kS;
  RunModel none;
  Play(next, none);
  ASSERT_LT(next.firstLive, next.shown.size());
  const OwnedFrame& loading = next.shown[next.firstLive];
  EXPECT_EQ(loading.atNs, 5'500'000'000);  // the first frame after the notice's end at 5.4925 s
  EXPECT_TRUE(StraightFrame({}, loading.atNs).SamePicture(loading.View()));
}

TEST(Seeking, ANextSceneKeepsTheKeysTypedBeforeItEachOnce) {
  // A key given at 2 s, another typed just before the next scene is asked for at 3 s: the run
  // goes on with both, the first not given twice, as a straight run with both shows it.
  ScriptedLive live;
  live.key = KeyEvent{2 * kS, " "};
  live.beforeMove = {KeyEvent{3'100'000'000, "a"}};
  live.commandAtNs = 3 * kS;
  live.command = TimeCommand::NextScene;
  live.stopNs = 20 * kS;
  RunModel model;
  Play(live, model);
  ASSERT_EQ(model.keys.size(), 2u);
  EXPECT_EQ(model.keys[0].atNs, 2 * kS);
  EXPECT_EQ(model.keys[1].atNs, 3'100'000'000);
  EXPECT_EQ(model.keys[1].code, "a");
  ASSERT_LT(live.firstLive, live.shown.size());
  EXPECT_EQ(live.shown[live.firstLive].atNs, 5'500'000'000);
  for (size_t i : {live.firstLive, live.shown.size() - 1}) {
    const OwnedFrame straight = StraightFrame(model.keys, live.shown[i].atNs);
    EXPECT_TRUE(straight.SamePicture(live.shown[i].View())) << live.shown[i].atNs;
  }
}

TEST(Seeking, AFarMoveTellsHowFarItHasComeAndANewMoveOrAQuitOnTheWayEndsIt) {
  // To 100 s: told at every frame boundary on the way, each later than the one before.
  ScriptedLive far;
  far.stopNs = 101 * kS;
  RunModel model;
  Play(far, model, SeekTarget{100 * kS, std::nullopt, false});
  ASSERT_GT(far.reached.size(), 6000u);
  EXPECT_TRUE(std::is_sorted(far.reached.begin(), far.reached.end()));
  EXPECT_LT(far.reached.back(), 100 * kS);
  EXPECT_EQ(far.shown[far.firstLive].atNs, 100 * kS);

  // 5 s back asked on the way goes from the move's target: the run shows 95 s, as a straight run.
  ScriptedLive back;
  back.commandOnTheWayAtNs = 30 * kS;
  back.stopNs = 96 * kS;
  RunModel none;
  Checkpoints checkpoints;
  Play(back, none, SeekTarget{100 * kS, std::nullopt, false}, &checkpoints);
  ASSERT_LT(back.firstLive, back.shown.size());
  EXPECT_EQ(back.shown[back.firstLive].atNs, 95 * kS);
  EXPECT_TRUE(StraightFrame({}, 95 * kS).SamePicture(back.shown[back.firstLive].View()));
  // 5 s on from 100 s, asked at 98 s: the same run goes on to 105 s.
  ScriptedLive on;
  on.commandOnTheWayAtNs = 98 * kS;
  on.commandOnTheWay = TimeCommand::Forward;
  on.stopNs = 106 * kS;
  Play(on, none, SeekTarget{100 * kS, std::nullopt, false}, &checkpoints);
  ASSERT_LT(on.firstLive, on.shown.size());
  EXPECT_EQ(on.shown[on.firstLive].atNs, 105 * kS);

  // Playing backwards asked on the way: the move goes on to its target, and backwards from there.
  ScriptedLive backwards;
  backwards.commandOnTheWayAtNs = 50 * kS;
  backwards.commandOnTheWay = TimeCommand::Backwards;
  SeekingDisplay seeking(backwards, backwards, none, nullptr, SeekTarget{100 * kS, std::nullopt, false}, 70,
                         &checkpoints);
  Machine machine(seeking);
  machine.observer = &seeking;
  std::optional<SeekTarget> next;
  try {
    seeking.Play(machine);
  } catch (const SeekRequest& seek) {
    next = seek.target;
  }
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(next->backwards);
  EXPECT_EQ(next->atNs, 100 * kS);
  EXPECT_GT(backwards.reached.back(), 99 * kS);
  EXPECT_TRUE(backwards.shown.empty());

  // A quit on the way ends it there, nothing shown.
  ScriptedLive quit;
  quit.quitOnTheWayAtNs = 10 * kS;
  quit.stopNs = 200 * kS;
  RunModel another;
  Play(quit, another, SeekTarget{150 * kS, std::nullopt, false});
  EXPECT_TRUE(quit.shown.empty());
  EXPECT_LT(quit.reached.back(), 11 * kS);
}

TEST(Seeking, TheFramesOfASpanAreTheStraightRunsForPlayingBackwards) {
  // A Shift ends the loading screen's pause; a key at 100 s ends the scroller: spans before both,
  // across the first, in the rings and at the run's end, from checkpoints kept on the way.
  RunModel model;
  model.clockHundredths = kDefaultClockHundredths;  // as the straight runs here
  model.keys = {{9'500'000'000, ""}, {100 * kS, " "}};
  Checkpoints checkpoints;
  for (const auto& [from, until] : {std::pair<int64_t, int64_t>{90 * kS, 91 * kS},
                                    {9 * kS, 10 * kS},
                                    {30 * kS, 30'500'000'000},
                                    {99'500'000'000, 100'100'000'000}}) {
    const std::vector<OwnedFrame> span = FramesOfSpan(model, checkpoints, 70, from, until);
    ASSERT_FALSE(span.empty());
    EXPECT_GE(span.front().atNs, from);
    EXPECT_LT(span.front().atNs, from + kS / 70 + 1);
    EXPECT_LT(span.back().atNs, until);
    if (until < 100 * kS) {
      EXPECT_GE(span.back().atNs, until - kS / 70 - 1);
    }  // else it ends where the run does
    for (size_t i : {size_t(0), span.size() / 2, span.size() - 1}) {
      EXPECT_TRUE(StraightFrame(model.keys, span[i].atNs).SamePicture(span[i].View())) << span[i].atNs;
    }
  }
  EXPECT_GT(checkpoints.Count(), 8u);
  EXPECT_EQ(model.keys.size(), 2u);  // the model is not changed
}

TEST(Seeking, AKeyKnownLateIsPutInAtItsMomentAndTheRunGoesOnFromWhereItStood) {
  // A lone modifier that went down at 17.47 s, during the title, known to be alone at 17.8 s
  // (with a key typed at 17.85 s, whose moment the run has not reached): the run is played
  // again with both, and goes on from the frame it stood at, as the straight run with them.
  ScriptedLive live;
  live.late = {KeyEvent{17'470'000'000, ""}, KeyEvent{17'850'000'000, ""}};
  live.lateKnownAtNs = 17'800'000'000;
  live.stopNs = 23 * kS;
  RunModel model;
  Play(live, model);
  ASSERT_EQ(model.keys.size(), 2u);
  EXPECT_EQ(model.keys[0].atNs, 17'470'000'000);
  EXPECT_EQ(model.keys[1].atNs, 17'850'000'000);
  ASSERT_LT(live.firstLive, live.shown.size());
  // Where it stood, or the first frame after the last key put in.
  EXPECT_EQ(live.shown[live.firstLive].atNs, 17'857'142'858);      // frame 1250
  EXPECT_EQ(live.shown[live.firstLive - 1].atNs, 17'800'000'000);  // frame 1246
  for (size_t i : {live.firstLive, live.shown.size() - 1}) {
    const OwnedFrame straight = StraightFrame(model.keys, live.shown[i].atNs);
    EXPECT_TRUE(straight.SamePicture(live.shown[i].View())) << live.shown[i].atNs;
  }
  // The key put in changed the run: it ended the title, which without it still stands at 23 s.
  const int64_t last = live.shown.back().atNs;
  EXPECT_FALSE(StraightFrame({}, last).SamePicture(live.shown.back().View()));
}

}  // namespace
}  // namespace gw
