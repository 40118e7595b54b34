// SPDX-License-Identifier: GPL-2.0-or-later
// The number services with any values: rounding to 16 and 32 bits, the floor, sine and
// cosine, the 32-bit helpers, and the generator seeded from any double. Results must be the
// documented ones, refusals must come exactly where the values leave the ranges.
#include <cmath>
#include <cstring>

#include "FuzzMachine.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

// Feeds ties, limits and arbitrary bit patterns to the number services. NumberCalls takes one
// value from MakeValue on each pass and rounds it once with nearbyintl; that result decides both
// whether a rounding service must refuse and what it must return. A refusal ends the input, so
// checks after a ServiceCall see accepted values only. The generator state stays in the machine,
// so a seed affects later draws.
long double MakeValue(Arguments& a) {
  FuzzedDataProvider& raw = a.Raw();
  switch (a.Choice(4)) {
    // Halves from −35,000 to 35,000 cross both 16-bit limits and include ties: 2.5 rounds to 2,
    // 3.5 to 4.
    case 0: return (long double)raw.ConsumeIntegralInRange<int64_t>(-70'000, 70'000) / 2;
    // Reaches the 32-bit limits: 2,147,483,647.5 rounds to 2,147,483,648 and must be refused.
    case 1: return (long double)raw.ConsumeIntegral<int32_t>() + (a.Flag() ? 0.5L : -0.5L);
    case 2: return raw.ConsumeFloatingPoint<double>();
    default: {
      double d;
      const auto bits = raw.ConsumeIntegral<uint64_t>();
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
  }
}

void NumberCalls(Arguments& a) {
  Machine& m = CurrentMachine();
  for (int calls = 0; a.More() && calls < 200; ++calls) {
    const long double x = MakeValue(a);
    const long double nearest = nearbyintl(x);
    switch (a.Choice(8)) {
      case 0: {
        int16_t r = 0;
        // The negated range makes NaN refusable. The limits apply after rounding: −32,768.5 rounds
        // to −32,768 and is accepted, 32,767.5 is not.
        ServiceCall(!(nearest >= -32'768 && nearest <= 32'767), [&] { r = RoundToInteger(x); });
        Check(r == nearest, "RoundToInteger is not the nearest whole number, ties to even");
        break;
      }
      case 1: {
        int32_t r = 0;
        ServiceCall(!(nearest >= -2'147'483'648.0L && nearest <= 2'147'483'647.0L), [&] { r = RoundToLong(x); });
        Check(r == nearest, "RoundToLong is not the nearest whole number, ties to even");
        break;
      }
      case 2: {
        const long double f = IntegerPart(x);
        // For huge values f + 1 rounds back to f, so f == x has to be accepted as well.
        const bool floor = std::isnan(x) ? std::isnan(f) : std::isinf(x) ? f == x : (f <= x && (f + 1 > x || f == x) && f == truncl(f));
        Check(floor, "IntegerPart is not the floor");
        break;
      }
      case 3: {
        long double r = 0;
        const bool sine = a.Flag();
        ServiceCall(!std::isfinite(x), [&] { r = sine ? Sine(x) : Cosine(x); });
        Check(r >= -1 && r <= 1, "a sine or cosine outside -1 to 1");
        break;
      }
      case 4: {
        const int32_t dividend = a.Int32(), divisor = a.Flag() ? a.Near(-2, 2) : a.Int32();
        int32_t r = 0;
        ServiceCall(divisor == 0, [&] { r = RemainderLong(dividend, divisor); });
        // The 64-bit division can hold −2,147,483,648 / −1. It truncates, so −7 by 2 must leave
        // −1.
        Check(int64_t(dividend) == int64_t(dividend) / divisor * divisor + r, "RemainderLong is not the remainder");
        break;
      }
      case 5: {
        const int32_t p = a.Int32(), q = a.Int32();
        Check(MultiplyLong(p, q) == int32_t(uint32_t(int64_t(p) * int64_t(q))), "MultiplyLong is not the low 32 bits");
        Check(CompareLong(p, q) == (p < q ? -1 : p > q), "CompareLong is not the order of the values");
        break;
      }
      // Called outside ServiceCall, so a refusal of any seed, even NaN, is a finding.
      case 6: SeedRandom(double(x)); break;
      default: {
        const float r = Random();
        // A 24-bit state fits a float exactly, so this equality needs no tolerance.
        Check(r >= 0 && r < 1 && r * 16'777'216.0f == float(m.randomState), "Random is not the state over 2^24");
        Check(m.randomState < (1u << 24), "the generator state grew past 24 bits");
        break;
      }
    }
  }
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::fuzz::Arguments arguments(data, size);
  gw::fuzz::RunOnFreshMachine(arguments, gw::fuzz::NumberCalls);
  return 0;
}
