// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "platform/Timer.h"

namespace gw {
namespace {

// Pins the timer arithmetic to worked values: tick moments in nanoseconds, the search for the next
// tick, pause lengths in ticks and the time of day. TickNs and FirstTickAfter are also checked
// against each other, so the two must round alike or the boundary cases fail.
TEST(Timer, TicksFallOnTheRoundedUpNanosecond) {
  EXPECT_EQ(TickNs(0), 0);
  EXPECT_EQ(TickNs(1), 54'925'402);  // 65536e9 / 1193182 = 54925401.15...
  EXPECT_EQ(TickNs(100), 5'492'540'116);
}

TEST(Timer, FirstTickAfterIsStrictlyLater) {
  EXPECT_EQ(FirstTickAfter(0), 1);
  EXPECT_EQ(FirstTickAfter(TickNs(65) - 1), 65);
  EXPECT_EQ(FirstTickAfter(TickNs(65)), 66);
  // This moment lies between tick 64 at 3'515'225'674 ns and tick 65 at 3'570'151'076 ns.
  EXPECT_EQ(FirstTickAfter(3'518'015'000), 65);
}

// Far into a run (up to 290 years of virtual time) the tick moments stay exact, in 64-bit steps.
TEST(Timer, TicksStayExactForLongRuns) {
  EXPECT_EQ(TickNs(1'193'182), 65'536'000'000'000);  // one tick's length times its denominator
  EXPECT_EQ(TickNs(1'000'000'000), 54'925'401'154'224'587);
  EXPECT_EQ(TickNs(167'000'000'000), 9'172'541'992'755'505'866);
  EXPECT_EQ(FirstTickAfter(1'000'000'000'000'000'000), 18'206'512'452);
  EXPECT_EQ(FirstTickAfter(9'000'000'000'000'000'000), 163'858'612'061);
  for (const int64_t k : {int64_t(2), int64_t(1'193'181), int64_t(1'193'183), int64_t(123'456'789'012),
                          int64_t(167'000'000'000)}) {
    EXPECT_EQ(FirstTickAfter(TickNs(k)), k + 1) << k;
    EXPECT_EQ(FirstTickAfter(TickNs(k) - 1), k) << k;
  }
}

TEST(Timer, PauseTicksAreEighteenPerSecondPlusAFifthRounded) {
  // Three seconds are 54.6 ticks and give 55, seven are 127.4 and give 127; 0, -1 and 131072
  // seconds give 0.
  const struct { int32_t seconds; int64_t ticks; } cases[] = {
      {1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {7, 127}, {8, 146}, {131071, 18 * 131071 + 26214},
      {0, 0}, {-1, 0}, {131072, 0}};
  for (const auto& c : cases) EXPECT_EQ(PauseTicks(c.seconds), c.ticks) << c.seconds;
}

TEST(Timer, TimeOfDayAddsVirtualTimeAndWrapsAtMidnight) {
  EXPECT_EQ(TimeOfDayHundredths(4'320'000, 26'693'744'961), 4'322'669);
  // One hundredth is 10'000'000 ns, so the day's last hundredth steps to 0.
  EXPECT_EQ(TimeOfDayHundredths(kHundredthsPerDay - 1, 10'000'000), 0);
  EXPECT_EQ(TimeOfDayHundredths(0, 9'999'999), 0);
}

}  // namespace
}  // namespace gw
