// SPDX-License-Identifier: GPL-2.0-or-later
// Playing a run backwards: no machine runs backwards, so the frames come a span at a time, each
// played forward from the nearest checkpoint (FramesOfSpan), and the live display shows them
// last first at its backwards pace until the user does something else.
#pragma once

#include <cstdint>

#include "frontends/host/Checkpoints.h"
#include "frontends/host/Seeking.h"

namespace gw {

// How much of the run one span holds: the checkpoints' spacing, so a span replays little more.
inline constexpr int64_t kBackwardsSpanNs = Checkpoints::kSpacingNs;

// Plays the run of `model` backwards on `live` from the frame at `fromNs`, every frame the one
// a straight run gives at its moment; returns where the run goes on: the frame on screen when
// the user did something else (a command waiting then applies from there), the target of a
// move to a moment, or the run's start, paused, once it is reached.
SeekTarget PlayBackwards(LiveDisplay& live, const RunModel& model, Checkpoints& checkpoints, int framesPerSecond,
                         int64_t fromNs);

}  // namespace gw
