// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "driver/RunDemo.h"
#include "screen/Services.h"
#include "support/SceneRecorder.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::SceneRecorder;

// Plays the whole demo on a headless display with scripted key presses and checks what a recorder
// collects: scene names, order, lengths, exact moments, pixels and palettes. A test builds a
// DemoRun with its keys, calls Run once and then reads the scenes, the status or the machine.
// Moments are nanoseconds of the machine's own clock, so a run repeats exactly and some can be
// compared to the last digit.
constexpr int64_t kSecond = 1'000'000'000;

// Runs the whole demo headless with the given keys (the scroller runs until one comes).
struct DemoRun {
  // The display is declared before the machine because members are built in this order and the
  // machine is built from it. Destruction goes the other way, so the machine goes before the
  // display and the recorder.
  HeadlessDisplay display;
  SceneRecorder scenes;
  Machine machine;
  int status = -1;

  explicit DemoRun(std::vector<KeyEvent> keys = {}, int64_t clockHundredths = kDefaultClockHundredths)
      : display(std::move(keys)), machine(display, MachineSettings{clockHundredths, 70, std::nullopt}) {
    machine.observer = &scenes;
  }
  DemoRun& Run() {
    status = RunProgram(machine, RunDemo);
    return *this;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& s : scenes.scenes) names.push_back(s.name);
    return names;
  }
  // Seconds from the scene's start to its end, or -1 when no such scene was recorded, which fails
  // the length checks below.
  double Length(const char* name) const {
    const auto* s = scenes.Find(name);
    return s ? double(s->endNs - s->startNs) / 1e9 : -1;
  }
};

std::vector<std::string> TextOf(const OwnedFrame& frame) {
  ScreenState s;
  s.mode = FindMode(frame.mode);
  s.pixels = frame.pixels;
  return test::ScreenText(s);
}

TEST(RunDemo, NoticeStandsInLightBlueWithItsFirstLineMovedToRowEleven) {
  DemoRun run({{60 * kSecond, " "}});  // ends the program after the ring effect's first pass
  run.Run();
  const auto* notice = run.scenes.Find("notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->endNs, 5'492'540'116);
  const auto text = TextOf(notice->screen);
  // Rows count from 1 and text from 0. The expected line stays empty outside rows 11, 12 and 14,
  // so stray text fails as well.
  for (int row = 1; row <= 25; ++row) {
    std::string expected;
    if (row == 11) expected = "This is our first demo ever and we have";
    if (row == 12) expected = " programed it in frobul so we beg you";
    if (row == 14) expected = "        be nice to us  /Plinkvex";
    EXPECT_EQ(text[size_t(row - 1)], expected) << "row " << row;
  }
  ScreenState s;
  s.mode = FindMode(7);
  s.pixels = notice->screen.pixels;
  EXPECT_EQ(test::CellColour(s, 11, 1), 9);
  EXPECT_EQ(test::CellColour(s, 14, 9), 9);
}

TEST(RunDemo, ScenesFollowTheReferencePcsPace) {
  DemoRun run({{70 * kSecond, " "}});
  run.Run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"notice", "loading", "title", "face", "ring", "figure",
                                                   "starfield", "scroller"}));
  EXPECT_NEAR(run.Length("notice"), 5.5, 0.05);
  EXPECT_NEAR(run.Length("loading"), 10.0, 0.1);
  EXPECT_NEAR(run.Length("title"), 8.2, 0.1);
  EXPECT_NEAR(run.Length("face"), 3.0, 0.1);
  EXPECT_NEAR(run.Length("figure"), 12.9, 0.15);
  EXPECT_NEAR(run.Length("starfield"), 10.9, 0.2);
  // The ring effect reads the clock the moment it starts.
  EXPECT_EQ(run.scenes.Find("ring")->startNs, 26'693'744'961);
  EXPECT_TRUE(run.machine.screen.mode->isStartupText);
}

TEST(RunDemo, AKeyBeforeTheRingEffectEndsTheProgramAfterItsFirstPass) {
  // The keys fall in the notice (1 ns and 4 s), early in loading (5.6 s), in the title (20 s) and
  // in the face (25 s).
  for (int64_t at : {int64_t(1), 4 * kSecond, 5'600'000'000, 20 * kSecond, 25 * kSecond}) {
    DemoRun run({{at, "k"}});
    run.Run();
    EXPECT_EQ(run.status, 0) << at;
    EXPECT_EQ(run.Names().back(), "ring") << at;
  }
}

TEST(RunDemo, AKeyDuringThePauseEndsItAtOnce) {
  DemoRun run({{5 * kSecond, "k"}});  // during the notice's two-second pause
  run.Run();
  // Undisturbed, the notice ends at 5,492,540,116 ns, so exactly 5 s shows that the key cut the
  // pause.
  EXPECT_EQ(run.scenes.Find("notice")->endNs, 5 * kSecond);
  EXPECT_EQ(run.scenes.Find("loading")->startNs, 5 * kSecond);
}

TEST(RunDemo, AKeyDuringTheFigureOrStarfieldEndsTheScrollerBeforeItsFirstFrame) {
  // An undisturbed run supplies the start moments. The later runs are the same up to their key, so
  // one second after a start lies inside that scene.
  DemoRun probe({{70 * kSecond, " "}});
  probe.Run();
  const auto* figure = probe.scenes.Find("figure");
  const auto* starfield = probe.scenes.Find("starfield");
  for (int64_t at : {figure->startNs + kSecond, starfield->startNs + kSecond}) {
    DemoRun run({{at, "k"}});
    run.Run();
    ASSERT_EQ(run.Names().back(), "scroller");
    const auto* scroller = run.scenes.Find("scroller");
    // The scroller only selected its mode, built its text and blacked two entries before its key test.
    EXPECT_LT(scroller->endNs - scroller->startNs, kSecond / 100);
    EXPECT_EQ(scroller->screen.pixels, run.scenes.Find("starfield")->screen.pixels);
  }
}

TEST(RunDemo, TheSameArgumentsGiveTheSameSnapshots) {
  DemoRun a({{90 * kSecond, " "}}, 8 * 360'000 + 1234);
  DemoRun b({{90 * kSecond, " "}}, 8 * 360'000 + 1234);
  a.Run();
  b.Run();
  // Stops here on a difference, because the loop uses a's count to index b.
  ASSERT_EQ(a.scenes.scenes.size(), b.scenes.scenes.size());
  for (size_t i = 0; i < a.scenes.scenes.size(); ++i) {
    EXPECT_EQ(a.scenes.scenes[i].screen.pixels, b.scenes.scenes[i].screen.pixels) << a.scenes.scenes[i].name;
    EXPECT_EQ(a.scenes.scenes[i].screen.palette, b.scenes.scenes[i].screen.palette) << a.scenes.scenes[i].name;
    EXPECT_EQ(a.scenes.scenes[i].endNs, b.scenes.scenes[i].endNs);
  }
  EXPECT_EQ(a.machine.Now(), b.machine.Now());
}

}  // namespace
}  // namespace gw
