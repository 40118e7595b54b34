// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frontends/presentation/SharpScaling.h"

namespace gw {

void PrintTo(const ScaleTap& t, std::ostream* os) { *os << "{" << t.first << "," << t.second << "," << t.weight << "}"; }

namespace {

TEST(SharpTaps, BlendOnlyWhereTwoSourcePixelsMeet) {
  // Two pixels repeated twice (4 texels) sampled at 3 centres: 1/6, 3/2 and 17/6 texels in.
  EXPECT_EQ(SharpTaps(2, 2, 3), (std::vector<ScaleTap>{{0, 0, 0}, {0, 1, 128}, {1, 1, 0}}));
  // 3 pixels to 5 through 4x (12 texels): u = 0.7, 3.1, 5.5, 7.9, 10.3; only the samples between
  // texels 3 and 4 and between 7 and 8 straddle two source pixels.
  EXPECT_EQ(SharpTaps(3, 4, 5), (std::vector<ScaleTap>{{0, 0, 0}, {0, 1, 26}, {1, 1, 0}, {1, 2, 230}, {2, 2, 0}}));
  // A whole multiple is plain repetition.
  EXPECT_EQ(SharpTaps(3, 2, 6), (std::vector<ScaleTap>{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}));
  // Shrinking keeps to the picture's edges.
  EXPECT_EQ(SharpTaps(4, 1, 2), (std::vector<ScaleTap>{{0, 1, 128}, {2, 3, 128}}));
}

TEST(FramebufferScaler, TinyPictureScaledPixelByPixel) {
  // 2x2 attributes through 4 colours, repeated 2x2 and sampled to 3x3; the output has one pixel
  // of room past each row, which must stay untouched.
  const uint8_t pixels[] = {0, 1,
                            2, 3};
  const uint32_t colours[256] = {0xFF000000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF};
  constexpr uint32_t kUntouched = 0x12345678;
  std::vector<uint32_t> out(4 * 3, kUntouched);
  FramebufferScaler scaler;
  scaler.Scale(pixels, 2, 2, colours, 2, 2, 3, 3, out.data(), 4);
  const std::vector<uint32_t> want = {
      0xFF000000, 0xFF800000, 0xFFFF0000, kUntouched,
      0xFF000080, 0xFF804080, 0xFFFF8080, kUntouched,
      0xFF0000FF, 0xFF8080FF, 0xFFFFFFFF, kUntouched,
  };
  EXPECT_EQ(out, want);
}

TEST(FramebufferScaler, WholeMultiplesGiveSharpBlocksAndSizesCanChange) {
  const uint8_t pixels[] = {1, 0, 0, 1};
  const uint32_t colours[256] = {0xFF000000, 0xFFFFFFFF};
  FramebufferScaler scaler;
  std::vector<uint32_t> big(4 * 4);
  scaler.Scale(pixels, 2, 2, colours, 2, 2, 4, 4, big.data(), 4);
  const uint32_t W = 0xFFFFFFFF, B = 0xFF000000;
  EXPECT_EQ(big, (std::vector<uint32_t>{W, W, B, B, W, W, B, B, B, B, W, W, B, B, W, W}));
  // The same scaler for another size and picture (a mode change or a resized window).
  const uint8_t row[] = {0, 1, 1};
  std::vector<uint32_t> wide(6);
  scaler.Scale(row, 3, 1, colours, 2, 1, 6, 1, wide.data(), 6);
  EXPECT_EQ(wide, (std::vector<uint32_t>{B, B, W, W, W, W}));
}

TEST(FramebufferScaler, AgainOnlyTheRowsThatChangedSourceRowsFeedAreWritten) {
  using Bands = std::vector<FramebufferScaler::Band>;
  const uint32_t colours[256] = {0xFF000000, 0xFFFFFFFF, 0xFF0000FF};
  const uint32_t B = 0xFF000000, W = 0xFFFFFFFF, L = 0xFF0000FF, X = 0x12345678;  // X: not written
  uint8_t pixels[] = {0, 1, 1, 0};  // 2x2
  FramebufferScaler scaler;
  std::vector<uint32_t> out(2 * 3, X);
  // 2 rows to 3 through 2x: output row 1 blends source rows 0 and 1. The first time, all of it.
  EXPECT_EQ(scaler.Scale(pixels, 2, 2, colours, 1, 2, 2, 3, out.data(), 2, true), (Bands{{0, 3}}));
  std::fill(out.begin(), out.end(), X);
  EXPECT_EQ(scaler.Scale(pixels, 2, 2, colours, 1, 2, 2, 3, out.data(), 2, true), Bands{});
  EXPECT_EQ(out, std::vector<uint32_t>(6, X));
  // Source row 1 changes: the blended row and the row below it.
  pixels[2] = 2;
  EXPECT_EQ(scaler.Scale(pixels, 2, 2, colours, 1, 2, 2, 3, out.data(), 2, true), (Bands{{1, 3}}));
  EXPECT_EQ(out, (std::vector<uint32_t>{X, X, 0xFF000080, 0xFF808080, L, B}));
  // A colour changes: everything, as it does without `onlyChanges`.
  std::fill(out.begin(), out.end(), X);
  const uint32_t recoloured[256] = {0xFF000000, 0xFFFFFFFF, 0xFF00FF00};
  EXPECT_EQ(scaler.Scale(pixels, 2, 2, recoloured, 1, 2, 2, 3, out.data(), 2, true), (Bands{{0, 3}}));
  EXPECT_EQ(scaler.Scale(pixels, 2, 2, recoloured, 1, 2, 2, 3, out.data(), 2, false), (Bands{{0, 3}}));
  EXPECT_EQ(out, (std::vector<uint32_t>{B, W, 0xFF008000, 0xFF808080, 0xFF00FF00, B}));
}

}  // namespace
}  // namespace gw
