// The picture's sharp scale done on the CPU, for hosts whose graphics are rasterized in software
// anyway: the same result as repeating every pixel by whole factors and then one linear step to
// the target size, in one pass that only blends where two source pixels meet.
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
// centres of `target` pixels.
std::vector<ScaleTap> SharpTaps(int source, int factor, int target);

class SharpScaler {
 public:
  // Scales `width` x `height` colour indices through `colours` (0xAARRGGBB) into `out`, a
  // `targetWidth` x `targetHeight` picture with `outPitch` pixels from row to row.
  void Scale(const uint8_t* pixels, int width, int height, const uint32_t* colours, int factorX, int factorY,
             int targetWidth, int targetHeight, uint32_t* out, int outPitch);

 private:
  struct Axis {
    int source = 0, factor = 0, target = 0;
    std::vector<ScaleTap> taps;
    void Fit(int source, int factor, int target);
  };
  Axis x_, y_;
  std::vector<uint32_t> rows_;  // each source row scaled across, one after another
};

}  // namespace gw
