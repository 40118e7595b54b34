// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/presentation/SharpScaling.h"

#include <algorithm>
#include <cstring>

namespace gw {

namespace {

// a and b mixed, b by weight / 256, each channel rounded to nearest; red and blue in one step.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
  const uint32_t wb = uint32_t(weight), wa = 256 - wb;
  // The weights add up to 256, so a channel reaches at most 255 * 256 + 128 = 65408, which fits in
  // 16 bits and cannot carry into its neighbour.
  const uint32_t rb = (((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb + 0x800080u) >> 8) & 0xFF00FFu;
  const uint32_t g = (((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb + 0x008000u) >> 8) & 0x00FF00u;
  return 0xFF000000u | rb | g;
}

}  // namespace

std::vector<ScaleTap> SharpTaps(int source, int factor, int target) {
  std::vector<ScaleTap> taps(size_t(std::max(target, 0)));
  const int64_t repeated = int64_t(source) * factor;
  for (int64_t i = 0; i < target; ++i) {
    // The centre of output pixel i on the repeated picture, less half a texel:
    // u = ((2i + 1) * repeated - target) / (2 * target). Linear sampling blends the two texels
    // whose centres surround it; the weight is rounded to 1/256.
    const int64_t num = (2 * i + 1) * repeated - target, den = 2 * int64_t(target);
    // When enlarging, the first output pixels can lie before the first texel's centre; they keep
    // these zeros and take that texel alone.
    int64_t at = 0, weight = 0;
    if (num > 0) {
      at = num / den;
      weight = ((num % den) * 256 + den / 2) / den;
      // Rounding can reach a full share of the next texel, which is then taken as the first with
      // no weight.
      if (weight == 256) ++at, weight = 0;
    }
    at = std::min(at, repeated - 1);
    const int64_t next = std::min(at + 1, repeated - 1);
    ScaleTap tap{int(at / factor), int(next / factor), int(weight)};
    // Two texels repeated from one source pixel need no blending. Source 2, factor 2, target 3
    // gives {0, 0, 0}, {0, 1, 128}, {1, 1, 0}: only the middle pixel mixes.
    if (tap.first == tap.second || tap.weight == 0) tap = {tap.first, tap.first, 0};
    taps[size_t(i)] = tap;
  }
  return taps;
}

bool FramebufferScaler::Axis::Fit(int s, int f, int t) {
  if (s == source && f == factor && t == target) return false;
  source = s, factor = f, target = t;
  taps = SharpTaps(s, f, t);
  return true;
}

std::vector<FramebufferScaler::Band> FramebufferScaler::Scale(const uint8_t* pixels, int width, int height,
                                                  const uint32_t* colours, int factorX, int factorY, int targetWidth,
                                                  int targetHeight, uint32_t* out, int outPitch, bool onlyChanges) {
  // Both axes are fitted in statements of their own, as a short-circuited test could leave the
  // second with old taps.
  const bool newX = x_.Fit(width, factorX, targetWidth);
  const bool newY = y_.Fit(height, factorY, targetHeight);
  const size_t count = size_t(width) * size_t(height);
  // rows_ holds finished colours, so a changed palette makes every row stale even where the
  // indices are the same.
  const bool all = !onlyChanges || newX || newY || lastPixels_.size() != count ||
                   !std::equal(colours, colours + 256, lastColours_.begin(), lastColours_.end());
  rows_.resize(size_t(height) * size_t(targetWidth));
  rowChanged_.assign(size_t(height), all);
  for (int row = 0; row < height; ++row) {
    const uint8_t* src = pixels + size_t(row) * size_t(width);
    // The row's colours in rows_ are still those of the last call and are used again below.
    if (!all && std::memcmp(src, lastPixels_.data() + size_t(row) * size_t(width), size_t(width)) == 0) continue;
    rowChanged_[size_t(row)] = true;
    uint32_t* across = rows_.data() + size_t(row) * size_t(targetWidth);
    for (int i = 0; i < targetWidth; ++i) {
      const ScaleTap& t = x_.taps[size_t(i)];
      const uint32_t a = colours[src[t.first]];
      across[i] = t.weight == 0 ? a : Blend(a, colours[src[t.second]], t.weight);
    }
  }
  // Kept on full calls too, so that the next call with `onlyChanges` has something to compare
  // with.
  lastPixels_.assign(pixels, pixels + count);
  lastColours_.assign(colours, colours + 256);

  std::vector<Band> written;
  for (int j = 0; j < targetHeight; ++j) {
    const ScaleTap& t = y_.taps[size_t(j)];
    // An output row depends on both its source rows, so a change in either one has it written
    // again.
    if (!rowChanged_[size_t(t.first)] && !rowChanged_[size_t(t.second)]) continue;
    // Adjoining rows grow one band: rows 3, 4 and 7 come back as [3, 5) and [7, 8).
    if (!written.empty() && written.back().end == j) {
      written.back().end = j + 1;
    } else {
      written.push_back({j, j + 1});
    }
    uint32_t* dst = out + size_t(j) * size_t(outPitch);
    const uint32_t* a = rows_.data() + size_t(t.first) * size_t(targetWidth);
    if (t.weight == 0) {
      std::memcpy(dst, a, size_t(targetWidth) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* b = rows_.data() + size_t(t.second) * size_t(targetWidth);
    // Equal colours skip the blend, which would only give the same red, green and blue back.
    for (int i = 0; i < targetWidth; ++i) dst[i] = a[i] == b[i] ? a[i] : Blend(a[i], b[i], t.weight);
  }
  return written;
}

}  // namespace gw
