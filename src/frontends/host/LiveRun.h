// SPDX-License-Identifier: GPL-2.0-or-later
// One run played to its end on a live display, every move in time on the way: a move leaves the
// run (a SeekRequest), and the run is played again up to the target without showing it, then
// goes on live there. The window and the page give each pass what is theirs (a recording, a
// replay's check, the page's hooks), through a LivePass.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>

#include "frontends/host/Seeking.h"
#include "screen/Machine.h"

namespace gw {

class LivePass {
 public:
  virtual ~LivePass() = default;
  // The display this pass plays on: the live display itself or what wraps it. `target` is
  // where the pass goes (none: a straight run from the start).
  virtual Display& Chain(const std::optional<SeekTarget>& target) = 0;
  // The pass is under way (the page's hooks look at it), and over (left by a move or ended).
  virtual void Begins(Machine&, SeekingDisplay&) {}
  virtual void Over() {}
  // The machine's observer besides the seeking display (the page's scene times), if any.
  virtual RunObserver* Observer() { return nullptr; }
  // The run ended with `status`, or with `error` leaving it: the run's status, or the error on.
  virtual int Ended(Machine&, SeekingDisplay&, int status, std::exception_ptr error) {
    if (error) std::rethrow_exception(error);
    return status;
  }
};

struct LiveRunSettings {
  MachineSettings machine;
  RunLog* log = nullptr;   // where the keys are kept as they come (a run file)
  bool holdStill = false;  // the keys are gone once read (standard input): no moves
};

// Plays the run of `model` on `live` from `target` (none: its start) to its end; returns the
// status of the run.
int PlayLive(LiveDisplay& live, RunModel& model, const LiveRunSettings& settings, std::optional<SeekTarget> target,
             LivePass& pass);

}  // namespace gw
