// SPDX-License-Identifier: GPL-2.0-or-later
// A checkpoint: the whole virtual PC at one moment of a run, from which the run goes on exactly
// as it did. The machine, which scene comes next (or is being played, with its loop's values at
// the loop's top) and the scenes played so far.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/Machine.h"

namespace gw {

struct Checkpoint {
  MachineState machine;
  size_t scene = 0;                 // index into SceneNames()
  std::any loop;                    // empty: at the scene's start
  std::vector<ScenePlayed> scenes;  // in the run's order; the scene being played last
  SameLoop sameLoop = nullptr;      // set where the loop has come round to its start
};

// Told of checkpoints as the run plays: at every scene's start, and at the top of a long scene's
// loop whenever it says one is due.
class CheckpointKeeper {
 public:
  virtual ~CheckpointKeeper() = default;
  virtual bool Due(int64_t atNs) = 0;
  virtual void Keep(Checkpoint checkpoint) = 0;
};

}  // namespace gw
