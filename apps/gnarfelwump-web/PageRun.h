// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's run loop (main.cpp) tells the rest of the page: the run playing, the frame
// shown, and a run to play next.
#pragma once

#include <cstdint>
#include <optional>

#include "frontends/host/Seeking.h"
#include "frontends/web/WebDisplay.h"

namespace gw::page {

// The run playing, or the one just ended; null before the first run and between two.
const RunModel* Run();
// The moment of the frame shown, once the run shows its own frames (not while it catches up).
std::optional<int64_t> ShownNs();
// The virtual moment the run ended at, once it has ended.
std::optional<int64_t> EndedNs();
const WebDisplay& Display();
// The run to play from its start at the next move in time (a seek or the timeline after the end).
void PlayNext(RunModel run);

}  // namespace gw::page
