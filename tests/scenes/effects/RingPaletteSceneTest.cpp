// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>

#include "driver/RunDemo.h"
#include "platform/Timer.h"
#include "scenes/Scenes.h"
#include "scenes/effects/RunWatcher.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::TestMachine;

MachineSettings ClockAt(int64_t hundredths) {
  MachineSettings settings;
  settings.clockAtStartHundredths = hundredths;
  return settings;
}

// Draws n from the generator as the rings do: a whole number from 1 to n.
int Draw(int n) { return int(double(Random()) * n) + 1; }

// The first pass's six draws for a clock reading at the start of the scene, worked out on a
// separate machine with the generator alone.
struct FirstPass {
  std::array<int, 3> choices{};  // red, green, blue
  int centreX = 0, centreY = 0, startRadius = 0;
};
FirstPass FirstPassFor(int64_t clockHundredths) {
  TestMachine scratch(ClockAt(clockHundredths));
  SeedRandom(double(ClockSeconds()));
  FirstPass pass;
  for (int& choice : pass.choices) choice = Draw(5);
  pass.centreX = Draw(320);
  pass.centreY = Draw(200);
  pass.startRadius = Draw(250);
  return pass;
}

// The generator state after seeding from the clock and `draws` draws.
uint32_t StateAfter(int64_t clockHundredths, int draws) {
  TestMachine scratch(ClockAt(clockHundredths));
  SeedRandom(double(ClockSeconds()));
  for (int i = 0; i < draws; ++i) Random();
  return scratch.machine.randomState;
}

// Runs the scene; the exit status when it ended the program, nothing when it returned.
std::optional<int> RunRings() {
  try {
    RingPaletteScene();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return std::nullopt;
}

// The colour of the k-th ring of a pass (k = 0 at the start radius): 32 up to 92 and back,
// each turning value once per turn.
int RingColour(int k) {
  const int m = k % 120;
  return m <= 60 ? 32 + m : 152 - m;
}

// Checks the rings of a first pass along the horizontal ray from its centre that stays on screen.
void ExpectRingsAlongRay(const ScreenState& s, int cx, int cy, int startRadius) {
  const int dir = cx + startRadius + 1 <= 319 ? 1 : -1;
  ASSERT_TRUE(dir == 1 || cx - startRadius - 1 >= 0) << "the ray leaves the screen";
  for (int r = startRadius; r >= 1; --r) {
    EXPECT_EQ(s.pixels[size_t(cy * 320 + cx + dir * r)], RingColour(startRadius - r)) << "radius " << r;
  }
  EXPECT_EQ(s.pixels[size_t(cy * 320 + cx)], RingColour(startRadius - 1)) << "centre";
  EXPECT_EQ(s.pixels[size_t(cy * 320 + cx + dir * (startRadius + 1))], 0) << "just outside";
}

TEST(RingPaletteScene, FirstPassAtNoonIsCentredOn211And98WithRadius81) {
  // 12:00:00 plus the 26.69 s the demo takes to reach the rings.
  TestMachine t(ClockAt(4'322'669));
  t.display.PlanKey({0, "k"});
  ASSERT_EQ(RunRings(), 0);
  const ScreenState& s = t.machine.screen;
  ExpectRingsAlongRay(s, 211, 98, 81);
  // Left edge of the outer circle (w = 32, x = 33), and its top 67 rows up (81 x 213/256).
  EXPECT_EQ(test::PixelRows(s, 129, 98, 3, 1), std::vector<std::string>{".wx"});
  EXPECT_EQ(s.pixels[size_t(30 * 320 + 211)], 0);
  EXPECT_NE(s.pixels[size_t(31 * 320 + 211)], 0);
}

TEST(RingPaletteScene, RingColoursTurnAtNinetyTwoAndThirtyTwoOncePerTurn) {
  // A clock whose first pass is wide enough to turn at 92 and back at 32.
  int64_t clock = 0;
  FirstPass pass;
  for (int64_t second = 0; second < 3600 && clock == 0; ++second) {
    pass = FirstPassFor(4'320'000 + 100 * second);
    const bool rayFits = pass.centreX + pass.startRadius + 1 <= 319 || pass.centreX - pass.startRadius - 1 >= 0;
    if (pass.startRadius >= 130 && rayFits && pass.centreX <= 319 && pass.centreY <= 199) clock = 4'320'000 + 100 * second;
  }
  ASSERT_NE(clock, 0);
  TestMachine t(ClockAt(clock));
  t.display.PlanKey({0, "k"});
  ASSERT_EQ(RunRings(), 0);
  ExpectRingsAlongRay(t.machine.screen, pass.centreX, pass.centreY, pass.startRadius);
}

TEST(RingPaletteScene, EachRampChoiceGivesItsLevelsOnEntries30To92) {
  // Level of a component at attribute a (n = a - 29) for ramp choices 1 to 5.
  const auto level = [](int choice, int n) {
    switch (choice) {
      case 1: return n;
      case 2: return n / 2;
      case 3: return n / 4;
      case 4: return 3 * n / 4;
      default: return 1;
    }
  };
  // Sample levels at attributes 30, 31, 32, 33 and 92, per choice.
  const int samples[5][5] = {{1, 2, 3, 4, 63}, {0, 1, 1, 2, 31}, {0, 0, 0, 1, 15}, {0, 1, 2, 3, 47}, {1, 1, 1, 1, 1}};
  for (int choice = 1; choice <= 5; ++choice) {
    const int n[] = {1, 2, 3, 4, 63};
    for (int i = 0; i < 5; ++i) ASSERT_EQ(level(choice, n[i]), samples[choice - 1][i]);
  }

  std::set<int> seen;
  for (int64_t second = 0; second < 600 && seen.size() < 5; ++second) {
    const int64_t clock = 4'320'000 + 100 * second;
    const FirstPass pass = FirstPassFor(clock);
    if (seen.count(pass.choices[0]) != 0) continue;
    seen.insert(pass.choices[0]);
    TestMachine t(ClockAt(clock));
    t.display.PlanKey({0, "k"});
    ASSERT_EQ(RunRings(), 0);
    const auto& palette = t.machine.screen.palette;
    for (int a = 30; a <= 92; ++a) {
      const Rgb6 c = palette[size_t(a)];
      EXPECT_EQ(c.r, level(pass.choices[0], a - 29)) << "red choice " << pass.choices[0] << " at " << a;
      EXPECT_EQ(c.g, level(pass.choices[1], a - 29)) << "green choice " << pass.choices[1] << " at " << a;
      EXPECT_EQ(c.b, level(pass.choices[2], a - 29)) << "blue choice " << pass.choices[2] << " at " << a;
    }
    EXPECT_EQ(palette[29], DefaultPalette()[29]);
    EXPECT_EQ(palette[93], DefaultPalette()[93]);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(RingPaletteScene, AKeyEndsTheProgramAfterThePassItWasWaitingFor) {
  const int64_t clock = 4'322'669;
  struct Case {
    const char* what;
    int keyAfterPoll;  // -1 no key, 0 waiting before the scene, else just after that poll
    int passes;
    bool endsProgram;
    size_t keysLeft;
  };
  const Case cases[] = {
      {"no key", -1, 13, false, 0},
      {"waiting before the scene", 0, 1, true, 0},
      {"during pass 12", 11, 12, true, 0},
      {"during pass 13, which is never followed by a poll", 12, 13, false, 1},
  };
  for (const Case& c : cases) {
    TestMachine t(ClockAt(clock));
    test::RunWatcher watcher(t.machine);
    if (c.keyAfterPoll == 0) t.display.PlanKey({0, "k"});
    watcher.onKeyPoll = [&](int poll, int64_t atNs) {
      if (poll == c.keyAfterPoll) t.display.PlanKey({atNs + 1, "k"});
    };
    const std::optional<int> status = RunRings();
    EXPECT_EQ(status.has_value(), c.endsProgram) << c.what;
    EXPECT_EQ(status.value_or(0), 0) << c.what;
    EXPECT_EQ(watcher.pollNs.size(), size_t(std::min(c.passes, 12))) << c.what;
    EXPECT_EQ(t.machine.randomState, StateAfter(clock, 6 * c.passes)) << c.what;
    t.machine.CollectKeys(t.machine.Now());
    EXPECT_EQ(t.machine.keys.Size(), c.keysLeft) << c.what;
  }
}

TEST(RingPaletteScene, AKeyBeforeTheRingsEndsTheDemoAfterTheFirstPassWithStatusZero) {
  TestMachine t;
  test::RunWatcher watcher(t.machine);
  t.display.PlanKey({1'000'000'000, "k"});  // during the opening notice
  EXPECT_EQ(RunProgram(t.machine, RunDemo), 0);
  EXPECT_EQ(watcher.started, (std::vector<std::string>{"notice", "loading", "title", "face", "ring"}));
  ASSERT_EQ(watcher.endScreens.count("ring"), 1u);
  EXPECT_EQ(watcher.endScreens.at("ring").mode, 13);
  const int64_t clock = TimeOfDayHundredths(t.machine.Settings().clockAtStartHundredths, watcher.startNs.at("ring"));
  EXPECT_EQ(t.machine.randomState, StateAfter(clock, 6));
}

TEST(RingPaletteScene, TheDemoStartedAtNoonSeedsTheRingsFromTheClockAt43226_69) {
  TestMachine t(ClockAt(4'320'000));
  test::RunWatcher watcher(t.machine);
  // When the rings are done, a key cuts the rest of the demo short.
  uint32_t stateAfterRings = 0;
  watcher.onSceneStart = [&](std::string_view name, int64_t atNs) {
    if (name != "figure") return;
    stateAfterRings = t.machine.randomState;
    t.display.PlanKey({atNs, "k"});
  };
  EXPECT_EQ(RunProgram(t.machine, RunDemo), 0);
  EXPECT_EQ(watcher.startNs.at("ring"), 26'693'744'961);
  EXPECT_EQ(stateAfterRings, StateAfter(4'322'669, 78));
}

}  // namespace
}  // namespace gw
