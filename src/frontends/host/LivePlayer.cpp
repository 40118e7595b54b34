// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/LivePlayer.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "frontends/host/FrameMoments.h"

namespace gw {

namespace {

// The speeds ChangeSpeed steps through.
constexpr Pacing::Speed kSpeeds[] = {{1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}};

// The position is told this often while the run plays (it changes every frame).
constexpr int64_t kPositionEveryNs = 100'000'000;

}  // namespace

void LivePlayer::Present(const Frame& frame) {
  if (showAtOnce_) {
    // The first frame after a move in time, paused or not: on screen now, the clock set by it.
    showAtOnce_ = false;
    pacing_.PlanFrame(frame.atNs);
    shownFrameNs_ = frame.atNs;
    Show(frame, true);
    return;
  }
  WaitUntil(std::nullopt, false);  // takes what has come in
  if (MustLeaveWait()) return;
  const bool show = pacing_.PlanFrame(frame.atNs);
  WaitUntil(frame.atNs, false);
  if (MustLeaveWait()) return;
  if (show) {
    shownFrameNs_ = frame.atNs;
    Show(frame, false);
  } else {
    LeftOut(frame);
  }
}

std::optional<KeyEvent> LivePlayer::NextKeyEvent(int64_t untilNs) {
  WaitUntil(untilNs, true);
  if (!timeCommands_.empty()) {
    // No key up to untilNs, as the run now knows: a key kept for it comes later.
    pacing_.KeyBy(std::nullopt, untilNs);
    return std::nullopt;
  }
  std::optional<KeyEvent> key = typed_.KeyBy(untilNs);
  if (key) Given(*key);
  return key;
}

void LivePlayer::WaitUntil(std::optional<int64_t> untilNs, bool untilKey) {
  for (;;) {
    TakeEvents();
    TakeSeekTo();
    if (MustLeaveWait()) return;
    BetweenWaits();
    if (pacing_.Paused()) {
      // Nothing moves: only the display and the user's commands are served.
      SleepUntil(std::nullopt, false);
      continue;
    }
    if (!untilNs) return;
    const int64_t realNs = pacing_.RealFor(*untilNs);
    const int64_t now = pacing_.RealNow();
    SettleKeys(now);
    if (untilKey && typed_.ReadyBy(*untilNs)) return;
    // A key that went down in time but waits for its text is worth the few milliseconds.
    const bool keyUnsettled = untilKey && KeyUnsettled(realNs);
    if (now >= realNs && !keyUnsettled) return;
    // Both moments lie ahead: a key past its wait has just been settled.
    int64_t wakeAt = keyUnsettled ? std::numeric_limits<int64_t>::max() : realNs;
    if (std::optional<int64_t> own = OwnDeadline()) wakeAt = std::min(wakeAt, *own);
    SleepUntil(wakeAt, untilKey);
  }
}

void LivePlayer::TakeSeekTo() {
  if (!seekTo_) return;
  const SeekTarget target = *seekTo_;
  seekTo_.reset();
  throw SeekRequest{target};
}

void LivePlayer::GoLiveAt(int64_t atNs, bool paused) {
  EndCatchUp();
  // A step pauses the run; a move made while a step's pause lasts keeps it the step's. A step
  // still waiting (after playing backwards ended where the run goes on) is still on its way.
  pausedByStep_ = paused && (stepAsked_ || (pausedByStep_ && pacing_.Paused()));
  stepAsked_ = std::any_of(timeCommands_.begin(), timeCommands_.end(),
                           [](TimeCommand c) { return c == TimeCommand::StepBack || c == TimeCommand::StepForward; });
  backwardsSpeed_ = 0;
  const Pacing::Speed speed = pacing_.GetSpeed();
  pacing_.Reset();
  pacing_.SetSpeed(speed);
  // Keys typed before the move belong to the run left behind.
  ClearKeys();
  if (paused) {
    pacing_.Start(atNs);
    pacing_.Pause();
  }
  showAtOnce_ = true;
  showPosition_ = true;
  PositionChanged();
}

void LivePlayer::Restart() {
  EndCatchUp();
  pacing_.Reset();
  ClearKeys();
  timeCommands_.clear();
  showAtOnce_ = stepAsked_ = pausedByStep_ = false;
  backwardsSpeed_ = 0;
  shownFrameNs_.reset();
  seekTo_.reset();
  timeline_ = {};
}

void LivePlayer::AddTimeCommand(TimeCommand command) {
  timeCommands_.push_back(command);
  if (command == TimeCommand::StepBack || command == TimeCommand::StepForward) stepAsked_ = true;
}

std::optional<TimeCommand> LivePlayer::TakeTimeCommand() {
  if (timeCommands_.empty()) return std::nullopt;
  const TimeCommand command = timeCommands_.front();
  timeCommands_.pop_front();
  return command;
}

std::vector<KeyEvent> LivePlayer::TakeKeysBeforeMove() {
  std::vector<KeyEvent> taken = typed_.TakeAll();
  for (const KeyEvent& key : taken) Given(key);
  return taken;
}

std::vector<KeyEvent> LivePlayer::TakeLateKeys() {
  return typed_.Late() ? TakeKeysBeforeMove() : std::vector<KeyEvent>{};
}

void LivePlayer::TogglePause() {
  pausedByStep_ = false;
  if (!pacing_.Paused()) {
    pacing_.Pause();
  } else {
    // The clock goes on from where it stood; keys typed meanwhile count from now.
    const int64_t pausedSince = pacing_.Resume();
    PostponeKeys(pausedSince, pacing_.RealNow());
  }
  PositionChanged();
}

void LivePlayer::ChangeSpeed(int step) {
  if (backwardsSpeed_ != 0) return ChangeBackwardsSpeed(step);
  int at = 3;
  for (int i = 0; i < int(std::size(kSpeeds)); ++i) {
    if (kSpeeds[i] == pacing_.GetSpeed()) at = i;
  }
  at = std::clamp(at + step, 0, int(std::size(kSpeeds)) - 1);
  pacing_.SetSpeed(kSpeeds[at]);
  showPosition_ = true;
  PositionChanged();
}

void LivePlayer::ScenesSoFar(const std::vector<int64_t>& starts) {
  if (starts.size() != timeline_.sceneStarts.size()) timeline_.sceneStarts = starts;
}

void LivePlayer::ShowPosition(std::string_view scene, int64_t atNs) {
  scene_ = scene;
  positionNs_ = atNs;
  timeline_.positionNs = atNs;
  timeline_.furthestNs = std::max(timeline_.furthestNs, atNs);
  // Playing, the moment changes every frame: told ten times a second.
  if (showPosition_ && (pacing_.Paused() || pacing_.RealNow() - positionToldAtNs_ >= kPositionEveryNs)) {
    positionToldAtNs_ = pacing_.RealNow();
    PositionChanged();
  }
}

std::string LivePlayer::PositionText() const {
  if (!showPosition_) return "";
  // The moment as --from, t= and the render read it back.
  std::string text = std::string(scene_.empty() ? "start" : scene_) + " " + MomentText(positionNs_);
  const Pacing::Speed speed = pacing_.GetSpeed();
  if (backwardsSpeed_ != 0) {
    text += ", -" + std::to_string(backwardsSpeed_) + "x";
  } else if (speed.num != speed.den) {
    text += speed.den == 1 ? ", " + std::to_string(speed.num) + "x" : ", 1/" + std::to_string(speed.den) + "x";
  }
  return text;
}

std::string LivePlayer::PausedText() const {
  if (!pacing_.Paused()) return "";
  return PausedByStep() ? "paused by a frame step" : "paused";
}

void LivePlayer::CatchingUp(int64_t reachedNs, const SeekTarget& target) {
  const int64_t now = pacing_.RealNow();
  if (!catchUp_) {
    CatchUp started;
    started.startedNs = started.servedNs = now;
    started.progress.fromNs = reachedNs;
    started.progress.shownBefore = shownFrameNs_.has_value();
    started.progress.cancellable = !heldStill_;
    // The same run where it stood: its keys all stay, those after that frame too.
    started.before.atNs = shownFrameNs_.value_or(0);
    started.before.paused = shownFrameNs_ && pacing_.Paused();
    started.before.keepKeys = true;
    catchUp_ = started;
  }
  MoveProgress& progress = catchUp_->progress;
  // Played again from an earlier checkpoint (a move on the way went back): the way starts there.
  if (reachedNs < progress.reachedNs) progress.fromNs = reachedNs;
  progress.reachedNs = reachedNs;
  progress.targetNs = target.atNs;
  progress.scene = target.scene;
  if (now - catchUp_->servedNs < kSliceNs) return;
  YieldSlice();
  TakeEvents();
  catchUp_->servedNs = pacing_.RealNow();
  if (seekTo_) throw SeekRequest{*std::exchange(seekTo_, std::nullopt)};
  if (QuitRequested() || now - catchUp_->startedNs < kProgressAfterNs) return;
  catchUp_->shown = true;
  ShowProgress(progress);
}

void LivePlayer::SeekTo(const SeekTarget& target) {
  if (heldStill_) {
    ShowProblem(kHeldStillProblem);
    return;
  }
  seekTo_ = target;
}

void LivePlayer::CancelMove() {
  if (catchUp_) SeekTo(catchUp_->before);
}

void LivePlayer::EndCatchUp() {
  if (catchUp_ && catchUp_->shown) ProgressOver();
  catchUp_.reset();
}

}  // namespace gw
