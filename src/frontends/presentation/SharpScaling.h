// SPDX-License-Identifier: GPL-2.0-or-later
// The picture's sharp scale done on the CPU, for every output that is not scaled by a graphics
// card (the render's video, the player's software window): the same result as repeating every
// pixel by whole factors and then one linear step to the target size, in one pass that only
// blends where two source pixels meet.
#pragma once

#include <cstdint>
#include <vector>

namespace gw {

// Output pixel i of one axis lies between source pixels `first` and `second`; `weight` (0 to
// 256) is the share of `second`.
struct ScaleTap {
  int first = 0, second = 0;
  int weight = 0;
  friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps of one axis: `source` pixels repeated `factor` times, then sampled linearly at the
// centres of `target` pixels. Exact integer arithmetic, so every build gives the same taps.
std::vector<ScaleTap> SharpTaps(int source, int factor, int target);

// How far the CPU scalers repeat a picture before the linear step, in pixels on a side.
constexpr int kCpuLargestRepeat = 1 << 14;

class FramebufferScaler {
 public:
  // Output rows [begin, end).
  struct Band {
    int begin = 0, end = 0;
    friend bool operator==(const Band&, const Band&) = default;
  };

  // Scales `width` x `height` colour indices through `colours` (256 entries, 0xAARRGGBB) into
  // `out`, a `targetWidth` x `targetHeight` picture with `outPitch` pixels from row to row.
  // With `onlyChanges`, `out` still holds the last call's picture, and only the rows that
  // depend on source rows that changed since then are written. Returns the rows written.
  std::vector<Band> Scale(const uint8_t* pixels, int width, int height, const uint32_t* colours, int factorX,
                          int factorY, int targetWidth, int targetHeight, uint32_t* out, int outPitch,
                          bool onlyChanges = false);

 private:
  struct Axis {
    int source = 0, factor = 0, target = 0;
    std::vector<ScaleTap> taps;
    bool Fit(int source, int factor, int target);  // true when the taps changed
  };
  Axis x_, y_;
  std::vector<uint32_t> rows_;  // each source row scaled across, one after another
  std::vector<uint8_t> lastPixels_;
  std::vector<uint32_t> lastColours_;
  std::vector<bool> rowChanged_;
};

}  // namespace gw
