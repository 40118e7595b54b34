// SPDX-License-Identifier: GPL-2.0-or-later
// The progress bar on standard error: scene, share done, frames, speed against real time and
// time left. Rewritten in place a few times a second; only shown on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

class Progress {
 public:
  // `totalNs`: the virtual moment the pass ends at (0: not known, no bar); `totalFrames`: the
  // frames the output will hold.
  explicit Progress(bool enabled, int64_t totalNs = 0, int64_t totalFrames = 0);
  ~Progress();

  void Update(std::string_view scene, int64_t virtualNs, int64_t frames);
  // Clears the line.
  void Done();

  struct Figures {
    std::string_view scene;
    int64_t virtualNs = 0, totalNs = 0;
    int64_t frames = 0, totalFrames = 0;
    double hostSeconds = 0;
    int width = 80;  // the terminal's columns
  };
  // The line for these figures (without the return to the line's start), at most `width` - 1
  // characters.
  static std::string Line(const Figures& figures);

 private:
  bool enabled_;
  int64_t totalNs_, totalFrames_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, next_;
};

// "1:05" or "1:02:05".
std::string Clock(double seconds);

}  // namespace gw
