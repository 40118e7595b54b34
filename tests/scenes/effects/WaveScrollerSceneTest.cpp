// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/RunDemo.h"
#include "platform/Glyphs.h"
#include "scenes/Scenes.h"
#include "scenes/effects/RunWatcher.h"
#include "scenes/effects/WaveScrollerScene.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::TestMachine;

constexpr uint8_t kLeftover = 25;  // stands for the starfield's last picture

// Mode 13 already current with every pixel at kLeftover, as the starfield could leave it.
void PrepareScreen(TestMachine& t) {
  SetScreenMode(13);
  std::fill(t.machine.screen.pixels.begin(), t.machine.screen.pixels.begin() + 64'000, kLeftover);
}

// Runs the scroller until it has drawn `frames` frames (a key goes down at the next poll) and
// returns the moments of its polls.
std::vector<int64_t> RunScroller(TestMachine& t, int frames) {
  test::RunWatcher watcher(t.machine);
  watcher.onKeyPoll = [&](int poll, int64_t atNs) {
    if (poll == frames + 1) t.display.PlanKey({atNs, "k"});
  };
  WaveScrollerScene();
  return watcher.pollNs;
}

uint8_t PixelAt(const ScreenState& s, int x, int y) { return s.pixels[size_t(y * 320 + x)]; }

// Nothing outside the hidden text row and columns 0 to 310 below row 10 has changed.
void ExpectLeftoversKept(const ScreenState& s) {
  for (int y = 8; y < 200; ++y) {
    for (int x = y < 10 ? 0 : 311; x < 320; ++x) ASSERT_EQ(PixelAt(s, x, y), kLeftover) << x << ", " << y;
  }
}

// Every built column: blanked to 1 from row 10 down, with the hidden row's column
// x + charShift pasted on it with OR at its wave row.
void ExpectWaveColumns(const ScreenState& s, double scrollPos) {
  const int charShift = int(scrollPos) % 8;
  const double waveAmp = WaveAmp(scrollPos);
  for (int x = 0; x <= 310; ++x) {
    const int row = WaveRow(x, scrollPos, waveAmp);
    for (int y = 10; y < 200; ++y) {
      const int inStrip = y - row;
      const int expected = inStrip >= 0 && inStrip < 8 ? 1 | PixelAt(s, x + charShift, inStrip) : 1;
      ASSERT_EQ(PixelAt(s, x, y), expected) << x << ", " << y;
    }
  }
}

TEST(WaveScrollerScene, WaveStrengthAndRowsAtScrollPos150AndAtRest) {
  TestMachine t;
  EXPECT_EQ(WaveAmp(0), 0.0);
  const double waveAmp = WaveAmp(150);
  EXPECT_NEAR(waveAmp, 0.9999999793, 1e-10);
  const struct { int32_t x; double scrollPos, waveAmp; int32_t row; } cases[] = {
      {100, 150, waveAmp, 129},  // from 129.588
      {310, 150, waveAmp, 70},   // from 70.815
      {0, 0, 0, 100},
      {155, 0, 0, 100},
      {310, 0, 0, 100},
  };
  for (const auto& c : cases) EXPECT_EQ(WaveRow(c.x, c.scrollPos, c.waveAmp), c.row) << c.x << " at " << c.scrollPos;
}

TEST(WaveScrollerScene, FirstFrameShowsOnlyBlack) {
  TestMachine t;
  PrepareScreen(t);
  RunScroller(t, 1);
  const ScreenState& s = t.machine.screen;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(s, x, y), 0) << x << ", " << y;
  }
  ExpectWaveColumns(s, 0);
  ExpectLeftoversKept(s);
  EXPECT_EQ(s.palette[1], Rgb6{});
  EXPECT_EQ(s.palette[2], Rgb6{});
  EXPECT_EQ(s.palette[3], (Rgb6{0, 42, 42}));
}

TEST(WaveScrollerScene, FrameAtScrollPos150ShowsTheMessageStartRidingTheWave) {
  TestMachine t;
  PrepareScreen(t);
  RunScroller(t, 151);  // scrollPos 0 to 150
  const ScreenState& s = t.machine.screen;
  // The hidden row holds characters 19 to 58: 36 spaces, then the message begins.
  EXPECT_EQ(test::ScreenText(s)[0], std::string(36, ' ') + "We l");
  EXPECT_EQ(test::CellColour(s, 1, 37), 2);
  ExpectWaveColumns(s, 150);
  // Column 310 shows pixel column 4 of the "l", pasted from row 70 down.
  for (int r = 0; r < 8; ++r) {
    const bool lit = (kGlyphs8x8['l'][size_t(r)] & (0x80 >> 4)) != 0;
    EXPECT_EQ(PixelAt(s, 310, 70 + r), lit ? 3 : 1) << r;
  }
  EXPECT_EQ(PixelAt(s, 310, 69), 1);
  EXPECT_EQ(PixelAt(s, 310, 78), 1);
  ExpectLeftoversKept(s);
}

TEST(WaveScrollerScene, WrapsAfterScrollPos2056AndStartsTheTextAgain) {
  const auto pictureAfter = [](int frames) {
    TestMachine t;
    PrepareScreen(t);
    RunScroller(t, frames);
    return t.machine.screen.pixels;
  };
  // A whole pass is scrollPos 0 to 2,056; the next one starts again at 0.
  EXPECT_TRUE(pictureAfter(2057 + 151) == pictureAfter(151));
}

TEST(WaveScrollerScene, DrawsAbout33FramesPerVirtualSecond) {
  TestMachine t;
  PrepareScreen(t);
  const std::vector<int64_t> polls = RunScroller(t, 66);
  ASSERT_EQ(polls.size(), 67u);
  const double framesPerSecond = 66 / (double(polls.back() - polls.front()) / 1e9);
  EXPECT_GT(framesPerSecond, 32.0);
  EXPECT_LT(framesPerSecond, 34.0);
  RecordProperty("frames_per_virtual_second", std::to_string(framesPerSecond));
}

TEST(WaveScrollerScene, AWaitingKeyEndsItBeforeAnythingIsDrawn) {
  TestMachine t;
  PrepareScreen(t);
  const std::vector<uint8_t> before = t.machine.screen.pixels;
  t.display.PlanKey({0, "k"});
  EXPECT_EQ(RunScroller(t, 1000).size(), 1u);
  EXPECT_TRUE(t.machine.screen.pixels == before);
  EXPECT_EQ(t.machine.screen.palette[1], Rgb6{});
  EXPECT_EQ(t.machine.keys.Size(), 0u);
  EXPECT_EQ(t.machine.arrayBytesInUse, 0);
}

TEST(WaveScrollerScene, AKeyDuringTheStarfieldEndsTheDemoOnTheStarfieldsLastPicture) {
  TestMachine t;
  test::RunWatcher watcher(t.machine);
  watcher.onSceneStart = [&](std::string_view name, int64_t atNs) {
    if (name == "starfield") t.display.PlanKey({atNs + 1'000'000'000, "k"});
  };
  EXPECT_EQ(RunProgram(t.machine, RunDemo), 0);
  ASSERT_EQ(watcher.started.back(), "scroller");
  ASSERT_EQ(watcher.endScreens.count("starfield"), 1u);
  ASSERT_EQ(watcher.endScreens.count("scroller"), 1u);
  EXPECT_TRUE(watcher.endScreens.at("scroller").pixels == watcher.endScreens.at("starfield").pixels);
  const int64_t scrollerStart = watcher.startNs.at("scroller");
  EXPECT_EQ(std::count_if(watcher.pollNs.begin(), watcher.pollNs.end(), [&](int64_t at) { return at >= scrollerStart; }), 1);
}

}  // namespace
}  // namespace gw
