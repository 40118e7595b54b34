/*
 * Turns colour indices into a scaled 32-bit picture in two stages, across and then down. SharpTaps
 * works out for one axis which source pixels an output pixel takes and in what share. Scale keeps
 * these tables between calls, fills rows_ with the horizontal one and builds the output from rows_
 * with the vertical one.
 */
#include "frontends/sdl/SharpScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gw {

namespace {

uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t wb = uint32_t(weight), wa = 256 - wb;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // The two weights add up to 256 and 128 rounds to nearest, so a channel stays within 255 and
    // cannot spill into the next.
    out |= ((ca * wa + cb * wb + 128) >> 8) << shift;
  }
  return out;
}

}  // namespace

std::vector<ScaleTap> SharpTaps(int source, int factor, int target) {
  std::vector<ScaleTap> taps(size_t(std::max(target, 0)));
  const int repeated = source * factor;
  for (int i = 0; i < target; ++i) {
    // The centre of output pixel i on the repeated picture, less half a texel: linear sampling
    // blends the two texels whose centres surround it.
    double u = (i + 0.5) * repeated / target - 0.5;
    // With more output than repeated pixels the outermost centres fall outside: 4 repeated to 8
    // gives u = -0.25 at i = 0.
    u = std::clamp(u, 0.0, double(repeated - 1));
    const int t0 = int(std::floor(u));
    const int t1 = std::min(t0 + 1, repeated - 1);
    ScaleTap tap{t0 / factor, t1 / factor, int(std::lround((u - t0) * 256))};
    // Taps that need no blend get weight 0, which Scale copies. Source 2, factor 2, target 3: u =
    // 0.17, 1.5, 2.83 gives pixel 0, half of each (weight 128), pixel 1.
    if (tap.first == tap.second || tap.weight == 0) tap = {tap.first, tap.first, 0};
    else if (tap.weight == 256) tap = {tap.second, tap.second, 0};
    taps[size_t(i)] = tap;
  }
  return taps;
}

void SharpScaler::Axis::Fit(int s, int f, int t) {
  if (s == source && f == factor && t == target) return;
  source = s, factor = f, target = t;
  taps = SharpTaps(s, f, t);
}

void SharpScaler::Scale(const uint8_t* pixels, int width, int height, const uint32_t* colours, int factorX,
                        int factorY, int targetWidth, int targetHeight, uint32_t* out, int outPitch) {
  x_.Fit(width, factorX, targetWidth);
  y_.Fit(height, factorY, targetHeight);
  rows_.resize(size_t(height) * size_t(targetWidth));
  for (int row = 0; row < height; ++row) {
    const uint8_t* src = pixels + size_t(row) * size_t(width);
    uint32_t* across = rows_.data() + size_t(row) * size_t(targetWidth);
    for (int i = 0; i < targetWidth; ++i) {
      const ScaleTap& t = x_.taps[size_t(i)];
      const uint32_t a = colours[src[t.first]];
      across[i] = t.weight == 0 ? a : Blend(a, colours[src[t.second]], t.weight);
    }
  }
  for (int j = 0; j < targetHeight; ++j) {
    const ScaleTap& t = y_.taps[size_t(j)];
    uint32_t* dst = out + size_t(j) * size_t(outPitch);
    const uint32_t* a = rows_.data() + size_t(t.first) * size_t(targetWidth);
    if (t.weight == 0) {
      std::memcpy(dst, a, size_t(targetWidth) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* b = rows_.data() + size_t(t.second) * size_t(targetWidth);
    for (int i = 0; i < targetWidth; ++i) dst[i] = a[i] == b[i] ? a[i] : Blend(a[i], b[i], t.weight);
  }
}

}  // namespace gw
