// SPDX-License-Identifier: GPL-2.0-or-later
// The demo's top level: the opening notice, the seven scenes, the end.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gw {

// Frames the closing scroller draws in one full pass of its text: where a run that is not
// given a key stops it.
constexpr int64_t kScrollerFramesPerPass = 2057;

// The run's scenes by name, in the order RunDemo plays them: notice, loading, title, face, ring,
// figure, starfield, scroller. Observers are told these names; snapshots are numbered in this order.
std::span<const std::string_view> SceneNames();

struct Checkpoint;
class CheckpointKeeper;

// Runs the whole demo on the current machine; returns only through EndProgram (an exception).
void RunDemo();

// The same run from `from` (the start when null), which the machine is set back to first; hands
// `keeper` (when given) a checkpoint at each scene's start and at the loop tops it asks for.
void RunDemoFrom(const Checkpoint* from, CheckpointKeeper* keeper);

}  // namespace gw
