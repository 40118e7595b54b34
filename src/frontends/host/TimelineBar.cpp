// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/TimelineBar.h"

#include <algorithm>

#include "driver/RunDemo.h"

namespace gw {

namespace {

// Draws the run as three text lines of equal width: the position text, the bar and the scene
// names. Lines() places scene starts and shades columns on the one scale SpanNs() gives.
// MomentOf() turns a column back into a moment with the same column width, so a lookup agrees with
// the shading.
constexpr char kPlayed = char(0xDB);      // full block
constexpr char kAhead = char(0xB1);       // medium shade: shown before, not now
constexpr char kUnseen = char(0xFA);      // middle dot
constexpr char kSceneStart = char(0xB3);  // a thin upright line

}  // namespace

// Anything under a second counts as one second, so a column's width cannot reach zero:
// 1'000'000'000 gives a span of 1'100'000'000, or 17'187'500 ns for each of the 64 columns.
int64_t TimelineBar::SpanNs() const { return std::max<int64_t>(furthestNs, 1'000'000'000) / 10 * 11; }

int64_t TimelineBar::MomentOf(int column) const { return SpanNs() / kColumns * std::clamp(column, 0, kColumns - 1); }

std::vector<std::string> TimelineBar::Lines(std::string_view position) const {
  const int64_t span = SpanNs();
  const auto columnOf = [&](int64_t atNs) { return int(std::min<int64_t>(kColumns - 1, atNs / (span / kColumns))); };
  std::string top(position.substr(0, kColumns));
  top.resize(kColumns, ' ');
  std::string bar(kColumns, kUnseen), names(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) {
    const int64_t at = MomentOf(c);
    if (at <= positionNs) {
      bar[size_t(c)] = kPlayed;
    } else if (at <= furthestNs) {
      bar[size_t(c)] = kAhead;
    }
  }
  const auto scenes = SceneNames();
  for (size_t i = 0; i < sceneStarts.size() && i < scenes.size(); ++i) {
    const int from = columnOf(sceneStarts[i]);
    const int to = i + 1 < sceneStarts.size() ? columnOf(sceneStarts[i + 1]) : kColumns;
    if (i > 0) bar[size_t(from)] = kSceneStart;
    // The name where it fits before the next scene's start.
    for (int c = from; c < to - 1 && c - from < int(scenes[i].size()); ++c)
      names[size_t(c)] = scenes[i][size_t(c - from)];
  }
  return {top, bar, names};
}

}  // namespace gw
