// SPDX-License-Identifier: GPL-2.0-or-later
// The progress bar on standard error: scene, share done, frames, speed against real time and
// time left. The share and the time left count the work of the output (the pictures it encodes,
// which cost alike, where repeats and still scenes cost nothing), not virtual time. Rewritten in
// place a few times a second; only shown on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

class Progress {
 public:
  // `totalNs`: the virtual moment the pass ends at (0: not known, no bar); `totalFrames`: the
  // frames the output will hold; `totalWork`: the pictures it will encode (0: its frames).
  explicit Progress(bool enabled, int64_t totalNs = 0, int64_t totalFrames = 0, int64_t totalWork = 0);
  ~Progress();

  // `work`: the pictures encoded so far (negative: as many as `frames`). `force`: now, however
  // soon after the last time.
  void Update(std::string_view scene, int64_t virtualNs, int64_t frames, int64_t work = -1, bool force = false);
  // Clears the line.
  void Done();

  struct Figures {
    std::string_view scene;
    int64_t virtualNs = 0, totalNs = 0;
    int64_t frames = 0, totalFrames = 0;
    int64_t work = 0, totalWork = 0;  // pictures encoded, and to encode (0: the frames)
    double hostSeconds = 0;
    int width = 80;  // the terminal's columns
  };
  // The line for these figures (without the return to the line's start), at most `width` - 1
  // characters.
  static std::string Line(const Figures& figures);

 private:
  bool enabled_;
  int64_t totalNs_, totalFrames_, totalWork_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, next_;
};

// "1:05" or "1:02:05".
std::string Clock(double seconds);

}  // namespace gw
