// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "frontends/host/Checkpoints.h"
#include "frontends/host/Seeking.h"

namespace gw {
namespace {

constexpr int64_t kS = 1'000'000'000;

TEST(Checkpoints, RunsPackAndUnpackToTheSameBytes) {
  std::mt19937 random(7);
  std::vector<std::vector<uint8_t>> cases = {{}, {5}, {5, 5}, {1, 2}, std::vector<uint8_t>(300, 9)};
  // Noise, long runs, and runs of every length around the code's limits, mixed.
  for (int c = 0; c < 50; ++c) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < 5000) {
      const size_t run = random() % 3 == 0 ? 1 + random() % 300 : 1;
      bytes.insert(bytes.end(), run, uint8_t(random() % (c % 2 ? 3 : 256)));
    }
    cases.push_back(bytes);
  }
  for (const std::vector<uint8_t>& bytes : cases) {
    const std::vector<uint8_t> packed = PackRuns(bytes);
    EXPECT_EQ(UnpackRuns(packed, bytes.size()), bytes);
    EXPECT_LE(packed.size(), bytes.size() + bytes.size() / 128 + 1);
  }
  EXPECT_EQ(PackRuns(std::vector<uint8_t>(64000, 1)).size(), 2 * ((64000 + 128) / 129));
}

TEST(Checkpoints, KeyHistoriesOfOneRunAgreeUpToWhereTheEarlierAsked) {
  const KeyEvent a{2 * kS, "a"}, b{5 * kS, "b"}, shift{5 * kS, ""};
  struct Case {
    KeyHistory x, y;
    bool same;
  };
  const Case cases[] = {
      {{{}, 1 * kS}, {{a}, 3 * kS}, true},   // the later got a key after the earlier asked
      {{{}, 3 * kS}, {{a}, 4 * kS}, false},  // the earlier asked past that key and got none
      {{{a}, 3 * kS}, {{a, b}, 6 * kS}, true},
      {{{a}, 3 * kS}, {{b}, 6 * kS}, false},  // another first key
      {{{a, b}, 6 * kS}, {{a, shift}, 6 * kS}, false},
      {{{a}, 3 * kS}, {{a}, 3 * kS}, true},
      {{{a, b}, 6 * kS}, {{a}, 7 * kS}, false},  // the later lacks a key the earlier had
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameRun(c.x, c.y), c.same) << c.x.askedUntilNs << " " << c.y.askedUntilNs;
    EXPECT_EQ(SameRun(c.y, c.x), c.same);
  }
}

// A checkpoint at `atNs` (the machine's moment, the next frame due then) of a 70 fps run.
Checkpoint At(int64_t atNs, size_t scene, bool inLoop) {
  Checkpoint c;
  c.machine.nowNs = atNs;
  c.machine.frameIndex = (atNs * 70 + kS - 1) / kS;
  c.machine.screen.pixels.assign(1000, uint8_t(atNs / kS));
  c.scene = scene;
  if (inLoop) c.loop = 1;
  return c;
}

TEST(Checkpoints, TheNearestIsTheLatestBeforeTheTargetOfTheSameKeys) {
  Checkpoints store;
  store.ForRun(4'320'000, 70);
  const KeyEvent key{10 * kS, "x"};
  store.Add(At(0, 0, false), {{}, 0});
  store.Add(At(5 * kS, 1, false), {{}, 5 * kS});
  store.Add(At(8 * kS, 1, true), {{}, 8 * kS});
  store.Add(At(12 * kS, 1, true), {{key}, 12 * kS});
  EXPECT_EQ(store.Count(), 4u);
  EXPECT_FALSE(store.Due(8'500'000'000, {{}, 8'500'000'000}));  // this second has one
  EXPECT_TRUE(store.Due(9'500'000'000, {{}, 9'500'000'000}));

  auto nearest = [&](int64_t atNs, std::vector<KeyEvent> keys) {
    std::optional<Checkpoints::Found> found = store.Nearest(SeekTarget{atNs, std::nullopt, false}, keys);
    return found ? found->checkpoint.machine.nowNs : -1;
  };
  EXPECT_EQ(nearest(20 * kS, {key}), 12 * kS);
  EXPECT_EQ(nearest(20 * kS, {}), 8 * kS);  // without the key, the one that had it is another run's
  EXPECT_EQ(nearest(20 * kS, {{9 * kS, "y"}}), 8 * kS);
  EXPECT_EQ(nearest(20 * kS, {{7 * kS, "y"}}), 5 * kS);  // a key before 8 s: that one is another run's
  EXPECT_EQ(nearest(8 * kS, {key}), 8 * kS);             // the frame of 8 s comes after it
  EXPECT_EQ(nearest(7'985'714'286, {key}), 5 * kS);      // that of 7.9857 s was shown before it
  // A scene target starts from a checkpoint before that scene, or at its very start.
  std::optional<Checkpoints::Found> scene = store.Nearest(SeekTarget{0, 1, false}, {key});
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->checkpoint.machine.nowNs, 5 * kS);
  EXPECT_EQ(scene->checkpoint.machine.screen.pixels, std::vector<uint8_t>(1000, 5));

  // A run without the key keeps a checkpoint past it: the one with the key goes.
  store.Add(At(13 * kS, 1, true), {{}, 13 * kS});
  EXPECT_EQ(store.Count(), 4u);
  EXPECT_EQ(nearest(20 * kS, {key}), 8 * kS);
  EXPECT_EQ(nearest(20 * kS, {}), 13 * kS);
  // Another clock is another run.
  store.ForRun(0, 70);
  EXPECT_EQ(store.Count(), 0u);
}

TEST(Checkpoints, AVeryLongRunIsThinnedOutWithinTheBudget) {
  Checkpoints store;
  store.ForRun(0, 70);
  std::mt19937 random(3);
  // Screens that pack badly, a checkpoint a second for long enough to pass the budget twice.
  int64_t atNs = 0;
  size_t added = 0;
  while (added * 64'000 < 2 * Checkpoints::kBudgetBytes) {
    Checkpoint c = At(atNs, 7, true);
    c.machine.screen.pixels.resize(64'000);
    for (uint8_t& p : c.machine.screen.pixels) p = uint8_t(random());
    store.Add(std::move(c), {{}, atNs});
    atNs += kS;
    ++added;
  }
  EXPECT_LE(store.Bytes(), Checkpoints::kBudgetBytes);
  EXPECT_LT(store.Count(), added);
  // The latest are all there; the earliest are further apart.
  for (int64_t back = 1; back <= 20; ++back) {
    std::optional<Checkpoints::Found> f = store.Nearest(SeekTarget{atNs - back * kS + 1, std::nullopt, false}, {});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->checkpoint.machine.nowNs, atNs - back * kS);
  }
  std::optional<Checkpoints::Found> early = store.Nearest(SeekTarget{60 * kS, std::nullopt, false}, {});
  ASSERT_TRUE(early);
  EXPECT_LT(early->checkpoint.machine.nowNs, 59 * kS);
}

}  // namespace
}  // namespace gw
