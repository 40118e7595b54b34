// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/LiveRun.h"

#include <span>

#include "frontends/host/Checkpoints.h"
#include "frontends/host/PlayBackwards.h"

namespace gw {

namespace {

// Both observers of the machine: the seeking display's and the pass's.
class BothObservers : public RunObserver {
 public:
  BothObservers(RunObserver& a, RunObserver* b) : a_(a), b_(b) {}
  void SceneStarts(std::string_view name, int64_t atNs) override {
    a_.SceneStarts(name, atNs);
    if (b_) b_->SceneStarts(name, atNs);
  }
  void SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) override {
    a_.SceneEnds(name, atNs, screen);
    if (b_) b_->SceneEnds(name, atNs, screen);
  }
  void KeyPolled(int64_t atNs) override {
    a_.KeyPolled(atNs);
    if (b_) b_->KeyPolled(atNs);
  }
  void Resumed(std::span<const ScenePlayed> scenes) override {
    a_.Resumed(scenes);
    if (b_) b_->Resumed(scenes);
  }

 private:
  RunObserver& a_;
  RunObserver* b_;
};

}  // namespace

// Where a target is reached: the run played again from the nearest checkpoint at or before it
// (kept as the run plays), up to there.
int PlayLive(LiveDisplay& live, RunModel& model, const LiveRunSettings& settings, std::optional<SeekTarget> target,
             LivePass& pass) {
  Checkpoints checkpoints;  // of the run model's run, as it plays
  for (;;) {
    Display& chain = pass.Chain(target);
    SeekingDisplay seeking(chain, live, model, settings.log, target, settings.machine.framesPerSecond, &checkpoints);
    if (settings.holdStill) seeking.HoldStill();
    // The run is its clock and its keys: a pass may play another run than the last (a run file
    // the page opened), with its own clock.
    MachineSettings machineSettings = settings.machine;
    machineSettings.clockAtStartHundredths = model.clockHundredths;
    Machine machine(seeking, machineSettings);
    BothObservers observers(seeking, pass.Observer());
    machine.observer = &observers;
    pass.Begins(machine, seeking);
    int status = 1;
    std::exception_ptr error;
    try {
      status = seeking.Play(machine);
    } catch (const SeekRequest& seek) {
      pass.Over();
      target = seek.target;
      if (target->backwards) {
        target = PlayBackwards(live, model, checkpoints, settings.machine.framesPerSecond, target->atNs);
      }
      continue;
    } catch (...) {
      error = std::current_exception();
    }
    pass.Over();
    return pass.Ended(machine, seeking, status, error);
  }
}

}  // namespace gw
