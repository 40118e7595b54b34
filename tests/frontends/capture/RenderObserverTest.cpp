// SPDX-License-Identifier: GPL-2.0-or-later
// The render's observer: the key that ends the scroller, and the timeline's numbers.
#include <gtest/gtest.h>

#include "frontends/capture/RenderObserver.h"

namespace gw {
namespace {

TEST(RenderObserver, ScrollerKeyGoesDownAtThePollAfterTheNthFrame) {
  for (int64_t n : {0, 1, 5}) {
    HeadlessDisplay display;
    RenderObserver observer(display, {.snapshots = {}, .timeline = nullptr, .scrollerFrames = n});
    // Polls before the scroller (the ring effect's) plan nothing.
    observer.SceneStarts("ring", 0);
    for (int i = 0; i < 20; ++i) observer.KeyPolled(100 + i);
    EXPECT_FALSE(display.KeysMayStillCome()) << n;
    observer.SceneStarts("scroller", 1000);
    for (int64_t poll = 0; poll <= n; ++poll) observer.KeyPolled(2000 + 10 * poll);
    // The (n+1)-th poll found a key at its own moment, ready at once.
    std::optional<KeyEvent> key = display.NextKeyEvent(2000 + 10 * n);
    ASSERT_TRUE(key.has_value()) << n;
    EXPECT_EQ(key->atNs, 2000 + 10 * n);
    EXPECT_FALSE(key->code.empty());
    for (int i = 0; i < 5; ++i) observer.KeyPolled(5000 + i);
    EXPECT_FALSE(display.KeysMayStillCome()) << "only one key, n = " << n;
  }
}

TEST(RenderObserver, TimelineSecondsRoundToTheMicrosecond) {
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {{0, "0.000000"},           {499, "0.000000"},          {500, "0.000001"},
               {5'492'540'116, "5.492540"}, {999'999'500, "1.000000"}, {123'000'000'000, "123.000000"}};
  for (const auto& c : cases) EXPECT_EQ(VirtualSeconds(c.ns), c.text) << c.ns;
}

}  // namespace
}  // namespace gw
