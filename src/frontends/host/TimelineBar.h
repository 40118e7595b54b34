// SPDX-License-Identifier: GPL-2.0-or-later
// The run's scenes as a bar of CP437 text, for a live display to show over the picture (the
// window's timeline): where the run stands, the scenes so far and their names, on a scale of the
// furthest moment shown and a tenth more; and the moment each column stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

struct TimelineBar {
  static constexpr int kColumns = 64;

  std::vector<int64_t> sceneStarts;  // of the scenes so far, in the order of SceneNames()
  int64_t positionNs = 0;            // the frame shown
  int64_t furthestNs = 0;            // the furthest moment this run has shown

  int64_t SpanNs() const;
  // Three lines of kColumns: where the run stands (`position` text), the bar, the scenes' names.
  std::vector<std::string> Lines(std::string_view position) const;
  // The line the bar is on, and the moment its column `column` stands for (its left edge).
  static constexpr int kBarLine = 1;
  int64_t MomentOf(int column) const;
};

}  // namespace gw
