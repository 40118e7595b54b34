// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/host/Pacing.h"
#include "frontends/host/TypedKeys.h"

namespace gw {
namespace {

constexpr int64_t kMs = 1'000'000;

class TestClock : public RealClock {
 public:
  int64_t NowNs() override { return now; }
  int64_t now = 0;
};

// The run's clock from real 1000 ms on, at virtual 0.
struct Typing {
  Typing() {
    clock.now = 1000 * kMs;
    pacing.Start(0);
  }
  TestClock clock;
  Pacing pacing{clock};
  TypedKeys typed{pacing};
};

TEST(TypedKeys, AModifierHeldWhileTheRunGoesOnIsLateAndKeepsTheMomentItWentDown) {
  Typing t;
  // Ctrl goes down at 100 ms; the run asks for keys every frame while it is held 200 ms.
  t.clock.now = 1100 * kMs;
  t.typed.ModifierDown("Ctrl", t.clock.now);
  for (int64_t at = 100 * kMs; at <= 300 * kMs; at += 14 * kMs) {
    t.clock.now = 1000 * kMs + at;
    EXPECT_FALSE(t.typed.KeyBy(at)) << at;
  }
  EXPECT_FALSE(t.typed.Late());
  t.typed.ModifierUp("Ctrl");
  // Alone after all: it belongs at 100 ms, which the run has passed, so it is never given in
  // place; it is taken, at its moment, for the run to be played again with it.
  EXPECT_TRUE(t.typed.Late());
  EXPECT_FALSE(t.typed.KeyBy(400 * kMs));
  const std::vector<KeyEvent> taken = t.typed.TakeAll();
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].atNs, 100 * kMs);
  EXPECT_EQ(taken[0].code, "");
  EXPECT_FALSE(t.typed.Late());
}

TEST(TypedKeys, AModifierKnownAloneBeforeTheRunPassedItsMomentIsGivenAtIt) {
  Typing t;
  // The run waits for a key up to 1 s: Shift down at 50 ms, then 'A' at 80 ms.
  t.typed.ModifierDown("Shift", 1050 * kMs);
  t.typed.ModifierDown("Shift", 1060 * kMs);  // its auto-repeat
  EXPECT_FALSE(t.typed.ReadyBy(1000 * kMs));
  t.typed.Add(1080 * kMs, "A");
  EXPECT_FALSE(t.typed.Late());
  EXPECT_TRUE(t.typed.ReadyBy(50 * kMs));
  const std::optional<KeyEvent> shift = t.typed.KeyBy(1000 * kMs);
  ASSERT_TRUE(shift);
  EXPECT_EQ(shift->atNs, 50 * kMs);
  const std::optional<KeyEvent> a = t.typed.KeyBy(1000 * kMs);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->atNs, 80 * kMs);
  EXPECT_EQ(a->code, "A");
  EXPECT_FALSE(t.typed.KeyBy(1000 * kMs));
}

TEST(TypedKeys, AChordTakesTheModifiersHeldForItHoweverLongTheyWereHeld) {
  Typing t;
  t.typed.ModifierDown("Alt", 1010 * kMs);
  t.typed.ModifierDown("Shift", 1020 * kMs);
  for (int64_t at = 0; at <= 5000 * kMs; at += 100 * kMs) t.typed.KeyBy(at);
  t.typed.Chord();
  t.typed.ModifierUp("Alt");
  t.typed.ModifierUp("Shift");
  EXPECT_FALSE(t.typed.Late());
  EXPECT_FALSE(t.typed.Holding());
  EXPECT_TRUE(t.typed.TakeAll().empty());
  // The page lost the keyboard with Alt held: the desktop's Alt+Tab.
  t.typed.ModifierDown("Alt", 6000 * kMs);
  t.typed.Blur();
  t.typed.ModifierUp("Alt");
  EXPECT_TRUE(t.typed.TakeAll().empty());
}

TEST(TypedKeys, AModifierThatGoesDownDuringThePauseBelongsToTheMomentTheClockStandsAt) {
  Typing t;
  t.clock.now = 1500 * kMs;
  t.pacing.Pause();
  t.clock.now = 3000 * kMs;
  t.typed.ModifierDown("Ctrl", t.clock.now);
  t.typed.Add(3100 * kMs, "x");
  t.clock.now = 4000 * kMs;
  const int64_t since = t.pacing.Resume();
  t.typed.Postpone(since, t.clock.now);
  const std::vector<KeyEvent> taken = t.typed.TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].atNs, 500 * kMs);
  EXPECT_EQ(taken[1].atNs, 500 * kMs);
  EXPECT_EQ(taken[1].code, "x");
}

}  // namespace
}  // namespace gw
