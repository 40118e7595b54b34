// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/Timer.h"

namespace gw {

namespace {
// One tick lasts 65536 / 1193182 s = 65536 × 10^9 / kTickDenominator ns. The products below are
// taken apart so that every step fits in 64 bits (virtual time is never negative).
constexpr int64_t kTickDenominator = 1'193'182;
constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr int64_t kTickNumerator = 65'536 * kNsPerSecond;
}  // namespace

int64_t TickNs(int64_t tick) {
  // ⌈tick × 65536 × 10^9 / D⌉ with tick = a·D + b and 65536·b = e·D + f, each remainder below D.
  const int64_t a = tick / kTickDenominator, b = tick % kTickDenominator;
  const int64_t e = b * 65'536 / kTickDenominator, f = b * 65'536 % kTickDenominator;
  return a * kTickNumerator + e * kNsPerSecond + (f * kNsPerSecond + kTickDenominator - 1) / kTickDenominator;
}

int64_t FirstTickAfter(int64_t ns) {
  // TickNs(k) > ns exactly when k > ⌊ns × D / (65536 × 10^9)⌋, which is ⌊⌊ns × D / 10^9⌋ / 65536⌋;
  // with ns = a·10^9 + b, ⌊ns × D / 10^9⌋ = a·D + ⌊b·D / 10^9⌋.
  const int64_t a = ns / kNsPerSecond, b = ns % kNsPerSecond;
  return (a * kTickDenominator + b * kTickDenominator / kNsPerSecond) / 65'536 + 1;
}

int64_t PauseTicks(int32_t seconds) {
  if (seconds < 1 || seconds > 131'071) return 0;
  return 18 * int64_t(seconds) + (int64_t(seconds) + 2) / 5;
}

int64_t TimeOfDayHundredths(int64_t clockAtStartHundredths, int64_t virtualNs) {
  return (clockAtStartHundredths + virtualNs / 10'000'000) % kHundredthsPerDay;
}

}  // namespace gw
