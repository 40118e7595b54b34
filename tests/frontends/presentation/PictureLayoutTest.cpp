// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "frontends/presentation/PictureLayout.h"

namespace gw {
namespace {

TEST(PictureArea, IsTheLargestCentredFourByThree) {
  const struct {
    int w, h;
    Rect area;
  } cases[] = {
      {1280, 960, {0, 0, 1280, 960}}, {640, 480, {0, 0, 640, 480}},  {1920, 1080, {240, 0, 1440, 1080}},
      {640, 200, {187, 0, 266, 200}}, {640, 1000, {0, 260, 640, 480}}, {2, 2, {0, 0, 2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureArea(c.w, c.h), c.area) << c.w << "x" << c.h;
}

TEST(PictureLayout, TheLargestCentred4By3RectangleAndWholeFactorsThatCoverIt) {
  const struct {
    int pw, ph, ow, oh, maxTexture;
    PictureLayout want;
  } cases[] = {
      // 320x200 on a wide screen: black columns left and right.
      {320, 200, 1280, 800, 8192, {107, 0, 1066, 800, 4, 4}},
      {320, 200, 1920, 1080, 8192, {240, 0, 1440, 1080, 5, 6}},
      // Exactly 4:3: the whole output, and 640x480 by a whole factor needs no blending.
      {320, 200, 1024, 768, 8192, {0, 0, 1024, 768, 4, 4}},
      {640, 480, 1280, 960, 8192, {0, 0, 1280, 960, 2, 2}},
      // A tall window: black rows above and below.
      {320, 200, 800, 1280, 8192, {0, 340, 800, 600, 3, 3}},
      // The start-up text mode is shown at 4:3 too.
      {640, 400, 1920, 1080, 8192, {240, 0, 1440, 1080, 3, 3}},
      // Rounded down: 1000 * 4 / 3 = 1333.3.
      {640, 480, 1600, 1000, 8192, {133, 0, 1333, 1000, 3, 3}},
      // Smaller than the picture: no repeat, the linear step shrinks.
      {320, 200, 200, 150, 8192, {0, 0, 200, 150, 1, 1}},
      // The repeat stays within the largest texture.
      {320, 200, 4096, 3072, 1024, {0, 0, 4096, 3072, 3, 5}},
  };
  for (const auto& c : cases) {
    const PictureLayout l = PictureLayout::For(c.pw, c.ph, c.ow, c.oh, c.maxTexture);
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh);
    EXPECT_EQ(l.x, c.want.x);
    EXPECT_EQ(l.y, c.want.y);
    EXPECT_EQ(l.width, c.want.width);
    EXPECT_EQ(l.height, c.want.height);
    EXPECT_EQ(l.scaleX, c.want.scaleX);
    EXPECT_EQ(l.scaleY, c.want.scaleY);
  }
}

TEST(PictureLayout, WholePixelsOnlyComeAsNearFourByThreeAsWholeBlocksAllow) {
  const struct {
    int pw, ph, ow, oh;
    PictureLayout want;
  } cases[] = {
      // 4x5 blocks: 1280x1000 is within an eighth of 4:3 (4% wide); 5x6 (exact) does not fit.
      {320, 200, 1920, 1080, {320, 40, 1280, 1000, 4, 5}},
      {640, 480, 1920, 1080, {320, 60, 1280, 960, 2, 2}},
      // No block of the text mode fits within an eighth: the nearest, the larger of two as near.
      {640, 400, 1920, 1080, {320, 140, 1280, 800, 2, 2}},
      {320, 200, 640, 480, {0, 40, 640, 400, 2, 2}},
      // 3x4 (11% narrow) is within an eighth where 4x4 (20% wide) is not.
      {320, 200, 1280, 960, {160, 80, 960, 800, 3, 4}},
      {320, 200, 3840, 2160, {480, 80, 2880, 2000, 9, 10}},
      // Larger than the window: as the sharp layout has it.
      {640, 400, 320, 240, {0, 0, 320, 240, 1, 1}},
  };
  for (const auto& c : cases) {
    const PictureLayout l = PictureLayout::Whole(c.pw, c.ph, c.ow, c.oh, 8192);
    SCOPED_TRACE(testing::Message() << c.pw << "x" << c.ph << " in " << c.ow << "x" << c.oh);
    EXPECT_EQ(l.x, c.want.x);
    EXPECT_EQ(l.y, c.want.y);
    EXPECT_EQ(l.width, c.want.width);
    EXPECT_EQ(l.height, c.want.height);
    EXPECT_EQ(l.scaleX, c.want.scaleX);
    EXPECT_EQ(l.scaleY, c.want.scaleY);
  }
}

}  // namespace
}  // namespace gw
