// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Seeking.h"

#include <algorithm>

#include "driver/RunDemo.h"

namespace gw {

SeekingDisplay::SeekingDisplay(Display& chain, LiveDisplay& live, RunModel& model, RunLog* log,
                               std::optional<SeekTarget> target, int framesPerSecond)
    : chain_(chain), live_(live), model_(model), log_(log), keys_(model.keys), target_(target),
      framesPerSecond_(framesPerSecond) {
  catchingUp_ = target_ && (target_->atNs > 0 || target_->scene || target_->paused || target_->keepKeys);
  if (!catchingUp_ && !model_.replay) {
    keys_.clear();
    model_.keys.clear();
  }
  if (target_ && !catchingUp_) {
    // Back to the very start.
    if (log_) log_->Restart({});
    live_.GoLiveAt(0, false);
  }
}

void SeekingDisplay::Present(const Frame& frame) {
  if (catchingUp_ && !Arrived(frame)) return;
  for (;;) {
    if (catchingUp_) GoLive(frame);
    chain_.Present(frame);
    if (!QuitRequested()) shownNs_ = live_.ShownFrameNs().value_or(frame.atNs);
    live_.ShowPosition(scene_, shownNs_);
    live_.ScenesSoFar(sceneStarts_);
    TakeCommand();
    // A move ahead to this very frame, handed over but never shown (the run stood paused
    // before it): it is shown now.
    if (!catchingUp_ || !Arrived(frame)) return;
  }
}

bool SeekingDisplay::Arrived(const Frame& frame) const {
  return target_->scene ? sceneStarts_.size() > *target_->scene && frame.atNs >= target_->atNs
                        : frame.atNs >= target_->atNs;
}

void SeekingDisplay::GoLive(const Frame& frame) {
  // Going back: the keys from here on are the new run's.
  catchingUp_ = false;
  if (!model_.replay && !inPlace_ && !target_->keepKeys) {
    const int64_t at = frame.atNs;
    keys_.erase(std::find_if(keys_.begin(), keys_.end(), [at](const KeyEvent& k) { return k.atNs >= at; }),
                keys_.end());
  }
  if (!model_.replay) model_.keys = keys_;
  inPlace_ = false;
  if (log_) log_->Restart(keys_);
  live_.GoLiveAt(frame.atNs, target_->paused);
}

std::optional<KeyEvent> SeekingDisplay::NextKeyEvent(int64_t untilNs) {
  const bool ownDue = nextKey_ < keys_.size() && keys_[nextKey_].atNs <= untilNs;
  if (catchingUp_) return ownDue ? std::optional<KeyEvent>(keys_[nextKey_++]) : std::nullopt;
  // The chain keeps the pace up to the model's key; the user's keys come after the model's.
  std::optional<KeyEvent> key = chain_.NextKeyEvent(ownDue ? keys_[nextKey_].atNs : untilNs);
  if (key) {
    if (!model_.replay) model_.keys.push_back(*key);
  } else if (ownDue && !QuitRequested()) {
    key = keys_[nextKey_++];
  }
  TakeCommand();
  return key;
}

bool SeekingDisplay::KeysMayStillCome() {
  return catchingUp_ || nextKey_ < keys_.size() || chain_.KeysMayStillCome();
}

bool SeekingDisplay::QuitRequested() { return catchingUp_ ? live_.QuitRequested() : chain_.QuitRequested(); }

void SeekingDisplay::SceneStarts(std::string_view name, int64_t atNs) {
  scene_ = name;
  sceneStarts_.push_back(atNs);
  if (catchingUp_ && target_->scene && sceneStarts_.size() == *target_->scene + 1) target_->atNs = atNs;
}

void SeekingDisplay::SceneEnds(std::string_view, int64_t, const Frame&) {}

void SeekingDisplay::TakeCommand() {
  std::vector<KeyEvent> late = live_.TakeLateKeys();
  // A replay takes no keys from the user, nor can a run whose keys are gone once read go back.
  if (!late.empty() && seekable_ && !model_.replay) PutInPlace(std::move(late));
  while (std::optional<TimeCommand> command = live_.TakeTimeCommand()) {
    if (!seekable_) continue;
    std::optional<SeekTarget> target = TargetFor(*command);
    if (!target) continue;
    const bool ahead = target->scene ? *target->scene >= sceneStarts_.size() : target->atNs > shownNs_;
    if (!ahead || model_.replay) throw SeekRequest{*target};
    // Ahead in a run of the user's keys: this run simply goes on there without showing, with
    // every key it has had. Later commands wait until it is there.
    // The run has had all of the model's keys; those typed just before the move come on the way.
    keys_ = model_.keys;
    nextKey_ = keys_.size();
    for (KeyEvent& key : live_.TakeKeysBeforeMove()) {
      if (!keys_.empty()) key.atNs = std::max(key.atNs, keys_.back().atNs);
      keys_.push_back(std::move(key));
    }
    if (log_ && keys_.size() > model_.keys.size()) log_->Restart(keys_);
    target_ = target;
    catchingUp_ = true;
    inPlace_ = true;
    return;
  }
}

void SeekingDisplay::PutInPlace(std::vector<KeyEvent> late) {
  SeekTarget target;
  target.atNs = shownNs_;
  target.paused = live_.Paused();
  target.keepKeys = true;
  for (KeyEvent& key : late) {
    // The run goes on from the frame it stands at, or the first after the last key put in, so
    // that every key typed from then on comes after them.
    target.atNs = std::max(target.atNs, key.atNs);
    const auto at = std::upper_bound(model_.keys.begin(), model_.keys.end(), key.atNs,
                                     [](int64_t atNs, const KeyEvent& k) { return atNs < k.atNs; });
    model_.keys.insert(at, std::move(key));
  }
  throw SeekRequest{target};
}

int64_t SeekingDisplay::FrameMoment(int64_t index) const {
  return (index * 1'000'000'000 + framesPerSecond_ - 1) / framesPerSecond_;
}

int64_t SeekingDisplay::FrameIndexOf(int64_t atNs) const { return atNs * framesPerSecond_ / 1'000'000'000; }

std::optional<SeekTarget> SeekingDisplay::TargetFor(TimeCommand command) {
  SeekTarget target;
  target.paused = live_.Paused();
  const size_t scene = sceneStarts_.empty() ? 0 : sceneStarts_.size() - 1;
  switch (command) {
    case TimeCommand::Back: target.atNs = std::max<int64_t>(0, shownNs_ - kSeekStepNs); break;
    case TimeCommand::Forward: target.atNs = shownNs_ + kSeekStepNs; break;
    case TimeCommand::ToStart: target.atNs = 0; break;
    case TimeCommand::PreviousScene:
      // The scene before this one; in the first, its start.
      target.atNs = scene == 0 ? 0 : sceneStarts_[scene - 1];
      break;
    case TimeCommand::NextScene:
      if (scene + 1 >= SceneNames().size()) return std::nullopt;
      target.scene = scene + 1;
      break;
    case TimeCommand::StepForward:
      target.atNs = FrameMoment(FrameIndexOf(shownNs_) + 1);
      target.paused = true;
      break;
    case TimeCommand::StepBack:
      if (FrameIndexOf(shownNs_) == 0) return std::nullopt;
      target.atNs = FrameMoment(FrameIndexOf(shownNs_) - 1);
      target.paused = true;
      break;
  }
  return target;
}

}  // namespace gw
