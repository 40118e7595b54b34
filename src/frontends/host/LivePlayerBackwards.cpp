// SPDX-License-Identifier: GPL-2.0-or-later
// The live player playing backwards: the frames come last first (PlayBackwards) and are shown
// at the backwards pace, on a clock of their own.
#include <algorithm>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/LivePlayer.h"

namespace gw {

void LivePlayer::ToggleBackwards() {
  if (backwardsSpeed_ != 0) {
    // The next turn of the wait ends it; the run goes on forward from the frame shown.
    backwardsSpeed_ = 0;
    PositionChanged();
  } else if (!timeCommands_.empty() && timeCommands_.back() == TimeCommand::Backwards) {
    timeCommands_.pop_back();  // asked for twice before it began: not at all
  } else {
    AddTimeCommand(TimeCommand::Backwards);
  }
}

void LivePlayer::BeginBackwards(int64_t fromNs) {
  // Asked for while paused, it plays.
  if (pacing_.Paused()) pacing_.Resume();
  pausedByStep_ = false;
  backwardsSpeed_ = 1;
  backwardsPacing_.Reset();
  backwardsPacing_.Start(-fromNs);
  ClearKeys();
  showPosition_ = true;
  PositionChanged();
}

bool LivePlayer::PresentBackwards(const Frame& frame) {
  const bool show = backwardsPacing_.PlanFrame(-frame.atNs);
  for (;;) {
    TakeEvents();
    if (seekTo_) backwardsSpeed_ = 0;
    TakeSeekTo();
    if (QuitRequested() || !timeCommands_.empty() || pacing_.Paused() || backwardsSpeed_ == 0) {
      backwardsSpeed_ = 0;
      PositionChanged();
      return false;
    }
    // Keys typed meanwhile are not the demo's: they would belong to no moment of its run.
    ClearKeys();
    BetweenWaits();
    const int64_t realNs = backwardsPacing_.RealFor(-frame.atNs);
    if (backwardsPacing_.RealNow() >= realNs) break;
    int64_t wakeAt = realNs;
    if (std::optional<int64_t> own = OwnDeadline()) wakeAt = std::min(wakeAt, *own);
    SleepUntil(wakeAt, false);
  }
  if (show) {
    shownFrameNs_ = frame.atNs;
    Show(frame, false);
    ShowPosition(SceneAt(frame.atNs), frame.atNs);
  } else {
    LeftOut(frame);
  }
  return true;
}

void LivePlayer::ChangeBackwardsSpeed(int step) {
  backwardsSpeed_ = std::clamp(step > 0 ? backwardsSpeed_ * 2 : backwardsSpeed_ / 2, 1, 4);
  backwardsPacing_.SetSpeed({backwardsSpeed_, 1});
  PositionChanged();
}

std::string_view LivePlayer::SceneAt(int64_t atNs) const {
  const std::vector<int64_t>& starts = timeline_.sceneStarts;
  const size_t started = size_t(std::upper_bound(starts.begin(), starts.end(), atNs) - starts.begin());
  const auto names = SceneNames();
  return started == 0 || started > names.size() ? std::string_view() : names[started - 1];
}

}  // namespace gw
