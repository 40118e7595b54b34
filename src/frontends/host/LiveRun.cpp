// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/LiveRun.h"

#include "driver/RunDemo.h"
#include "screen/RunControl.h"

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

 private:
  RunObserver& a_;
  RunObserver* b_;
};

}  // namespace

// Where a target is reached: the run played again from its start, up to there.
int PlayLive(LiveDisplay& live, RunModel& model, const LiveRunSettings& settings, std::optional<SeekTarget> target,
             LivePass& pass) {
  for (;;) {
    Display& chain = pass.Chain(target);
    SeekingDisplay seeking(chain, live, model, settings.log, target, settings.machine.framesPerSecond);
    if (settings.holdStill) seeking.HoldStill();
    Machine machine(seeking, settings.machine);
    BothObservers observers(seeking, pass.Observer());
    machine.observer = &observers;
    pass.Begins(machine, seeking);
    int status = 1;
    std::exception_ptr error;
    try {
      status = RunProgram(machine, RunDemo);
    } catch (const SeekRequest& seek) {
      pass.Over();
      target = seek.target;
      continue;
    } catch (...) {
      error = std::current_exception();
    }
    pass.Over();
    return pass.Ended(machine, seeking, status, error);
  }
}

}  // namespace gw
