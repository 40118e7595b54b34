// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>

#include "scenes/effects/PixelAccess.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::TestMachine;

TEST(PlotPixel, WritesTheLowByteOfTheColourInsideThePictureAndNothingOutside) {
  struct Case {
    int32_t x, y;
    int16_t colour;
    int offset;  // -1: nothing may change anywhere in the segment
    uint8_t stored;
  };
  const Case cases[] = {
      {0, 0, 7, 0, 7},
      {319, 199, 7, 63'999, 7},
      {5, 1, 256, 325, 0},
      {6, 1, -1, 326, 255},
      {320, 0, 7, -1, 0},  // would be the first pixel of row 1
      {0, 200, 7, -1, 0},  // would be offset 64,000, still inside the segment
      {-1, 0, 7, -1, 0},
      {0, -1, 7, -1, 0},
      {70'000, 0, 7, -1, 0},
      {65'541, 0, 7, -1, 0},  // its low 16 bits are 5
      {0, 65'537, 7, -1, 0},
  };
  for (const Case& c : cases) {
    TestMachine t;
    SetScreenMode(13);
    std::vector<uint8_t>& pixels = t.machine.screen.pixels;
    std::fill(pixels.begin(), pixels.end(), uint8_t{9});
    std::vector<uint8_t> expected = pixels;
    if (c.offset >= 0) expected[size_t(c.offset)] = c.stored;
    PlotPixel(c.x, c.y, c.colour);
    EXPECT_EQ(pixels, expected) << c.x << ", " << c.y << " colour " << c.colour;
  }
}

TEST(ReadPixel, ReadsBackWhatPlotPixelWroteAndZeroOutsideThePicture) {
  TestMachine t;
  SetScreenMode(13);
  PlotPixel(12, 34, 31);
  PlotPixel(0, 1, 5);
  EXPECT_EQ(ReadPixel(12, 34), 31.0f);
  EXPECT_EQ(ReadPixel(13, 34), 0.0f);
  EXPECT_EQ(ReadPixel(320, 0), 0.0f);  // not the 5 at offset 320
  EXPECT_EQ(ReadPixel(-1, 0), 0.0f);
}

}  // namespace
}  // namespace gw
