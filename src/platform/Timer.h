// SPDX-License-Identifier: GPL-2.0-or-later
// The PC system timer and the time of day, measured on the virtual clock.
#pragma once

#include <cstdint>

namespace gw {

// Tick k of the 1193182 / 65536 Hz timer falls at this virtual nanosecond (rounded up).
int64_t TickNs(int64_t tick);

// The first tick that falls strictly after virtual moment `ns`.
int64_t FirstTickAfter(int64_t ns);

// How many ticks Pause(seconds) lasts: 18n + n/5 rounded (0 when it has no time limit).
int64_t PauseTicks(int32_t seconds);

constexpr int64_t kHundredthsPerDay = 8'640'000;
// 12:00:00: the clock a run shows at start unless told otherwise (tests, benchmarks, the reference).
constexpr int64_t kDefaultClockHundredths = 12 * 360'000;

// Time of day in hundredths of a second: the reading at start plus the virtual time elapsed,
// wrapping at midnight.
int64_t TimeOfDayHundredths(int64_t clockAtStartHundredths, int64_t virtualNs);

}  // namespace gw
