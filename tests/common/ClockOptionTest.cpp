// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/ClockOption.h"

#include <gtest/gtest.h>

#include <ctime>

namespace gw {
namespace {

TEST(ClockOption, ReadsTimesOfDayAsHundredths) {
  // Hundredths count from midnight: 7:05:09 is ((7 * 60 + 5) * 60 + 9) * 100 = 2'550'900, and the
  // last case is one short of a full day's 8'640'000.
  const struct {
    const char* text;
    int64_t hundredths;
  } cases[] = {
      {"00:00:00", 0},
      {"12:00:00", 4'320'000},
      {"7:05:09", 2'550'900},
      {"07:05:09.04", 2'550'904},
      // One digit after the point is tenths, as people write it.
      {"12:00:00.5", 4'320'050},
      {"1:02:03.7", 372'370},
      {"23:59:59.99", 8'639'999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseClock(c.text), c.hundredths) << c.text;
  }
}

TEST(ClockOption, RefusesWhatIsNotATimeOfDay) {
  // The hour may have one digit, but "12:0:00" shows that minutes may not. Blanks at either end
  // are refused, not trimmed.
  for (const char* text : {"24:00:00", "12:60:00", "12:00:60", "12:00", "12:00:00.", "12:00:00.100", "12:00:00,5", "12:00:00.a", "12:0:00", "-1:00:00",
                           " 12:00:00", "12:00:00 ", "123:00:00", "1a:00:00", "12-00-00", "noon", ""}) {
    EXPECT_FALSE(ParseClock(text).has_value()) << "'" << text << "'";
  }
  EXPECT_EQ(ClockProblem("noon"),
            "--clock wants a time of day HH:MM:SS or HH:MM:SS.cc, from 00:00:00 to 23:59:59.99, not 'noon'");
}

TEST(ClockOption, LocalTimeIsTheHostsTimeOfDay) {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const int64_t expected = ((int64_t(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 100;
  // Read after `expected`, which drops the fraction of its second, so the value normally lies at
  // or a little above it. If midnight falls between the two, the count restarts near 0.
  const int64_t read = LocalTimeHundredths();
  // Within two seconds, or just past midnight.
  EXPECT_TRUE((read >= expected && read < expected + 200) || read < 200) << read << " against " << expected;
}

}  // namespace
}  // namespace gw
