// SPDX-License-Identifier: GPL-2.0-or-later
// How far a move in time has come while it plays the run on unseen (a first visit far ahead),
// as the window and the page show it: a line of text and a share of the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gw {

struct MoveProgress {
  int64_t fromNs = 0;           // where this stretch of the way began (the checkpoint it plays on from)
  int64_t reachedNs = 0;        // the frame boundary passed last
  int64_t targetNs = 0;         // the moment aimed at, unless a scene is
  std::optional<size_t> scene;  // the scene aimed at (an index into SceneNames()), if any
  bool shownBefore = false;     // a picture was on screen before the move (Esc goes back to it)
  bool cancellable = true;      // Esc cancels it (not in a run that holds still)

  // "going to 30000.000000 s: 4123 s", "going to the scroller: 118 s".
  std::string Text() const;
  // Where it goes: "30000.000000 s", "the scroller".
  std::string Where() const;
  // The share of the way done, 0 to 1; none for a scene, whose moment is not known yet.
  std::optional<double> Share() const;
};

// The share as `columns` CP437 cells, the part done in full blocks and the rest in light shade.
std::string ProgressBar(double share, int columns);

}  // namespace gw
