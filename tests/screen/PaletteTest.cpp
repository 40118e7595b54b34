// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "headless/HeadlessDisplay.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

// Checks that SetPaletteEntry changes only the colour table, never the pixels that refer to it,
// and which entries and colours it accepts. The first test paints pixels, changes their colour,
// and looks at both the screen state and the next frame shown. Later tests cover the
// sixteen-colour modes and the refusals. A mode must be selected first, because it decides how an
// attribute is checked.
TEST(Palette, ChangesShowAtOnceAndTouchNoPixel) {
  test::TestMachine t;
  OwnedFrame last;
  // Keeps an owned copy of the latest frame, so it can be examined after the call that showed it.
  t.display.SetFrameSink([&](const Frame& f) { last = OwnedFrame::Of(f); });
  SetScreenMode(13);
  for (int x = 0; x < 10; ++x) t.machine.screen.At(x, 0) = 1;
  const std::vector<uint8_t> pixels = t.machine.screen.pixels;

  const int64_t before = t.machine.Now();
  SetPaletteEntry(1, 0);
  EXPECT_EQ(t.machine.Now() - before, cost::Us(8));
  EXPECT_EQ(t.machine.screen.palette[1], (Rgb6{0, 0, 0}));
  // The next frame shown carries the change.
  t.machine.Charge(cost::Us(20'000));
  // The 20 ms just charged exceed a frame's 1/70 s, about 14.3 ms, so a frame is due when this
  // call runs.
  SelectVideoSegment(0xA000);
  EXPECT_EQ(last.palette[1], (Rgb6{0, 0, 0}));
  EXPECT_EQ(last.At(3, 0), 1);
  EXPECT_EQ(t.machine.screen.pixels, pixels);

  // A colour of -1 is accepted and leaves the entry as it was.
  SetPaletteEntry(1, -1);
  EXPECT_EQ(t.machine.screen.palette[1], (Rgb6{0, 0, 0}));
  // Red is in the lowest byte, then green, then blue: 3 + 512 + 65,536 is 0x010203, which gives
  // red 3, green 2, blue 1.
  SetPaletteEntry(2, 3 + 256 * 2 + 65536 * 1);
  EXPECT_EQ(t.machine.screen.palette[2], (Rgb6{3, 2, 1}));
  // In mode 13 only the low eight bits of the attribute count, so -2 becomes 254 and 261 becomes
  // 5.
  SetPaletteEntry(-2, 0x3F3F3F);  // attribute 254
  EXPECT_EQ(t.machine.screen.palette[254], (Rgb6{63, 63, 63}));
  SetPaletteEntry(256 + 5, 0x3F);  // attribute 5
  EXPECT_EQ(t.machine.screen.palette[5], (Rgb6{63, 0, 0}));

  // Re-selecting the current mode keeps the changes; another mode brings the defaults back.
  SetScreenMode(13);
  EXPECT_EQ(t.machine.screen.palette[1], (Rgb6{0, 0, 0}));
  SetScreenMode(12);
  SetScreenMode(13);
  EXPECT_EQ(t.machine.screen.palette, DefaultPalette());
}

TEST(Palette, SixteenColourModesHaveSixteenEntries) {
  for (const int16_t mode : {7, 12}) {
    test::TestMachine t;
    SetScreenMode(mode);
    SetPaletteEntry(15, 0x000A00);
    EXPECT_EQ(t.machine.screen.palette[15], (Rgb6{0, 10, 0})) << mode;
    SetPaletteEntry(15, -1);  // no change
    EXPECT_EQ(t.machine.screen.palette[15], (Rgb6{0, 10, 0})) << mode;
  }
}

TEST(Palette, RefusalsEndTheRunWithTheirMessage) {
  // A component above 63 is refused in any of the three bytes: 64, 0x4000 and 0x400000 each put 64
  // into one of them. So are bits above the third byte and negatives other than -1. Modes 7 and 12
  // do not wrap the attribute as mode 13 does, so 255 and -1 are refused there.
  const struct { int16_t mode, attribute; int32_t colour; } cases[] = {
      {13, 1, 64},         {13, 1, 0x4000},     {13, 1, 0x400000}, {13, 1, 0x3F3F40},
      {13, 1, 0x7FFFFFFF}, {13, 1, INT32_MIN},  {13, 1, -2},       {13, 0, 0x1000000},
      {12, 16, 0},         {12, 255, 0},        {12, -1, 0},       {7, 16, 0x3F},
      // An entry the mode does not have is refused even when no change is asked.
      {12, 16, -1},        {12, 255, -1},       {12, -1, -1},      {7, 16, -1},
  };
  for (const auto& c : cases) {
    test::TestMachine t;
    SetScreenMode(c.mode);
    const test::Refusal r = test::CatchRefusal([&] { SetPaletteEntry(c.attribute, c.colour); });
    EXPECT_EQ(r.status, 1) << c.mode << " " << c.attribute << " " << c.colour;
    EXPECT_EQ(r.report, "Illegal function call in module INTRO_NY at address " +
                            std::string(FailureAddress(Service::SetPaletteEntry)));
  }
}

}  // namespace
}  // namespace gw
