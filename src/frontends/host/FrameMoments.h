// SPDX-License-Identifier: GPL-2.0-or-later
// Moments as the programs print them, in a form that gives back their frame: the frame's number
// (frame:N, the demo's own 70 frames a second, frame 0 at 0 s) and its seconds cut, not rounded,
// to microseconds (a moment read from seconds is that of the first frame at or after them, so
// seconds rounded up could name the next frame).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/Display.h"

namespace gw {

// The demo's frames a second, in which frame:N counts.
inline constexpr int kDemoFramesPerSecond = 70;

// The moment the demo's frame `index` begins at.
inline int64_t FrameStartNs(int64_t index) { return FrameMomentNs(index, kDemoFramesPerSecond); }

// "frame:N" for the frame beginning at `atNs`, or nothing when no frame of the demo's begins
// there (a run at another pace).
inline std::optional<std::string> FrameName(int64_t atNs) {
  const int64_t index = FrameIndexAt(atNs, kDemoFramesPerSecond);
  if (FrameStartNs(index) != atNs) return std::nullopt;
  return "frame:" + std::to_string(index);
}

// Seconds of virtual time cut to microseconds: "22.114285".
inline std::string SecondsCut(int64_t atNs) {
  const int64_t us = atNs / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(us / 1'000'000),
                static_cast<long long>(us % 1'000'000));
  return text;
}

// "22.114285 s, frame:1548", or the seconds alone where no frame begins.
inline std::string MomentText(int64_t atNs) {
  const std::optional<std::string> frame = FrameName(atNs);
  return SecondsCut(atNs) + " s" + (frame ? ", " + *frame : "");
}

}  // namespace gw
