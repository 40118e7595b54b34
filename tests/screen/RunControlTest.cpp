// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/Timer.h"
#include "screen/Services.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::TestMachine;

// Checks how a run waits and how it ends: Pause, the key buffer, EndProgram and the failure
// report. The clock is simulated, so a wait of a minute costs no real time and end times can be
// compared to the nanosecond. Pause ends on a timer tick, on a key, or when the display says no
// more keys can come. Tests of the end go through RunProgram, which turns the ending into a status
// and restores the startup text mode.
constexpr int64_t kSecond = 1'000'000'000;

TEST(Pause, EndsOnTheTickCountedFromTheNextTick) {
  TestMachine t;
  // Ticks are about 54.925 ms apart, so tick 64, at about 3,515.2 ms, has just passed and 65 is
  // the next. Two seconds make 36 ticks, and 65 + 36 - 1 = 100.
  t.machine.Charge(3'518'015'000);  // where the notice's hold loops end
  Pause(2);
  EXPECT_EQ(t.machine.Now(), 5'492'540'116);  // tick 65 counts as one, tick 100 ends it
}

TEST(Pause, LastsEighteenTicksASecondPlusAFifth) {
  // The count is 18.2 ticks a second, rounded to the nearest: 3 seconds give 54.6, so 55, and 4
  // give 72.8, so 73.
  const struct { int32_t seconds; int64_t ticks; } cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}};
  for (const auto& c : cases) {
    TestMachine t;
    const int64_t startTick = FirstTickAfter(0);
    Pause(c.seconds);
    // The first tick after the start already counts as one, hence the - 1.
    EXPECT_EQ(t.machine.Now(), TickNs(startTick + c.ticks - 1)) << c.seconds;
  }
}

TEST(Pause, AKeyDuringThePauseEndsItAtOnceAndStaysWaiting) {
  TestMachine t;
  t.display.PlanKey({1 * kSecond, "k"});
  Pause(2);
  EXPECT_EQ(t.machine.Now(), 1 * kSecond);
  // Pause notices the key without taking it, so the next poll still gets it.
  EXPECT_EQ(PollKey(), "k");
  EXPECT_EQ(PollKey(), "");
}

TEST(Pause, AKeyAtTheMomentThePauseStartsEndsIt) {
  TestMachine t;
  t.machine.Charge(kSecond / 2);
  // A key planned for the very moment the pause starts counts as pressed during it. The next test
  // covers one pressed earlier, which does not cut the pause short.
  t.display.PlanKey({kSecond / 2, "a"});
  Pause(3);
  EXPECT_EQ(t.machine.Now(), kSecond / 2);
}

TEST(Pause, AKeyBeforeThePauseIsOnlyBuffered) {
  TestMachine t;
  t.display.PlanKey({kSecond / 4, "a"});
  t.machine.Charge(kSecond / 2);
  const int64_t start = t.machine.Now();
  Pause(1);
  // The full 18 ticks pass although a key is waiting: the first tick after the start plus 17 more.
  EXPECT_EQ(t.machine.Now(), TickNs(FirstTickAfter(start) + 17));
  EXPECT_EQ(PollKey(), "a");
}

TEST(Pause, ShiftEndsThePauseButEntersNothing) {
  TestMachine t;
  t.display.PlanKey({kSecond, ""});
  Pause(4);
  EXPECT_EQ(t.machine.Now(), kSecond);
  EXPECT_EQ(PollKey(), "");
}

TEST(Pause, WithoutATimeLimitWaitsForAKeyOnly) {
  // Zero and negative values set no limit. 131,072 is 2 * 65,536, so its low 16 bits are zero, and
  // it waits just as 0 does.
  for (int32_t n : {0, -5, 131072}) {
    TestMachine t;
    t.display.PlanKey({40 * kSecond, "x"});
    Pause(n);
    EXPECT_EQ(t.machine.Now(), 40 * kSecond) << n;
  }
  // When no key can come any more, the wait is over at once.
  TestMachine t;
  t.machine.Charge(kSecond);
  Pause(0);
  EXPECT_EQ(t.machine.Now(), kSecond);
}

TEST(Pause, FramesKeepComingWhileItWaits) {
  TestMachine t;
  Pause(1);
  // Shows the frames still due up to the current time, so the count is complete. The pause ends at
  // tick 18, about 0.989 s, which gives 69 whole frame periods plus the frame at 0, 70 in all.
  t.machine.PresentDueFrames();
  // One frame a 1/70 s from 0 up to the end of the pause, each exactly once.
  EXPECT_EQ(t.display.FramesPresented(), t.machine.Now() * 70 / kSecond + 1);
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsFurtherOnes) {
  TestMachine t;
  for (int i = 0; i < 20; ++i) t.display.PlanKey({i, std::string(1, char('a' + i))});
  t.machine.Charge(100);
  std::string taken;
  // An empty result ends the loop, so it stops once the fifteen kept keys are taken.
  for (std::string k = PollKey(); !k.empty(); k = PollKey()) taken += k;
  EXPECT_EQ(taken, "abcdefghijklmno");
}

TEST(EndProgram, EndsWithStatusZeroAndTheStartupTextModeComesBack) {
  HeadlessDisplay display;
  Machine machine(display);
  const int status = RunProgram(machine, [] {
    SetScreenMode(13);
    EndProgram();
    SetScreenMode(12);  // never reached
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(machine.screen.mode->isStartupText);
  // Two mode changes at 30 ms each: into mode 13, and back to text at the end.
  EXPECT_EQ(machine.Now(), 30'000'000 + 30'000'000);
}

TEST(FailureReport, PrintsItsLinesAndEndsWithStatusOne) {
  HeadlessDisplay display;
  display.PlanKey({2 * kSecond, "q"});
  Machine machine(display);
  const int status = RunProgram(machine, [] {
    SetScreenMode(12);
    Locate(3, 10);
    PrintText("before");
    try {
      // Mode 12 has 30 rows, so row 31 is refused. The report is on the screen by the time the
      // exception arrives here.
      Locate(31, 1);
    } catch (const ProgramEnd&) {
      // Read the screen as the report left it, then let the end go on.
      const auto rows = test::ScreenText(CurrentMachine().screen);
      EXPECT_EQ(rows[2], "         before");
      // The cursor stood after "before" on row 3, so the report starts on a row of its own.
      // ScreenText counts from 0, which makes rows[3] the fourth row.
      EXPECT_EQ(rows[3], "Illegal function call in module INTRO_NY at address " + std::string(FailureAddress(Service::Locate)));
      EXPECT_EQ(rows[4], "");
      EXPECT_EQ(rows[5], "Hit any key to return to system");
      EXPECT_EQ(CurrentMachine().screen.textRow, 7);
      // The exception must go on to RunProgram, which takes the status from it.
      throw;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_GE(machine.Now(), 2 * kSecond);  // it waited for the key
  EXPECT_TRUE(machine.screen.mode->isStartupText);
}

TEST(FailureReport, DiscardsWaitingKeysBeforeItsKeyWait) {
  HeadlessDisplay display;
  // This key is already down when the refusal comes. If it were kept, the wait would end at once
  // instead of at 60 s.
  display.PlanKey({1, "a"});
  display.PlanKey({60 * kSecond, "b"});
  Machine machine(display);
  const int status = RunProgram(machine, [] {
    SetScreenMode(7);
    SetForeground(99);
  });
  EXPECT_EQ(status, 1);
  EXPECT_GE(machine.Now(), 60 * kSecond);  // the waiting "a" did not end the wait
}

// A headless display whose user asks to quit once a frame from `quitAtNs` on has been shown.
class QuittingDisplay : public HeadlessDisplay {
 public:
  explicit QuittingDisplay(int64_t quitAtNs) : quitAtNs_(quitAtNs) {}
  void Present(const Frame& frame) override {
    HeadlessDisplay::Present(frame);
    // Once set, the flag stays set, and from then on the display also says that no more keys will
    // come, so a wait without a time limit can finish.
    if (frame.atNs >= quitAtNs_) quit_ = true;
  }
  bool KeysMayStillCome() override { return !quit_; }
  bool QuitRequested() override { return quit_; }

 private:
  int64_t quitAtNs_;
  bool quit_ = false;
};

TEST(FailureReport, QuittingWhileItWaitsStillEndsWithStatusOne) {
  QuittingDisplay display(kSecond / 10);
  Machine machine(display);
  // No key is planned, so quitting is what ends the report's wait, and the status of the failure
  // must survive it.
  EXPECT_EQ(RunProgram(machine, [] { SetForeground(-3); }), 1);
}

TEST(EndProgram, QuittingEndsWithStatusZero) {
  QuittingDisplay display(kSecond / 10);
  Machine machine(display);
  // Five seconds would be 91 ticks, nearly 5 s. Ending below one second shows that the quit cut
  // the pause short.
  EXPECT_EQ(RunProgram(machine, [] { Pause(5); }), 0);
  EXPECT_LT(machine.Now(), kSecond);
}

TEST(FailureReport, AddressesAreFixedAndWellFormed) {
  for (Service s : {Service::SetScreenMode, Service::SetForeground, Service::Locate, Service::DrawCircle,
                    Service::AllocateArray}) {
    const std::string_view a = FailureAddress(s);
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[4], ':');
    // The form is four hexadecimal digits, a colon and four more, with letters in upper case.
    for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 7u, 8u}) EXPECT_TRUE(std::isxdigit(a[i]) && !std::islower(a[i])) << a;
  }
  EXPECT_NE(FailureAddress(Service::Locate), FailureAddress(Service::SetForeground));
}

}  // namespace
}  // namespace gw
