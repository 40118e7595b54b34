// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/Timer.h"

namespace gw {

namespace {
__extension__ typedef __int128 Int128;
// One tick lasts 65536 / 1193182 s = kTickNumerator / kTickDenominator ns.
constexpr Int128 kTickNumerator = Int128(65536) * 1'000'000'000;
constexpr Int128 kTickDenominator = 1'193'182;
}  // namespace

int64_t TickNs(int64_t tick) {
  return int64_t((tick * kTickNumerator + kTickDenominator - 1) / kTickDenominator);
}

int64_t FirstTickAfter(int64_t ns) {
  // TickNs(k) > ns exactly when k * numerator / denominator > ns.
  return int64_t(Int128(ns) * kTickDenominator / kTickNumerator) + 1;
}

int64_t PauseTicks(int32_t seconds) {
  if (seconds < 1 || seconds > 131'071) return 0;
  return 18 * int64_t(seconds) + (int64_t(seconds) + 2) / 5;
}

int64_t TimeOfDayHundredths(int64_t clockAtStartHundredths, int64_t virtualNs) {
  return (clockAtStartHundredths + virtualNs / 10'000'000) % kHundredthsPerDay;
}

}  // namespace gw
