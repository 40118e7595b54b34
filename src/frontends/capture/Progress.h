// The progress line on standard error: scene, virtual time, frames written, speed against
// real time. Rewritten in place a few times a second; only shown on a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace gw {

class Progress {
 public:
  explicit Progress(bool enabled);
  ~Progress();

  void Update(std::string_view scene, int64_t virtualNs, int64_t frames);
  // Clears the line.
  void Done();

  // The line for these figures (without the return to the line's start).
  static std::string Line(std::string_view scene, int64_t virtualNs, int64_t frames, double hostSeconds);

 private:
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, next_;
};

}  // namespace gw
