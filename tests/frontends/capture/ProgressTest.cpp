// SPDX-License-Identifier: GPL-2.0-or-later
// The progress bar's line, from worked figures.
#include <gtest/gtest.h>

#include "frontends/capture/Progress.h"

namespace gw {
namespace {

TEST(Progress, BarShareFramesSpeedAndTimeLeft) {
  const struct {
    Progress::Figures figures;
    const char* line;
  } cases[] = {
      // A quarter of 120 s of virtual time done in 10 s: 3x real time, 90 s of virtual time
      // left at that speed is 30 s. The bar takes what the text leaves of 80 columns (79, so
      // that the cursor stays on the line): 25 cells, 6 of them done.
      {{.scene = "ring", .virtualNs = 30'000'000'000, .totalNs = 120'000'000'000, .frames = 2100, .totalFrames = 8400,
        .hostSeconds = 10, .width = 80},
       "ring      [######.....................]  25%  2100/8400 frames  3.0x  0:30 left"},
      // The share and the time left go by the pictures to encode, not by virtual time or frames:
      // half the frames written, but a quarter of the pictures encoded in 10 s leaves 30 s.
      {{.scene = "scroller", .virtualNs = 60'000'000'000, .totalNs = 120'000'000'000, .frames = 4200, .totalFrames = 8400,
        .work = 1000, .totalWork = 4000, .hostSeconds = 10, .width = 80},
       "scroller  [######.....................]  25%  4200/8400 frames  6.0x  0:30 left"},
      // Too early to judge the speed: no speed, no time left.
      {{.scene = "notice", .virtualNs = 1'000'000'000, .totalNs = 100'000'000'000, .frames = 70, .totalFrames = 7000,
        .hostSeconds = 0.1, .width = 80},
       "notice    [........................................]   1%  70/7000 frames"},
      // Done, on a narrow terminal: the bar keeps ten cells and the line is cut to fit.
      {{.scene = "scroller", .virtualNs = 4'000'000'000'000, .totalNs = 4'000'000'000'000, .frames = 10, .totalFrames = 10,
        .hostSeconds = 400, .width = 40},
       "scroller  [##########] 100%  10/10 fram"},
      // Length not known: the virtual time instead of a bar; hours in the time left.
      {{.scene = "title", .virtualNs = 20'500'000'000, .totalNs = 0, .frames = 1435, .totalFrames = 0, .hostSeconds = 2,
        .width = 80},
       "title        20.50 s  1435 frames  10.2x"},
  };
  for (const auto& c : cases) EXPECT_EQ(Progress::Line(c.figures), c.line);
  EXPECT_EQ(Clock(3725.4), "1:02:05");
  EXPECT_EQ(Clock(59.6), "1:00");
}

}  // namespace
}  // namespace gw
