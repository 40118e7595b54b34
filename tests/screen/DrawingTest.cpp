// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "screen/Points.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using Rows = std::vector<std::string>;

// Runs the drawing services against a test machine and checks three things they leave behind: the
// pixels, the graphics cursor, and the virtual time charged. The services are free functions that
// take no machine argument, so a TestMachine must exist before the first call and a mode must be
// set before drawing. Fixture tests get a fresh machine in mode 13 and compare small text
// pictures, bounding boxes and exact costs. The later plain tests build their own machines to
// check refused calls and long random runs.
class Drawing : public ::testing::Test {
 protected:
  // GoogleTest calls this after the fixture's members are built, so the machine already exists.
  // Tests of other modes switch again themselves.
  void SetUp() override { SetScreenMode(13); }

  ScreenState& Screen() { return t.machine.screen; }
  Rows Pixels(int x0, int y0, int w, int h) { return test::PixelRows(t.machine.screen, x0, y0, w, h); }
  // Stores straight into the pixel memory instead of going through a drawing call, keeping the low
  // 8 bits of the attribute. Coordinates must lie on the screen, since nothing here clips them.
  void Put(int x, int y, int attribute) { Screen().At(x, y) = uint8_t(attribute); }
  // Virtual time one call takes, in nanoseconds.
  int64_t CostOf(const std::function<void()>& call) {
    // The clock is virtual, so the difference is exact and repeatable, and tests can compare it
    // with equality instead of a tolerance.
    const int64_t before = t.machine.Now();
    call();
    return t.machine.Now() - before;
  }

  test::TestMachine t;
};

// Edges are inclusive, so a lone pixel has left equal to right. A right edge below the left one
// means that nothing was found.
struct Extent {
  int left = 0, right = -1, top = 0, bottom = -1;
  int64_t count = 0;
};

// The bounding box of every non-zero pixel on screen.
Extent ExtentOf(const ScreenState& s) {
  // The edges start inverted, so the first pixel found sets all four. A blank mode 13 screen comes
  // back as left 320, right -1, top 200, bottom -1, count 0.
  Extent e{s.mode->width, -1, s.mode->height, -1, 0};
  for (int y = 0; y < s.mode->height; ++y) {
    for (int x = 0; x < s.mode->width; ++x) {
      // Attribute 0 counts as background, so a test that measures a shape has to draw it in
      // another colour.
      if (s.pixels[size_t(y) * size_t(s.mode->width) + size_t(x)] == 0) continue;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      ++e.count;
    }
  }
  return e;
}

// The video window past the visible screen is never drawn on.
bool HiddenBytesUntouched(const ScreenState& s) {
  // In mode 13 this is 320 x 200 = 64,000, the offset of the first byte that is not shown.
  const size_t visible = size_t(s.mode->width) * size_t(s.mode->height);
  // Without the minimum, a mode whose picture is larger than the buffer would form an iterator
  // past its end. When the two sizes match, the range is empty and the result is true.
  return std::all_of(s.pixels.begin() + ptrdiff_t(std::min(visible, s.pixels.size())), s.pixels.end(),
                     [](uint8_t v) { return v == 0; });
}

// Checks that each relative centre starts from the centre of the circle before it, not from a
// fixed origin.
TEST_F(Drawing, RelativeCentresCountFromTheCursorLeftByTheLastOne) {
  SetScreenMode(7);
  ClearScreen();
  // The cursor stands at the screen's middle, (160, 100), so the step of (1, 20) lands on (161,
  // 120). Radius 0 draws the centre pixel alone.
  DrawCircle(Step(1, 20), 0, 4);
  EXPECT_EQ(Screen().At(161, 120), 4);
  EXPECT_EQ(Screen().graphicsX, 161);
  EXPECT_EQ(Screen().graphicsY, 120);
  // The same step now counts from (161, 120) and gives (162, 140).
  DrawCircle(Step(1, 20), 0, 4);
  EXPECT_EQ(Screen().At(162, 140), 4);
  // One pixel for each circle, so neither call drew anything else.
  EXPECT_EQ(ExtentOf(Screen()).count, 2);
}

TEST_F(Drawing, SmallCircleIsThePictureOfTheMidpointLoop) {
  // Radius 3 has outline points at offsets (0,3), (1,3), (2,2), (3,1) and (3,0) and their mirror
  // images. Scaling the vertical part by 213/256 turns 3 into 2 and leaves 2 and 1 alone, so the
  // picture is seven pixels wide but only five high.
  DrawCircle(At(10, 10), 3, 5);
  EXPECT_EQ(Pixels(6, 7, 9, 7), (Rows{
                                    ".........",
                                    "..55555..",
                                    ".5.....5.",
                                    ".5.....5.",
                                    ".5.....5.",
                                    "..55555..",
                                    ".........",
                                }));
  // Radius 1: the four neighbours, not the centre.
  DrawCircle(At(30, 30), 1, 2);
  // The scaled offset of 1 is (213 + 128) div 256 = 1, so the smallest ring does not collapse onto
  // its centre row.
  EXPECT_EQ(Pixels(29, 29, 3, 3), (Rows{".2.", "2.2", ".2."}));
  EXPECT_EQ(Screen().graphicsX, 30);
  EXPECT_EQ(Screen().graphicsY, 30);
}

TEST_F(Drawing, CircleSpansScaleOnlyVerticalOffsets) {
  // S(v) = (213 v + 128) div 256 in mode 13; the passes show in the cost, 40 + 2 per pass (µs).
  const struct { float radius; int across, down; int passes; } cases[] = {
      {0, 0, 0, 1},     {1, 1, 1, 2},     {3, 3, 2, 3},    {2.5f, 2, 2, -1}, {3.5f, 4, 3, -1},
      {10, 10, 8, -1},  {20, 20, 17, -1}, {60, 60, 50, 44}, {100, 100, 83, -1}, {118, 118, 98, -1},
  };
  // A pass count of -1 leaves the cost unchecked. Fractional radii are rounded to even before
  // anything else: 2.5 becomes 2, while 3.5 becomes 4, whose height is (852 + 128) div 256 = 3.
  for (const auto& c : cases) {
    ClearScreen();
    // From this centre even radius 118 fits, reaching rows 2 to 198, so no edge measured below is
    // the result of clipping.
    const int64_t ns = CostOf([&] { DrawCircle(At(160, 100), c.radius, 9); });
    const Extent e = ExtentOf(Screen());
    EXPECT_EQ(e.left, 160 - c.across) << c.radius;
    EXPECT_EQ(e.right, 160 + c.across) << c.radius;
    EXPECT_EQ(e.top, 100 - c.down) << c.radius;
    EXPECT_EQ(e.bottom, 100 + c.down) << c.radius;
    if (c.passes > 0) {
      // For radius 60 this is 40 + 2 x 44 = 128 µs.
      EXPECT_EQ(ns, cost::Us(40 + 2 * c.passes)) << c.radius;
    }
  }
}

TEST_F(Drawing, LargeCirclesRoundTheirScaledOffsetsHalfUp) {
  // (213 × 128 + 128) div 256 = 107, where rounding 106.5 to even would give 106.
  DrawCircle(At(160, 150), 128, 9);
  // The circle reaches 107 rows from its centre, so its top is row 43, while its bottom would be
  // row 257 and is cut at the last row.
  const Extent e = ExtentOf(Screen());
  EXPECT_EQ(e.top, 150 - 107);
  EXPECT_EQ(e.left, 160 - 128);
  EXPECT_EQ(e.right, 160 + 128);
  EXPECT_EQ(e.bottom, 199);  // clipped
  EXPECT_TRUE(HiddenBytesUntouched(Screen()));

  // Mode 12 does not scale.
  SetScreenMode(12);
  // With equal spans both ways, radius 200 reaches rows 40 to 440 and columns 120 to 520.
  DrawCircle(At(320, 240), 200, 3);
  const Extent wide = ExtentOf(Screen());
  EXPECT_EQ(wide.top, 40);
  EXPECT_EQ(wide.bottom, 440);
  EXPECT_EQ(wide.left, 120);
  EXPECT_EQ(wide.right, 520);
}

TEST_F(Drawing, CirclesAreClippedPointByPoint) {
  // The centre is one column past the right edge, so only the left part of the circle can appear.
  DrawCircle(At(320, 100), 10, 7);
  EXPECT_EQ(Screen().At(310, 100), 7);
  const Extent e = ExtentOf(Screen());
  EXPECT_EQ(e.left, 310);
  // Pixels are stored row after row, so an unclipped x of 320 would land in column 0 of the next
  // row and pull the left edge to 0.
  EXPECT_EQ(e.right, 319);  // nothing wraps round to the left edge
  DrawCircle(At(319, 199), 30, 7);
  // This circle ends at x = -2000 and never reaches the screen, yet the cursor must still move to
  // its centre.
  DrawCircle(At(-5000, 20000), 3000, 7);
  EXPECT_TRUE(HiddenBytesUntouched(Screen()));
  EXPECT_EQ(Screen().graphicsX, -5000);
  EXPECT_EQ(Screen().graphicsY, 20000);
}

// Covers ties on both sides of zero and values just beside a tie. 0.49999997 is there because
// adding 0.5 to it in single precision gives exactly 1, so rounding by adding a half and
// truncating would fail. 32766.5 rounds down to 32766 and stays within the 16-bit range.
TEST_F(Drawing, SingleCoordinatesRoundTiesToEven) {
  const struct { float in; int out; } cases[] = {
      {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {0.49999997f, 0}, {1.5000001f, 2}, {32766.5f, 32766},
  };
  for (const auto& c : cases) {
    // Radius 0 in colour 0 leaves nothing to see; the call is made for the cursor, which shows the
    // rounded coordinates.
    DrawCircle(At(c.in, c.in), 0, 0);
    EXPECT_EQ(Screen().graphicsX, c.out) << c.in;
    EXPECT_EQ(Screen().graphicsY, c.out) << c.in;
  }
  DrawCircle(At(10, 10), 0, 0);
  // From (10, 10), half a pixel across rounds away to nothing and one and a half down becomes two.
  DrawCircle(Step(0.5f, 1.5f), 0, 0);
  EXPECT_EQ(Screen().graphicsX, 10);
  EXPECT_EQ(Screen().graphicsY, 12);
}

TEST_F(Drawing, ColourArguments) {
  // Colour −1 is the foreground; otherwise the low 8 bits, at most 15 in modes 7 and 12.
  const struct { int mode; int16_t colour; int drawn; } cases[] = {
      {13, -1, 9}, {13, 300, 44}, {13, -2, 254}, {13, 255, 255}, {13, 256, 0},
      {7, -1, 9},  {7, 300, 15},  {7, -2, 15},   {7, 16, 15},    {7, 256, 0},   {7, 7, 7},
      {12, 200, 15}, {12, 14, 14},
  };
  // For example, 300 is 256 + 44, so mode 13 draws 44 while mode 7 caps it at 15. 256 has no low
  // bits set and draws 0 in both.
  for (const auto& c : cases) {
    SetScreenMode(int16_t(c.mode));
    SetForeground(9);
    // A line from a point to itself is a single pixel, which is enough to read the colour back.
    DrawLine(At(3, 3), At(3, 3), c.colour);
    EXPECT_EQ(Screen().At(3, 3), c.drawn) << c.mode << " " << c.colour;
    // Setting the mode that is already current changes nothing, so moving to another mode makes
    // the next case begin with a real mode change.
    SetScreenMode(c.mode == 13 ? 7 : 13);
  }
}

TEST_F(Drawing, LinesCoverBothEndsAndEveryPixelBetween) {
  // The third and fourth rows are the same line with its ends swapped and must give the same
  // pixels. The fifth is steep, so it advances one row at a time and moves sideways only now and
  // then.
  const struct { int x1, y1, x2, y2; Rows picture; } cases[] = {
      {2, 5, 2, 1, {"......", "..6...", "..6...", "..6...", "..6...", "..6...", "......"}},
      {0, 1, 4, 1, {"......", "66666.", "......", "......", "......", "......", "......"}},
      {0, 0, 5, 2, {"66....", "..66..", "....66", "......", "......", "......", "......"}},
      {5, 2, 0, 0, {"66....", "..66..", "....66", "......", "......", "......", "......"}},
      {0, 0, 2, 5, {"6.....", "6.....", ".6....", ".6....", "..6...", "..6...", "......"}},
  };
  for (const auto& c : cases) {
    ClearScreen();
    DrawLine(At(c.x1, c.y1), At(c.x2, c.y2), 6);
    // The window is larger than the lines drawn, so a pixel beyond either end would show up.
    EXPECT_EQ(Pixels(0, 0, 6, 7), c.picture) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(Screen().graphicsX, c.x2);
    EXPECT_EQ(Screen().graphicsY, c.y2);
  }
  // A relative second point counts from the first.
  ClearScreen();
  // The step of five rows counts from (10, 10), so the line ends on row 15 and covers six pixels,
  // both ends included.
  DrawLine(At(10, 10), Step(0, 5), 3);
  EXPECT_EQ(Pixels(10, 9, 1, 8), (Rows{".", "3", "3", "3", "3", "3", "3", "."}));
  EXPECT_EQ(Screen().graphicsY, 15);
}

TEST_F(Drawing, RectangleShapesAndStyles) {
  // The last argument picks the shape: 1 outlines the box and 2 fills it. The style of -1 has all
  // 16 bits set, which draws solid. The second box names its corners in reverse order and must
  // come out the same way.
  DrawLine(At(1, 1), At(4, 3), 2, -1, 1);
  DrawLine(At(10, 3), At(7, 1), 2, -1, 2);
  EXPECT_EQ(Pixels(0, 0, 12, 5), (Rows{
                                     "............",
                                     ".2222..2222.",
                                     ".2..2..2222.",
                                     ".2222..2222.",
                                     "............",
                                 }));
  // A style is a 16-bit pattern from bit 15 on, repeated along the line.
  DrawLine(At(0, 10), At(19, 10), 5, int16_t(0xC000));
  // The top two bits are set, so pixels 0 and 1 are drawn, the next 14 are skipped, and the
  // pattern starts over at pixel 16.
  EXPECT_EQ(Pixels(0, 10, 20, 1), (Rows{"55..............55.."}));
  // Bit 15 is clear in this pattern, so the line begins with a gap.
  DrawLine(At(0, 12), At(7, 12), 5, int16_t(0x5555));
  EXPECT_EQ(Pixels(0, 12, 8, 1), (Rows{".5.5.5.5"}));
}

TEST_F(Drawing, LinesAndBoxesAreClippedAndChargedForPixelsWritten) {
  // Rows -10 to -1 are cut off, leaving rows 0 to 9: ten pixels at 50 ns on top of the fixed 15
  // µs.
  EXPECT_EQ(CostOf([] { DrawLine(At(5, -10), At(5, 9), 4); }), cost::Us(15) + 10 * 50);
  EXPECT_EQ(Pixels(5, 0, 1, 11), (Rows{"4", "4", "4", "4", "4", "4", "4", "4", "4", "4", "."}));
  // With no pixel on the screen, only the fixed part is charged.
  EXPECT_EQ(CostOf([] { DrawLine(At(-5, -5), At(-1, -100), 4); }), cost::Us(15));
  // The filled box spans -5 to 1 both ways, of which the 2 x 2 corner at the origin is visible.
  EXPECT_EQ(CostOf([] { DrawLine(At(-5, -5), At(1, 1), 4, -1, 2); }), cost::Us(15) + 4 * 50);
  // The widest box that 16-bit coordinates allow: its width of 65,535 does not itself fit in 16
  // signed bits. Both vertical sides are off the screen, so just rows 0 and 199 are written.
  EXPECT_EQ(CostOf([] { DrawLine(At(-32768, 199), At(32767, 0), 4, -1, 1); }), cost::Us(15) + 2 * 320 * 50);
  EXPECT_TRUE(HiddenBytesUntouched(Screen()));
}

TEST_F(Drawing, FillInsideACircleFillsExactlyItsInside) {
  DrawCircle(At(10, 10), 3, 5);
  // The inside is three rows of five pixels: 40 µs fixed, 5 µs for each of the three runs and 1 µs
  // for each of the 15 pixels.
  EXPECT_EQ(CostOf([] { FloodFill(At(10, 10), 5); }), cost::Us(40 + 5 * 3 + 15));
  EXPECT_EQ(Pixels(6, 7, 9, 7), (Rows{
                                    ".........",
                                    "..55555..",
                                    ".5555555.",
                                    ".5555555.",
                                    ".5555555.",
                                    "..55555..",
                                    ".........",
                                }));
  // The outline has 16 pixels and the inside 15, so the fill neither leaked nor painted anywhere
  // else.
  EXPECT_EQ(ExtentOf(Screen()).count, 31);

  // A start pixel in the border colour, and a start off the screen, paint nothing.
  const std::vector<uint8_t> before = Screen().pixels;
  // (10, 8) is on the outline's top row, so the fill stops at once and costs its fixed part alone.
  EXPECT_EQ(CostOf([] { FloodFill(At(10, 8), 5); }), cost::Us(40));
  FloodFill(At(-1, 10), 5);
  EXPECT_EQ(Screen().pixels, before);
  // Even a fill that paints nothing leaves the cursor at its start point, here off the screen.
  EXPECT_EQ(Screen().graphicsX, -1);
  EXPECT_EQ(Screen().graphicsY, 10);
}

TEST_F(Drawing, FillNeverStepsDiagonally) {
  // A diamond of 45° lines touches only at corners; a fill that looks one pixel beyond its
  // run's ends would leak through every step.
  DrawLine(At(10, 5), At(15, 10), 7);
  DrawLine(At(15, 10), At(10, 15), 7);
  DrawLine(At(10, 15), At(5, 10), 7);
  DrawLine(At(5, 10), At(10, 5), 7);
  // Starts in the middle, so the paint has to reach each of the four sloping sides through
  // neighbours above, below, left and right.
  FloodFill(At(10, 10), 7);
  EXPECT_EQ(Pixels(4, 4, 13, 13), (Rows{
                                      ".............",
                                      "......7......",
                                      ".....777.....",
                                      "....77777....",
                                      "...7777777...",
                                      "..777777777..",
                                      ".77777777777.",
                                      "..777777777..",
                                      "...7777777...",
                                      "....77777....",
                                      ".....777.....",
                                      "......7......",
                                      ".............",
                                  }));
  // A diamond reaching 5 pixels from its centre holds 2 x 25 + 2 x 5 + 1 = 61 pixels, so nothing
  // outside it was painted.
  EXPECT_EQ(ExtentOf(Screen()).count, 61);
}

TEST_F(Drawing, EarlierAreasOfThePaintColourStayIslands) {
  // The inner box encloses the single pixel (4, 3). Its outline has the paint colour, which is
  // also the border here, so the fill flows round it and that pixel stays 0.
  DrawLine(At(0, 0), At(8, 6), 3, -1, 1);
  DrawLine(At(3, 2), At(5, 4), 3, -1, 1);
  FloodFill(At(1, 1), 3);
  EXPECT_EQ(Pixels(0, 0, 10, 8), (Rows{
                                     "333333333.",
                                     "333333333.",
                                     "333333333.",
                                     "3333.3333.",
                                     "333333333.",
                                     "333333333.",
                                     "333333333.",
                                     "..........",
                                 }));
}

TEST_F(Drawing, FillWithItsOwnBorderEnds) {
  // Paint 2 inside a border of 4, through pixels that already hold 2: each is painted once.
  DrawLine(At(0, 0), At(6, 4), 4, -1, 1);
  // These three pixels lie inside the border in colours other than 4. Just the border colour may
  // stop the fill, so they must be painted over like background.
  Put(2, 2, 2);
  Put(3, 2, 9);
  Put(4, 1, 2);
  // The inside is 5 x 3, so the cost is three runs and 15 pixels. Stopping at the pixels already
  // holding 2 would split the runs and change the charge.
  EXPECT_EQ(CostOf([] { FloodFill(At(1, 1), 2, 4); }), cost::Us(40 + 5 * 3 + 15));
  EXPECT_EQ(Pixels(0, 0, 7, 5), (Rows{"4444444", "4222224", "4222224", "4222224", "4444444"}));

  // The default border is the paint colour as drawn: 20 is drawn as 15 in mode 7.
  SetScreenMode(7);
  // The circle holds 15, so a border compared as the raw 20 would never match it and the paint
  // would run out to (0, 0).
  DrawCircle(At(20, 20), 5, 15);
  FloodFill(At(20, 20), 20);
  EXPECT_EQ(Screen().At(20, 20), 15);
  EXPECT_EQ(Screen().At(0, 0), 0);
  // 20 + 5 = 25 is the circle's own right edge; any leak would move it.
  EXPECT_EQ(ExtentOf(Screen()).right, 25);
}

TEST_F(Drawing, FillsOfRandomScreensPaintTheRegionAndChargeItsRuns) {
  // A plain four-way search is the reference: the fill paints every pixel joined to the start
  // by pixels not of the border colour, a run for each stretch of the region along a row.
  std::mt19937 random(11);
  // The generator is seeded with a constant, so each run of the test sees the same 60 screens.
  for (int trial = 0; trial < 60; ++trial) {
    // Works out as 5, 13, 21, 29, 37 and 45 percent in turn, from wide open regions to small
    // broken ones.
    const int density = 5 + trial % 6 * 8;  // percent of border pixels
    // Even trials paint in the border colour and odd trials in a different one, since the two
    // cases leave different traces for the fill to follow.
    const uint8_t border = 4, paint = trial % 2 == 0 ? 4 : 9, other = 1;
    std::vector<uint8_t> before(320 * 200);
    for (uint8_t& p : before) p = int(random() % 100) < density ? border : (random() % 4 == 0 ? other : 0);
    const int sx = int(random() % 320), sy = int(random() % 200);
    // The start pixel is cleared so that it is never a border pixel, which would make the fill
    // paint nothing.
    before[size_t(sy) * 320 + size_t(sx)] = 0;
    // Overwrites the whole visible picture, so nothing from the previous trial remains and no
    // clear is needed.
    std::copy(before.begin(), before.end(), Screen().pixels.begin());

    std::vector<uint8_t> expected = before;
    std::vector<bool> region(before.size());
    std::vector<std::pair<int, int>> todo = {{sx, sy}};
    // Pixels are marked when they are queued, not when they are taken out, so each one enters the
    // list once.
    region[size_t(sy) * 320 + size_t(sx)] = true;
    while (!todo.empty()) {
      const auto [x, y] = todo.back();
      todo.pop_back();
      expected[size_t(y) * 320 + size_t(x)] = paint;
      for (const auto& [nx, ny] :
           {std::pair(x - 1, y), std::pair(x + 1, y), std::pair(x, y - 1), std::pair(x, y + 1)}) {
        if (nx < 0 || ny < 0 || nx >= 320 || ny >= 200) continue;
        const size_t i = size_t(ny) * 320 + size_t(nx);
        // Looks at the screen as it was before painting, so the reference does not depend on paint
        // already laid down.
        if (region[i] || before[i] == border) continue;
        region[i] = true;
        todo.push_back({nx, ny});
      }
    }
    int64_t runs = 0, painted = 0;
    for (size_t i = 0; i < region.size(); ++i) {
      painted += region[i];
      // A run begins at a region pixel whose left neighbour is outside the region. Column 0 always
      // begins a new one, even when the last pixel of the row above belongs to the region, and
      // testing it first also avoids reading index -1.
      runs += region[i] && (i % 320 == 0 || !region[i - 1]);
    }

    // When both colours are equal the border is passed as -1, which must fall back to the paint
    // colour. The odd trials name the border explicitly.
    const int16_t borderArgument = paint == border ? -1 : int16_t(border);
    EXPECT_EQ(CostOf([&] { FloodFill(At(sx, sy), int16_t(paint), borderArgument); }),
              cost::Us(40) + cost::Us(5) * runs + cost::Us(1) * painted)
        << "trial " << trial;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), Screen().pixels.begin())) << "trial " << trial;
  }
}

TEST_F(Drawing, FillOfAWholeScreenIsChargedPerRunAndPixel) {
  // A blank screen has no pixel of colour 1 to stop at, so each of the 200 rows is one run: 40 +
  // 1,000 + 64,000 = 65,040 µs.
  EXPECT_EQ(CostOf([] { FloodFill(At(160, 100), 1); }), cost::Us(40 + 5 * 200 + 64'000));
  EXPECT_EQ(ExtentOf(Screen()).count, 64'000);
  EXPECT_TRUE(HiddenBytesUntouched(Screen()));
}

TEST(CoordinateRounding, AgreesWithTheMathsLibrary) {
  // Halves, values on both sides of 2^23, and random bit patterns of every magnitude.
  std::vector<float> values = {0.5f,
                               1.5f,
                               2.5f,
                               -0.5f,
                               -1.5f,
                               -2.5f,
                               0.49999997f,
                               32767.5f,
                               -32768.5f,
                               8388607.5f,
                               -8388607.5f,
                               8388608.0f,
                               8388609.0f,
                               16777215.0f,
                               1e-40f,
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
  // A quarter is exact in binary, so the loop gathers no error and hits each tie between -40,000
  // and 40,000, beyond the 16-bit range on both sides.
  for (float v = -40000; v <= 40000; v += 0.25f) values.push_back(v);
  std::mt19937 random(7);
  // Treating raw 32-bit patterns as floats also produces subnormals, infinities and NaNs.
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(uint32_t(random())));
  for (const float v : values) {
    if (std::isnan(v)) {
      // NaN is not equal even to itself, so it needs its own check.
      EXPECT_TRUE(std::isnan(detail::RoundFloat(v)));
    } else {
      // The library function follows the current rounding mode, which by default sends ties to
      // even. Equality treats 0 and -0 as the same, so the sign of a zero result is not checked.
      ASSERT_EQ(detail::RoundFloat(v), std::rint(v)) << v;
    }
  }
}

TEST_F(Drawing, VerticalLinesOfAnyLengthSetTheirColumnAlone) {
  // Lengths around the four-pixel rounds a column is filled in, either way up, clipped or not.
  const struct {
    // The ends as passed to the call, in drawing order; the next two fields are the first and last
    // visible rows, both inclusive. For example, -4 to 2 shows as rows 0 to 2.
    int y1, y2;
    int top, bottom;
  } cases[] = {
      {3, 3, 3, 3},   {3, 4, 3, 4},   {5, 3, 3, 5},  {3, 6, 3, 6},         {3, 7, 3, 7},
      {11, 3, 3, 11}, {3, 12, 3, 12}, {-4, 2, 0, 2}, {196, 250, 196, 199},
  };
  for (const auto& c : cases) {
    ClearScreen();
    EXPECT_EQ(CostOf([&] { DrawLine(At(7, c.y1), At(7, c.y2), 5); }), cost::Us(15) + 50 * (c.bottom - c.top + 1));
    // Reads three columns so that the neighbours on both sides are checked as well.
    const Rows picture = Pixels(6, 0, 3, 200);
    for (int y = 0; y < 200; ++y) {
      const bool on = y >= c.top && y <= c.bottom;
      EXPECT_EQ(picture[size_t(y)], on ? ".5." : "...") << c.y1 << " to " << c.y2 << ", row " << y;
    }
  }
}

TEST_F(Drawing, PasteOfAWideBlockCombinesEachRowInPlace) {
  // A 3x2 block, ORed in at (10, 20): each row lands under the one before, nothing around it.
  const Rows stored = {"123", "456"};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) Put(x, y, stored[size_t(y)][size_t(x)] - '0');
  }
  SceneArray buffer;
  // Index 10 is the last element, so the array holds 11 elements of two bytes, or 22 bytes. The
  // block needs a 4-byte header and six pixels.
  AllocateArray(buffer, 0, 10, 2);
  CaptureBlock(At(0, 0), At(2, 1), buffer, 0);
  // Surrounds and fills the target with 8, a bit that none of the stored values 1 to 6 has, so
  // each combined pixel shows both of its sources.
  for (int y = 19; y < 23; ++y) {
    for (int x = 9; x < 14; ++x) Put(x, y, 8);
  }
  PasteBlock(At(10, 20), buffer, 0, 0);
  // Letters stand for attributes from 10 up: 8 with 2 gives 10, shown as a, and 8 with 6 gives 14,
  // shown as e.
  EXPECT_EQ(Pixels(9, 19, 5, 4), (Rows{"88888", "89ab8", "8cde8", "88888"}));
}

TEST_F(Drawing, CaptureWritesTheHeaderThenTheRowsAsOnScreen) {
  for (int y = 0; y < 8; ++y) Put(5, y, y + 1);
  SceneArray buffer;
  AllocateArray(buffer, 0, 300, 2);
  EXPECT_EQ(CostOf([&] { CaptureBlock(At(5, 0), At(5, 7), buffer, 0); }), cost::Us(20) + 8 * 100);
  const uint8_t* b = buffer.BytesFrom(0);
  // The header is the width in bits (one pixel is 8) and the height, two bytes each, low byte
  // first. The thirteenth byte lies just past the block and must still be 0.
  EXPECT_EQ(std::vector<uint8_t>(b, b + 13), (std::vector<uint8_t>{8, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_EQ(Screen().graphicsY, 7);

  // Corners in either order give the same block; the cursor stays at the second as given.
  Put(7, 3, 9);
  Put(6, 1, 4);
  CaptureBlock(At(7, 3), At(5, 1), buffer, 10);
  const uint8_t* c = buffer.BytesFrom(10);
  // Three pixels across are 24 bits. The rows come from screen rows 1 to 3, top first and left to
  // right, although the call named the bottom-right corner first.
  EXPECT_EQ(std::vector<uint8_t>(c, c + 13), (std::vector<uint8_t>{24, 0, 3, 0, 2, 4, 0, 3, 0, 0, 4, 0, 9}));
  EXPECT_EQ(Screen().graphicsX, 5);
  EXPECT_EQ(Screen().graphicsY, 1);
  EXPECT_EQ(buffer.Get<int16_t>(9), 0);  // nothing before the element is touched

  // The width word is little-endian: 40 pixels are 320 = 0x140.
  CaptureBlock(At(0, 0), At(39, 1), buffer, 0);
  EXPECT_EQ(buffer.Get<int16_t>(0), 320);
  EXPECT_EQ(buffer.Get<int16_t>(1), 2);
}

TEST_F(Drawing, PasteCombinesTheColumnWithTheScreen) {
  // Even rows hold 2 and odd rows 0, so pasting onto a column of 1s gives 3 and 1 by turns.
  for (int y = 0; y < 8; ++y) Put(5, y, y % 2 == 0 ? 2 : 0);
  for (int y = 40; y < 48; ++y) Put(5, y, 1);
  SceneArray buffer;
  AllocateArray(buffer, 0, 300, 2);
  CaptureBlock(At(5, 0), At(5, 7), buffer, 0);
  EXPECT_EQ(CostOf([&] { PasteBlock(At(5, 40), buffer, 0, 0); }), cost::Us(25) + 8 * 100);
  EXPECT_EQ(Pixels(5, 40, 1, 8), (Rows{"3", "1", "3", "1", "3", "1", "3", "1"}));
  EXPECT_EQ(Screen().graphicsX, 5);
  EXPECT_EQ(Screen().graphicsY, 40);

  // The block may touch the bottom-right corner.
  PasteBlock(At(319, 192), buffer, 0, 3);
  // Row 198 is the stored column's seventh value, a 2. The last row, 199, receives a 0, so it
  // could not show that the paste reached this far.
  EXPECT_EQ(Screen().At(319, 198), 2);
  EXPECT_TRUE(HiddenBytesUntouched(Screen()));
}

TEST_F(Drawing, TheFiveCombineActions) {
  // Screen 1100b, stored 1010b; in the 16-colour modes results keep their low four bits.
  const struct { int mode; int16_t action; int result; } cases[] = {
      {13, 0, 14}, {13, 1, 8}, {13, 2, 245}, {13, 3, 10}, {13, 4, 6},
      {7, 0, 14},  {7, 1, 8},  {7, 2, 5},    {7, 3, 10},  {7, 4, 6},
      {12, 2, 5},  {12, 4, 6},
  };
  // The actions in order are OR, AND, the stored value inverted, plain replacement, and XOR.
  // Inverting 10 gives 245 in eight bits and 5 once just four are kept.
  for (const auto& c : cases) {
    SetScreenMode(int16_t(c.mode));
    // The last pixel of the screen also checks that a block may end exactly on the right and
    // bottom edges.
    const int x = Screen().mode->width - 1, y = Screen().mode->height - 1;
    SceneArray buffer;
    AllocateArray(buffer, 0, 2, 2);
    Put(x, y, 10);
    CaptureBlock(At(x, y), At(x, y), buffer, 0);
    // The screen value changes after the capture, so the paste combines two different numbers.
    Put(x, y, 12);
    PasteBlock(At(x, y), buffer, 0, c.action);
    EXPECT_EQ(Screen().At(x, y), c.result) << "mode " << c.mode << " action " << c.action;
    FreeArray(buffer);
    SetScreenMode(c.mode == 13 ? 7 : 13);
  }
}

TEST(DrawingRefusals, EndTheRunWithTheirMessage) {
  // With an upper index of 1 the array has two elements, 4 bytes in all: room for the header and
  // for no pixel.
  const auto small = [](SceneArray& a, int16_t upper) { AllocateArray(a, 0, upper, 2); };
  const auto column = [](SceneArray& a) {
    AllocateArray(a, 0, 300, 2);
    CaptureBlock(At(0, 0), At(0, 7), a, 0);
  };
  // Writes a header by hand, so a paste can meet sizes that no capture produced. An upper index of
  // 4 gives 10 bytes, while 32 bits by 2 rows claims 4 + 8 = 12.
  const auto header = [](SceneArray& a, int16_t upper, int16_t widthBits, int16_t height) {
    AllocateArray(a, 0, upper, 2);
    a.Set<int16_t>(0, widthBits);
    a.Set<int16_t>(1, height);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    int mode;
    Service service;
    std::string_view message;
    // Receives an array that is still unallocated; each case allocates what it needs, and some
    // pass it on as it is.
    std::function<void(SceneArray&)> call;
  } cases[] = {
      {"circle colour -2", 13, Service::DrawCircle, kIllegalFunctionCall, [](SceneArray&) { DrawCircle(At(1, 1), 3, -2); }},
      {"negative radius", 13, Service::DrawCircle, kIllegalFunctionCall, [](SceneArray&) { DrawCircle(At(1, 1), -0.25f); }},
      {"radius 32767.5", 13, Service::DrawCircle, kOverflow, [](SceneArray&) { DrawCircle(At(1, 1), 32767.5f); }},
      {"radius 1e9", 13, Service::DrawCircle, kOverflow, [](SceneArray&) { DrawCircle(At(1, 1), 1e9f); }},
      {"radius NaN", 13, Service::DrawCircle, kOverflow, [nan](SceneArray&) { DrawCircle(At(1, 1), nan); }},
      {"single x 32767.5", 13, Service::DrawCircle, kOverflow, [](SceneArray&) { DrawCircle(At(32767.5f, 0.f), 1); }},
      {"integer x 40000", 13, Service::DrawLine, kOverflow, [](SceneArray&) { DrawLine(At(0, 0), At(40000, 0)); }},
      {"relative past 32767", 13, Service::DrawCircle, kOverflow,
       [](SceneArray&) {
         // The fill puts the cursor at the largest 16-bit coordinate, so the step of 1 that
         // follows goes past the range.
         FloodFill(At(32767, 0));
         DrawCircle(Step(1, 0), 1);
       }},
      {"circle in text mode", 3, Service::DrawCircle, kIllegalFunctionCall, [](SceneArray&) { DrawCircle(At(1, 1), 3); }},
      {"fill in text mode", 3, Service::FloodFill, kIllegalFunctionCall, [](SceneArray&) { FloodFill(At(1, 1)); }},
      {"line in text mode", 3, Service::DrawLine, kIllegalFunctionCall, [](SceneArray&) { DrawLine(At(1, 1), At(2, 2)); }},
      {"line shape 3", 13, Service::DrawLine, kIllegalFunctionCall, [](SceneArray&) { DrawLine(At(1, 1), At(2, 2), 1, -1, 3); }},
      {"line shape -1", 13, Service::DrawLine, kIllegalFunctionCall, [](SceneArray&) { DrawLine(At(1, 1), At(2, 2), 1, -1, -1); }},
      {"capture too small", 13, Service::CaptureBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 1); CaptureBlock(At(0, 0), At(0, 0), a, 0); }},
      {"capture past the end", 13, Service::CaptureBlock, kSubscriptOutOfRange,
       [small](SceneArray& a) { small(a, 1); CaptureBlock(At(0, 0), At(0, 0), a, 2); }},
      {"capture before the start", 13, Service::CaptureBlock, kSubscriptOutOfRange,
       [small](SceneArray& a) { small(a, 9); CaptureBlock(At(0, 0), At(0, 0), a, -1); }},
      {"capture into no array", 13, Service::CaptureBlock, kSubscriptOutOfRange,
       [](SceneArray& a) { CaptureBlock(At(0, 0), At(0, 0), a, 0); }},
      {"capture off the right", 13, Service::CaptureBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 300); CaptureBlock(At(310, 0), At(320, 5), a, 0); }},
      {"capture off the top", 13, Service::CaptureBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 300); CaptureBlock(At(3, 3), At(0, -1), a, 0); }},
      {"capture in text mode", 3, Service::CaptureBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 300); CaptureBlock(At(0, 0), At(0, 0), a, 0); }},
      {"paste to row 200", 13, Service::PasteBlock, kIllegalFunctionCall,
       [column](SceneArray& a) { column(a); PasteBlock(At(5, 193), a, 0, 3); }},
      {"paste to column 320", 13, Service::PasteBlock, kIllegalFunctionCall,
       [header](SceneArray& a) { header(a, 300, 16, 1); PasteBlock(At(319, 0), a, 0, 3); }},
      {"paste above the top", 13, Service::PasteBlock, kIllegalFunctionCall,
       [column](SceneArray& a) { column(a); PasteBlock(At(5, -1), a, 0, 3); }},
      {"paste width 0", 13, Service::PasteBlock, kIllegalFunctionCall,
       [header](SceneArray& a) { header(a, 300, 7, 1); PasteBlock(At(0, 0), a, 0, 3); }},
      {"paste height 0", 13, Service::PasteBlock, kIllegalFunctionCall,
       [header](SceneArray& a) { header(a, 300, 8, 0); PasteBlock(At(0, 0), a, 0, 3); }},
      {"paste header larger than the array", 13, Service::PasteBlock, kIllegalFunctionCall,
       [header](SceneArray& a) { header(a, 4, 32, 2); PasteBlock(At(0, 0), a, 0, 3); }},
      {"paste header of a negative height", 13, Service::PasteBlock, kIllegalFunctionCall,
       [header](SceneArray& a) { header(a, 300, 8, -1); PasteBlock(At(0, 0), a, 0, 3); }},
      {"paste without a header", 13, Service::PasteBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 1); PasteBlock(At(0, 0), a, 1, 3); }},
      {"paste action 5", 13, Service::PasteBlock, kIllegalFunctionCall,
       [column](SceneArray& a) { column(a); PasteBlock(At(0, 0), a, 0, 5); }},
      {"paste action -1", 13, Service::PasteBlock, kIllegalFunctionCall,
       [column](SceneArray& a) { column(a); PasteBlock(At(0, 0), a, 0, -1); }},
      {"paste past the end", 13, Service::PasteBlock, kSubscriptOutOfRange,
       [column](SceneArray& a) { column(a); PasteBlock(At(0, 0), a, 301, 3); }},
      {"paste in text mode", 3, Service::PasteBlock, kIllegalFunctionCall,
       [small](SceneArray& a) { small(a, 300); PasteBlock(At(0, 0), a, 0, 3); }},
  };
  for (const auto& c : cases) {
    // A machine starts in text mode 3, so the text mode cases set no mode at all.
    test::TestMachine fresh;
    if (c.mode != 3) SetScreenMode(int16_t(c.mode));
    for (int y = 0; y < 8; ++y) fresh.machine.screen.At(0, y) = 9;  // what a paste would spread
    SceneArray array;
    // Catches the end of the run that a refused call causes and keeps its exit status and report
    // for the checks.
    const test::Refusal r = test::CatchRefusal([&] { c.call(array); });
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.report, std::string(c.message) + " in module INTRO_NY at address " +
                            std::string(FailureAddress(c.service)))
        << c.what;
    const auto& px = fresh.machine.screen.pixels;
    // Exactly the eight pixels placed above must remain. A paste that drew before refusing would
    // add more of them, and a stray shape over them would leave fewer.
    EXPECT_EQ(std::count(px.begin(), px.end(), uint8_t{9}), 8) << c.what << ": a refused call drew";
  }
}

// Random arguments all over and around the screen, in every graphics mode: nothing may be
// drawn outside the screen or in an attribute the mode does not have.
TEST(DrawingRandomRun, StaysOnTheScreen) {
  std::mt19937 rng(0x5EED);
  // Both bounds are included. The fixed seed makes a run repeatable, though another standard
  // library may map the same seed to other numbers.
  auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (const int16_t mode : {13, 12, 7}) {
    test::TestMachine t;
    SetScreenMode(mode);
    ScreenState& s = t.machine.screen;
    const int w = s.mode->width, h = s.mode->height;
    const size_t pixelBytes = s.pixels.size();
    SceneArray buffer;
    // 16,384 elements of four bytes are 65,536 bytes. Captures start at element 100 at the latest,
    // which leaves 65,136.
    AllocateArray(buffer, 0, 16'383, 4);
    bool captured = false;
    // Mixes absolute and relative points, whole and fractional. The halves produce rounding ties
    // and the thirds values that are not exact in binary.
    auto point = [&]() -> Point {
      switch (any(0, 3)) {
        case 0: return At(any(-2 * w, 3 * w), any(-2 * h, 3 * h));
        case 1: return Step(any(-w, w), any(-h, h));
        case 2: return At(float(any(-w, 2 * w)) + 0.5f, float(any(-h, 2 * h)) - 0.25f);
        default: return Step(float(any(-w, w)) / 3.0f, float(any(-h, h)) / 3.0f);
      }
    };
    // Steps add up from call to call, so without the clamping below the cursor could drift past
    // 32,767 and end the run with an overflow.
    for (int i = 0; i < 500; ++i) {
      // Relative points stay near the screen.
      s.graphicsX = std::clamp(s.graphicsX, -w, 2 * w);
      s.graphicsY = std::clamp(s.graphicsY, -h, 2 * h);
      // Goes past 255 to exercise the cut to 8 bits, but no lower than -1, because a circle
      // refuses -2.
      const auto colour = int16_t(any(-1, 300));
      switch (any(0, 4)) {
        case 0: DrawCircle(point(), float(any(0, 4 * w)) / 4.0f, colour); break;
        case 1: FloodFill(point(), colour, int16_t(any(-1, 300))); break;
        case 2: DrawLine(point(), point(), colour, int16_t(any(-32768, 32767)), int16_t(any(0, 2))); break;
        case 3: {
          const int x = any(0, w - 1), y = any(0, h - 1);
          // Limits the block's height so that it fits the array. In mode 12 the rows differ by at
          // most 93, so a full-width block is 94 x 640 = 60,160 bytes plus its header.
          const int x2 = any(0, w - 1), y2 = std::clamp(any(0, h - 1), y - 60'000 / w, y + 60'000 / w);
          CaptureBlock(At(x, y), At(x2, y2), buffer, int16_t(any(0, 100)));
          captured = true;
          break;
        }
        default: {
          if (!captured) break;
          const int16_t element = int16_t(any(0, 100));
          // Captures at different elements overlap, so these four bytes may be pixels of a later
          // block. The size is therefore read back and checked before use.
          const uint8_t* header = buffer.BytesFrom(element);
          const int bw = (header[0] | header[1] << 8) / 8, bh = header[2] | header[3] << 8;
          // Leaves out sizes that the paste would refuse, since a refusal would end the run.
          if (bw < 1 || bh < 1 || bw > w || bh > h) break;
          if (4 + int64_t(bw) * bh > buffer.BytesLeftFrom(element)) break;
          // The ranges keep the whole block on the screen; a paste is refused at the edges, not
          // clipped.
          PasteBlock(At(any(0, w - bw), any(0, h - bh)), buffer, element, int16_t(any(0, 4)));
        }
      }
    }
    // The buffer must keep its size, because the range taken next is measured from it.
    ASSERT_EQ(s.pixels.size(), pixelBytes);
    const auto visibleEnd = s.pixels.begin() + ptrdiff_t(size_t(w) * size_t(h));
    EXPECT_TRUE(std::all_of(s.pixels.begin(), visibleEnd, [&](uint8_t v) { return v <= s.mode->highestAttribute; }))
        << "mode " << mode;
    EXPECT_TRUE(HiddenBytesUntouched(s)) << "mode " << mode;
    // Makes sure something was drawn, since a blank screen would pass the checks above.
    EXPECT_GT(ExtentOf(s).count, 0);
  }
}

}  // namespace
}  // namespace gw
