// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Seeking.h"

#include <algorithm>

#include "driver/RunDemo.h"
#include "screen/RunControl.h"

namespace gw {

SeekingDisplay::SeekingDisplay(Display& chain, LiveDisplay& live, RunModel& model, RunLog* log,
                               std::optional<SeekTarget> target, int framesPerSecond, Checkpoints* checkpoints)
    : chain_(chain),
      live_(live),
      model_(model),
      log_(log),
      keys_(model.keys),
      target_(target),
      framesPerSecond_(framesPerSecond),
      checkpoints_(checkpoints) {
  if (checkpoints_) checkpoints_->ForRun(model_.clockHundredths, framesPerSecond_);
  catchingUp_ = target_ && (target_->atNs > 0 || target_->scene || target_->paused || target_->keepKeys);
  wasLive_ = !catchingUp_;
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
  if (catchingUp_ && !Arrived(frame)) {
    live_.CatchingUp(frame.atNs, *target_);
    TakeCommandOnTheWay(frame.atNs);
    return;
  }
  if (catchingUp_ && target_->backwards) {
    // With every key of the move (those typed just before a move ahead too).
    if (!model_.replay) model_.keys = keys_;
    throw SeekRequest{SeekTarget{frame.atNs, std::nullopt, target_->paused, false, true}};
  }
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
  // Going back: the keys from here on are the new run's. Those the run was given before this
  // frame stay, also one at its very moment: the frame shows what they did.
  catchingUp_ = false;
  wasLive_ = true;
  if (!model_.replay && !inPlace_ && !target_->keepKeys) {
    const int64_t at = frame.atNs;
    keys_.erase(std::find_if(keys_.begin() + ptrdiff_t(nextKey_), keys_.end(),
                             [at](const KeyEvent& k) { return k.atNs >= at; }),
                keys_.end());
  }
  if (!model_.replay) model_.keys = keys_;
  inPlace_ = false;
  if (log_) log_->Restart(keys_);
  live_.GoLiveAt(frame.atNs, target_->paused);
}

namespace {

// Leaves a replay that has just seen its run repeat, for a checkpoint far nearer its target.
struct NearerCheckpoint {};

}  // namespace

int SeekingDisplay::Play(Machine& machine) {
  for (;;) {
    std::optional<Checkpoints::Found> from;
    if (checkpoints_ && catchingUp_) from = checkpoints_->Nearest(*target_, keys_);
    // The run had been given the first of its keys there.
    history_ = from ? std::move(from->keys) : KeyHistory{};
    nextKey_ = history_.given.size();
    try {
      return RunProgram(machine,
                        [&] { RunDemoFrom(from ? &from->checkpoint : nullptr, checkpoints_ ? this : nullptr); });
    } catch (const NearerCheckpoint&) {
      // The same target, from there.
    }
  }
}

std::optional<KeyEvent> SeekingDisplay::NextKeyEvent(int64_t untilNs) {
  history_.askedUntilNs = std::max(history_.askedUntilNs, untilNs);
  std::optional<KeyEvent> key = NextKey(untilNs);
  if (key) history_.given.push_back(*key);
  return key;
}

std::optional<KeyEvent> SeekingDisplay::NextKey(int64_t untilNs) {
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
  // A target by scene gets its moment only now: for index 2 the third start supplies it, and
  // Present then waits for a frame at or after it.
  if (catchingUp_ && target_->scene && sceneStarts_.size() == *target_->scene + 1) target_->atNs = atNs;
}

void SeekingDisplay::SceneEnds(std::string_view, int64_t, const Frame&) {}

void SeekingDisplay::Resumed(std::span<const ScenePlayed> scenes) {
  sceneStarts_.clear();
  for (const ScenePlayed& scene : scenes) sceneStarts_.push_back(scene.startNs);
  scene_ = scenes.empty() ? std::string_view() : SceneNames()[scenes.size() - 1];
}

bool SeekingDisplay::Due(int64_t atNs) { return checkpoints_ && seekable_ && checkpoints_->Due(atNs, history_); }

void SeekingDisplay::Keep(Checkpoint checkpoint) {
  if (!checkpoints_ || !seekable_) return;
  const bool round = checkpoint.sameLoop != nullptr;
  checkpoints_->Add(std::move(checkpoint), history_);
  // Once the run is seen to repeat, a target rounds ahead has a checkpoint near it.
  if (round && catchingUp_) {
    const std::optional<int64_t> from = checkpoints_->NearestMoment(*target_, keys_);
    if (from && *from > history_.askedUntilNs + Checkpoints::kSpacingNs) throw NearerCheckpoint{};
  }
}

void SeekingDisplay::TakeCommand() {
  std::vector<KeyEvent> late = live_.TakeLateKeys();
  // A replay takes no keys from the user, nor can a run whose keys are gone once read go back.
  if (!late.empty() && seekable_ && !model_.replay) PutInPlace(std::move(late));
  while (std::optional<TimeCommand> command = live_.TakeTimeCommand()) {
    if (!seekable_) {
      if (!toldHeldStill_) live_.ShowProblem(kHeldStillProblem);
      toldHeldStill_ = true;
      continue;
    }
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
    // A checkpoint well past where the run is gets there sooner: the run starts again from it.
    const std::optional<int64_t> from = checkpoints_ ? checkpoints_->NearestMoment(*target, keys_) : std::nullopt;
    if (from && *from > history_.askedUntilNs + Checkpoints::kSpacingNs) {
      model_.keys = keys_;
      throw SeekRequest{*target};
    }
    if (log_ && keys_.size() > model_.keys.size()) log_->Restart(keys_);
    target_ = target;
    catchingUp_ = true;
    inPlace_ = true;
    return;
  }
}

void SeekingDisplay::TakeCommandOnTheWay(int64_t reachedNs) {
  while (std::optional<TimeCommand> command = live_.TakeTimeCommand()) {
    if (!seekable_) continue;
    // From where this move goes: its moment, or the scene it is aimed at (a second "next scene"
    // on the way goes one scene further).
    std::optional<SeekTarget> next = TargetFrom(*command, target_->scene ? reachedNs : target_->atNs, target_->scene);
    if (!next) continue;
    if (next->backwards) {
      // Playing backwards asked on the way begins at the move's target, once there.
      target_->backwards = true;
      continue;
    }
    const bool ahead = next->scene ? *next->scene >= sceneStarts_.size() : next->atNs > reachedNs;
    if (!ahead) throw SeekRequest{*next};
    target_ = next;  // further on the way: this run goes on there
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

int64_t SeekingDisplay::FrameMoment(int64_t index) const { return FrameMomentNs(index, framesPerSecond_); }

int64_t SeekingDisplay::FrameIndexOf(int64_t atNs) const { return FrameIndexAt(atNs, framesPerSecond_); }

std::optional<SeekTarget> SeekingDisplay::TargetFor(TimeCommand command) {
  return TargetFrom(command, shownNs_, std::nullopt);
}

std::optional<SeekTarget> SeekingDisplay::TargetFrom(TimeCommand command, int64_t shownNs,
                                                     std::optional<size_t> sceneNow) {
  SeekTarget target;
  target.paused = live_.Paused();
  const size_t scene = sceneNow.value_or(sceneStarts_.empty() ? 0 : sceneStarts_.size() - 1);
  switch (command) {
    case TimeCommand::Back: target.atNs = std::max<int64_t>(0, shownNs - kSeekStepNs); break;
    case TimeCommand::Forward: target.atNs = shownNs + kSeekStepNs; break;
    case TimeCommand::ToStart: target.atNs = 0; break;
    case TimeCommand::PreviousScene:
      // The scene before this one (its start, or the scene itself where the run has not reached
      // it yet); in the first, its start.
      if (scene == 0) {
        target.atNs = 0;
      } else if (scene - 1 < sceneStarts_.size()) {
        target.atNs = sceneStarts_[scene - 1];
      } else {
        target.scene = scene - 1;
      }
      break;
    case TimeCommand::NextScene:
      if (scene + 1 >= SceneNames().size()) return std::nullopt;
      target.scene = scene + 1;
      break;
    case TimeCommand::StepForward:
      target.atNs = FrameMoment(FrameIndexOf(shownNs) + 1);
      target.paused = true;
      break;
    case TimeCommand::StepBack:
      if (FrameIndexOf(shownNs) == 0) return std::nullopt;
      target.atNs = FrameMoment(FrameIndexOf(shownNs) - 1);
      target.paused = true;
      break;
    case TimeCommand::Backwards:
      target.atNs = shownNs;
      target.backwards = true;
      break;
  }
  return target;
}

namespace {

// Keeps the frames of a span and ends the play at its end.
class SpanCollector : public LiveDisplay {
 public:
  struct Done {};
  SpanCollector(int64_t fromNs, int64_t untilNs) : fromNs_(fromNs), untilNs_(untilNs) {}
  void Present(const Frame& frame) override {
    if (frame.atNs >= untilNs_) throw Done{};
    if (frame.atNs >= fromNs_) frames.push_back(OwnedFrame::Of(frame));
  }
  std::optional<KeyEvent> NextKeyEvent(int64_t) override { return std::nullopt; }
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return false; }
  void GoLiveAt(int64_t, bool) override {}
  std::optional<TimeCommand> TakeTimeCommand() override { return std::nullopt; }
  bool Paused() override { return true; }
  void ShowPosition(std::string_view, int64_t) override {}
  std::vector<OwnedFrame> frames;

 private:
  int64_t fromNs_, untilNs_;
};

}  // namespace

std::vector<OwnedFrame> FramesOfSpan(const RunModel& model, Checkpoints& checkpoints, int framesPerSecond,
                                     int64_t fromNs, int64_t untilNs) {
  SpanCollector collector(fromNs, untilNs);
  if (fromNs >= untilNs) return {};
  // As a replay: every key stays, and none comes from anywhere else.
  RunModel run = model;
  run.replay = true;
  SeekingDisplay seeking(collector, collector, run, nullptr, SeekTarget{fromNs, std::nullopt, true}, framesPerSecond,
                         &checkpoints);
  MachineSettings settings;
  settings.clockAtStartHundredths = model.clockHundredths;
  settings.framesPerSecond = framesPerSecond;
  Machine machine(seeking, settings);
  machine.observer = &seeking;
  try {
    seeking.Play(machine);
  } catch (const SpanCollector::Done&) {
  }
  return std::move(collector.frames);
}

}  // namespace gw
