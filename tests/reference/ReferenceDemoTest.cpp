// SPDX-License-Identifier: GPL-2.0-or-later
// The reference held to known values, so that when it and the library disagree the reference
// is not the first suspect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "reference/ReferenceDemo.h"

namespace {

using namespace gw::reference;

// Holds the reference's random numbers, clock, star projection, wave rows and screen operations to
// fixed values. Rows and Inked turn pixels into something a test can compare: Rows gives one
// string per pixel row, with '.' for attribute 0 and '#' for the rest, and Inked looks at one text
// cell. The screen tests set a mode first, since a new Screen has no pixels to draw into.
std::vector<std::string> Rows(const Screen& s, int x0, int y0, int w, int h) {
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string line;
    for (int x = x0; x < x0 + w; ++x) line += s.At(x, y) == 0 ? '.' : '#';
    rows.push_back(line);
  }
  return rows;
}

// Whether any pixel of a text cell is set (40-column modes).
bool Inked(const Screen& s, int row, int column) {
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (s.At(8 * (column - 1) + x, 8 * (row - 1) + y) != 0) return true;
    }
  }
  return false;
}

TEST(ReferenceRandom, SequenceAndSeedingGiveKnownValues) {
  RandomSequence r;
  EXPECT_EQ(r.Next(), 11'837'123 / 16'777'216.0f);
  EXPECT_EQ(r.Next(), 0.5334240198135376f);
  EXPECT_EQ(r.Next(), 0.5795186161994934f);

  RandomSequence one;
  one.Seed(1.0);
  // The start state's low byte is 0, so just the folded bytes of 1.0 remain.
  EXPECT_EQ(one.state, 0x3FF000u);
  EXPECT_EQ(one.Next(), 0.7648736834526062f);

  RandomSequence afterDraw;
  afterDraw.Next();
  afterDraw.Seed(1.0);
  // One draw leaves the low byte at 0xC3, and seeding keeps it.
  EXPECT_EQ(afterDraw.state, 0x3FF0C3u);
  EXPECT_EQ(afterDraw.Next(), 11'442'298 / 16'777'216.0f);

  RandomSequence noon;
  noon.Seed(43'200.5);
  EXPECT_EQ(noon.Next(), 0.7998010516166687f);
}

TEST(ReferenceClock, SecondsAreSinglePrecisionAndTheRingReadingWrapsAtMidnight) {
  EXPECT_EQ(ClockSecondsAt(((12 * 60 + 34) * 60 + 56) * 100 + 27), 45'296.26953125f);
  EXPECT_EQ(ClockSecondsAt(4'320'050), 43'200.5f);
  EXPECT_EQ(RingClockHundredths(4'320'000), 4'322'669);
  // 8'639'999 + 2669 passes the day's 8'640'000 hundredths by 2668.
  EXPECT_EQ(RingClockHundredths(8'639'999), 2668);
}

TEST(ReferenceRing, NoonSeedsTheFirstPassAtItsKnownCentreAndRadius) {
  RandomSequence r;
  r.Seed(double(ClockSecondsAt(RingClockHundredths(12 * 360'000))));
  for (int i = 0; i < 3; ++i) r.Next();  // the ramp choices
  // Plain double is enough here: a 24-bit fraction times at most 320 is exact in it.
  auto draw = [&r](int n) { return int(std::floor(double(r.Next()) * n)) + 1; };
  const int cx = draw(320), cy = draw(200), radius = draw(250);
  EXPECT_EQ(cx, 211);
  EXPECT_EQ(cy, 98);
  EXPECT_EQ(radius, 81);
}

TEST(ReferenceStarfield, KnownStarsLandWhereExpected) {
  EXPECT_EQ(SpreadX(0), 0.5);
  // The cosine of 0 is 1, so this is 0.5 plus the single-precision 0.4.
  EXPECT_EQ(SpreadY(0), 0.9000000059604645);
  const struct {
    double x, y, z;
    int64_t nx, ny;
    int colour;
  } cases[] = {
      {50, -25, 0, 189, 74, 25},   // started at depth -5
      {0, 0, 100, 160, 100, 31},   // on the axis
      {99, 99, 100, 299, 351, 31}, // row off the screen
      {0, 0, -100, 160, 100, 19},
      {1, 0, -29, 160, 100, 23},   // 160.5: ties go to even
      {3, 0, -29, 162, 100, 23},   // 161.5
  };
  for (const auto& c : cases) {
    const StarPoint p = ProjectStar(c.x, c.y, c.z, SpreadX(0), SpreadY(0));
    EXPECT_EQ(p.x, c.nx) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(p.y, c.ny) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(StarColour(c.z), c.colour) << c.z;
  }
}

TEST(ReferenceStarfield, DepthColoursFollowTheGreyTable) {
  // First and last depth of each colour band.
  const int bands[][3] = {{-100, -96, 19}, {-95, -79, 20}, {-78, -62, 21}, {-61, -45, 22}, {-44, -28, 23},
                          {-27, -11, 24},  {-10, 6, 25},   {7, 23, 26},    {24, 40, 27},   {41, 57, 28},
                          {58, 74, 29},    {75, 91, 30},   {92, 100, 31}};
  // Seventeen depths share a colour, apart from the shorter bands at both ends. Depth -96 gives
  // 19.47 and rounds to 19, while -95 gives 19.53 and rounds to 20.
  for (const auto& b : bands) {
    EXPECT_EQ(StarColour(b[0]), b[2]) << b[0];
    EXPECT_EQ(StarColour(b[1]), b[2]) << b[1];
  }
}

TEST(ReferenceScroller, WaveRowsAtKnownPositions) {
  EXPECT_EQ(WaveAmp(0), 0.0);
  // With zero strength all three wave terms vanish and the row is the base, 100.
  EXPECT_EQ(WaveRow(200, 0, WaveAmp(0)), 100);
  const double amp = WaveAmp(150);
  // The angle is 150 * 3.142 / 300 = 1.571, just past a quarter turn, so the sine falls slightly
  // short of 1.
  EXPECT_NEAR(amp, 0.9999999793, 1e-10);
  EXPECT_EQ(WaveRow(100, 150, amp), 129);
  EXPECT_EQ(WaveRow(310, 150, amp), 70);
}

TEST(ReferenceScreen, CircleOfRadiusThreeAndItsFill) {
  Screen s;
  s.SetMode(13);
  s.Circle(10, 10, 3, 40);
  // Five rows high for seven columns wide, because a vertical reach of 3 scales to 2.
  const std::vector<std::string> outline = {".#####.", "#.....#", "#.....#", "#.....#", ".#####."};
  EXPECT_EQ(Rows(s, 7, 8, 7, 5), outline);
  EXPECT_EQ(s.At(10, 10), 0);

  s.Fill(10, 10, 40);
  // The empty row above and below shows that the paint did not leak through the outline.
  const std::vector<std::string> filled = {".......", ".#####.", "#######", "#######", "#######", ".#####.", "......."};
  EXPECT_EQ(Rows(s, 7, 7, 7, 7), filled);

  // A copied Screen has its own pixels, so it keeps the state from before the three fills.
  Screen untouched = s;
  s.Fill(10, 8, 40);    // starts on the border colour
  s.Fill(-1, 10, 41);   // starts off the screen
  s.Fill(320, 10, 41);
  EXPECT_EQ(s.Snapshot("").pixels, untouched.Snapshot("").pixels);
}

TEST(ReferenceScreen, CircleSpansWithTheModeAspect) {
  Screen s;
  s.SetMode(13);
  s.Circle(100, 100, 10, 5);
  // Start values beyond the screen's edges, so an empty picture fails the checks below.
  int minX = 999, maxX = -1, minY = 999, maxY = -1;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (s.At(x, y) == 0) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  }
  EXPECT_EQ(minX, 90);
  EXPECT_EQ(maxX, 110);
  // The radius of 10 reaches 8 rows each way, (213 * 10 + 128) / 256, but the full 10 columns.
  EXPECT_EQ(minY, 92);
  EXPECT_EQ(maxY, 108);

  Screen one;
  one.SetMode(13);
  one.Circle(5, 5, 1, 7);
  // A reach of 1 still scales to 1, so the smallest circle is not flattened.
  EXPECT_EQ(Rows(one, 4, 4, 3, 3), (std::vector<std::string>{".#.", "#.#", ".#."}));
}

TEST(ReferenceScreen, TextFittingRuleAndWrap) {
  Screen s;
  s.SetMode(7);
  s.Locate(1, 20);
  s.PrintLine(std::string(29, 'x'));  // does not fit: starts on row 2
  // From column 20 there are 21 cells, too few for 29 characters, so row 1 stays empty.
  EXPECT_FALSE(Inked(s, 1, 20));
  EXPECT_TRUE(Inked(s, 2, 1));
  EXPECT_TRUE(Inked(s, 2, 29));
  EXPECT_FALSE(Inked(s, 2, 30));

  s.Locate(5, 20);
  s.PrintLine(std::string(21, 'x'));  // fills the row exactly
  EXPECT_TRUE(Inked(s, 5, 20));
  EXPECT_TRUE(Inked(s, 5, 40));
  s.PrintLine("y");  // the line end from the pending wrap moved down one row only
  EXPECT_TRUE(Inked(s, 6, 1));
  EXPECT_FALSE(Inked(s, 7, 1));
}

TEST(ReferenceScreen, LineEndOnTheLastRowScrollsTheViewportOnly) {
  Screen s;
  s.SetMode(7);
  s.Locate(2, 1);
  s.PrintText("a");
  s.Locate(25, 1);
  s.PrintLine("z");  // drawn on row 25, then the viewport (rows 1 to 24) scrolls
  // The "a" printed on row 2 has moved up one row with the scroll.
  EXPECT_TRUE(Inked(s, 1, 1));
  EXPECT_FALSE(Inked(s, 2, 1));
  EXPECT_TRUE(Inked(s, 25, 1));
  s.PrintLine("w");  // the cursor stayed on row 24
  // The "w" was printed on row 24 and its own line end scrolled it up to 23, leaving row 24 blank.
  EXPECT_TRUE(Inked(s, 23, 1));
  EXPECT_FALSE(Inked(s, 24, 1));
}

}  // namespace
