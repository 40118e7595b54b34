// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/MoveProgress.h"

#include <algorithm>
#include <cmath>

#include "driver/RunDemo.h"
#include "frontends/host/FrameMoments.h"

namespace gw {

// The seconds are whole ones, since the integer division drops the rest: 4'123'900'000'000 ns
// reads "4123 s".
std::string MoveProgress::Text() const {
  return "going to " + Where() + ": " + std::to_string(reachedNs / 1'000'000'000) + " s";
}

std::string MoveProgress::Where() const {
  // A scene wins over `targetNs`; its index must lie within SceneNames().
  return scene ? "the " + std::string(SceneNames()[*scene]) : SecondsCut(targetNs) + " s";
}

std::optional<double> MoveProgress::Share() const {
  if (scene) return std::nullopt;
  // Also keeps the division below from a zero span.
  if (targetNs <= fromNs) return 1.0;
  return std::clamp(double(reachedNs - fromNs) / double(targetNs - fromNs), 0.0, 1.0);
}

std::string ProgressBar(double share, int columns) {
  constexpr char kDone = char(0xDB);  // full block
  constexpr char kToDo = char(0xB0);  // light shade
  // Rounded down, so the bar fills only at the full share: 0.99 of 20 columns gives 19.
  const int done = std::clamp(int(std::floor(share * columns)), 0, columns);
  return std::string(size_t(done), kDone) + std::string(size_t(columns - done), kToDo);
}

}  // namespace gw
