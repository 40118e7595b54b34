// SPDX-License-Identifier: GPL-2.0-or-later
// The software extended type against the FPU's long double, operation by operation, bit for
// bit: random encodings and the hard cases of rounding (ties, powers of two, subnormals, the
// overflow edge, NaNs), and the exact values a whole run computes. Only where long double is
// the 80-bit format. The operands include the encodings the FPU reads but never writes
// (pseudo-denormals, unnormals, pseudo-infinities, pseudo-NaNs), fed as they are.
// GNARF_DIFFERENTIAL_PAIRS sets the pairs of each class (a longer campaign); the default gives
// 1.1 × 10^8 pairs in all in an optimised build.
#include <gtest/gtest.h>

#include "platform/Extended.h"

#if GNARF_HOST_EXTENDED

#if GNARF_HAVE_QUADMATH
#include <quadmath.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <string>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "headless/ScrollerKey.h"
#include "platform/SineCosine.h"
#include "screen/Machine.h"
#include "screen/Numbers.h"
#include "screen/RunControl.h"
#include "support/ExtendedComparison.h"

namespace gw {
namespace {

using namespace test;

// xoshiro256**: fast, and the same sequence on every run.
class Generator {
 public:
  explicit Generator(uint64_t seed) {
    for (auto& w : s_) w = seed = Mix(seed + 0x9E37'79B9'7F4A'7C15);
  }
  uint64_t Next() {
    const uint64_t result = std::rotl(s_[1] * 5, 7) * 9, t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = std::rotl(s_[3], 45);
    return result;
  }
  int Range(int lo, int hi) { return lo + int(Next() % uint64_t(hi - lo + 1)); }
  bool Flag() { return Next() & 1; }

 private:
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
    return z ^ (z >> 31);
  }
  uint64_t s_[4];
};

// The kinds of operand pairs; each stresses another part of the rounding or of reading operands.
enum class Kind {
  RandomBits, CloseExponents, ShortSignificands, NearTies, NearPowersOfTwo, Subnormals, OverflowEdge, Specials,
  NonCanonical
};

// Any encoding, canonical or not.
S Raw(bool negative, int exponent, uint64_t significand) {
  return S::FromBits(uint16_t((negative ? 0x8000 : 0) | exponent), significand);
}

uint64_t NearPowerOfTwo(Generator& g) {
  const uint64_t step = uint64_t(g.Range(0, 3));
  return g.Flag() ? kIntegerBit + step : ~uint64_t(0) - step;
}

std::pair<S, S> MakePair(Kind kind, Generator& g) {
  const bool sa = g.Flag(), sb = g.Flag();
  switch (kind) {
    case Kind::RandomBits:
      return {Value(sa, int(g.Next() & 0x7FFF), g.Next()), Value(sb, int(g.Next() & 0x7FFF), g.Next())};
    case Kind::CloseExponents: {  // sums that cancel, guard bits, sticky bits
      const int e = g.Range(1, 0x7FFE);
      return {Value(sa, e, g.Next()), Value(sb, e + g.Range(-70, 70), g.Next())};
    }
    case Kind::ShortSignificands: {  // products of up to 66 bits: ties are frequent
      const int e = g.Range(0x3F00, 0x4100);
      const uint64_t ma = g.Next() << g.Range(30, 63), mb = g.Next() << g.Range(30, 63);
      return {Value(sa, e, ma), Value(sb, e + g.Range(-80, 80), mb)};
    }
    case Kind::NearTies: {  // b is about half an ulp of a, give or take a few of b's ulps
      const int e = g.Range(70, 0x7FFE);
      const uint64_t mb = g.Flag() ? kIntegerBit + uint64_t(g.Range(0, 2)) : ~uint64_t(0) - uint64_t(g.Range(0, 2));
      return {Value(sa, e, g.Next()), Value(sb, e - 64 + g.Range(-1, 1), mb)};
    }
    case Kind::NearPowersOfTwo: {
      const int e = g.Range(1, 0x7FFE);
      return {Value(sa, e, NearPowerOfTwo(g)), Value(sb, e + g.Range(-66, 66), NearPowerOfTwo(g))};
    }
    case Kind::Subnormals: {  // results near and below the smallest normal
      const int ea = g.Range(0, 80), eb = g.Flag() ? g.Range(0, 80) : g.Range(0x3FFF - 70, 0x3FFF + 70);
      return {Value(sa, ea, g.Next() >> g.Range(0, 63)), Value(sb, eb, g.Flag() ? g.Next() : NearPowerOfTwo(g))};
    }
    case Kind::OverflowEdge: {
      const int ea = g.Range(0x7FF0, 0x7FFE), eb = g.Flag() ? g.Range(0x7FF0, 0x7FFE) : g.Range(0x3FF0, 0x4010);
      const bool divideDown = g.Flag();  // a quotient that overflows: a large over a small
      return {Value(sa, ea, g.Flag() ? g.Next() : NearPowerOfTwo(g)),
              Value(sb, divideDown ? g.Range(0x3FF0 - 10, 0x3FFF) : eb, g.Next())};
    }
    case Kind::Specials: {  // zeros, infinities, quiet and signalling NaNs with payloads, normals
      auto special = [&g](bool negative) {
        switch (g.Range(0, 4)) {
          case 0: return Value(negative, 0, 0);
          case 1: return Value(negative, 0x7FFF, kIntegerBit);
          case 2: return Value(negative, 0x7FFF, kIntegerBit | (uint64_t(1) << 62) | (g.Next() >> g.Range(2, 63)));
          case 3: return Value(negative, 0x7FFF, kIntegerBit | ((g.Next() >> 2) | 1));
          default: return Value(negative, g.Range(0, 0x7FFE), g.Next());
        }
      };
      return {special(sa), special(sb)};
    }
    case Kind::NonCanonical: {  // one operand the FPU never writes, the other anything
      auto odd = [&g](bool negative) {
        switch (g.Range(0, 4)) {
          case 0: case 1: return Raw(negative, 0, kIntegerBit | g.Next());  // pseudo-denormal
          case 2: return Raw(negative, g.Range(1, 0x7FFE), g.Next() >> g.Range(1, 63));  // unnormal
          case 3: return Raw(negative, 0x7FFF, 0);  // pseudo-infinity
          default: return Raw(negative, 0x7FFF, (g.Next() >> 1) | 1);  // pseudo-NaN, quiet bit or not
        }
      };
      auto other = [&g, &odd](bool negative) {
        switch (g.Range(0, 6)) {
          case 0: return odd(negative);
          case 1: return Value(negative, g.Range(0, 2), g.Next() >> g.Range(0, 63));  // near the pseudo-denormals
          case 2: return Value(negative, g.Range(0x3FFF - 70, 0x3FFF + 70), g.Next());
          case 3: return Value(negative, 0, 0);
          case 4: return Value(negative, 0x7FFF, kIntegerBit);
          case 5: return Value(negative, 0x7FFF, kIntegerBit | (uint64_t(1) << 62) | (g.Next() >> g.Range(2, 63)));
          default: return Value(negative, 0x7FFF, kIntegerBit | ((g.Next() >> 2) | 1));
        }
      };
      const S a = odd(sa), b = other(sb);
      return g.Flag() ? std::pair{a, b} : std::pair{b, a};
    }
  }
  return {};
}

int64_t PairsPerKind() {
  if (const char* v = std::getenv("GNARF_DIFFERENTIAL_PAIRS")) return std::atoll(v);
#ifdef NDEBUG
  return 12'500'000;  // × 9 kinds: 1.1 × 10^8
#else
  return 200'000;  // unoptimised and sanitised builds
#endif
}

std::string KindName(const testing::TestParamInfo<Kind>& info) {
  static const char* const names[] = {"RandomBits",      "CloseExponents", "ShortSignificands", "NearTies",
                                      "NearPowersOfTwo", "Subnormals",     "OverflowEdge",      "Specials",
                                      "NonCanonical"};
  return names[int(info.param)];
}

class Differential : public testing::TestWithParam<Kind> {};

TEST_P(Differential, EveryOperationGivesTheFpusBits) {
  Generator g(0x5EED'0000 + uint64_t(GetParam()));
  Differences d;
  const int64_t pairs = PairsPerKind();
  for (int64_t i = 0; i < pairs; ++i) {
    const auto [a, b] = MakePair(GetParam(), g);
    ComparePair(a, b, d);
    if (GetParam() == Kind::NonCanonical && i % 16 == 0) {  // how sine and cosine read them
      d.Bits("sine", a, a, SineOf(a), SineOf(Hard(a)));
      d.Bits("cosine", a, a, CosineOf(a), CosineOf(Hard(a)));
    }
  }
  EXPECT_EQ(d.count, 0) << d.first;
}

INSTANTIATE_TEST_SUITE_P(Kinds, Differential,
                         testing::Values(Kind::RandomBits, Kind::CloseExponents, Kind::ShortSignificands,
                                         Kind::NearTies, Kind::NearPowersOfTwo, Kind::Subnormals,
                                         Kind::OverflowEdge, Kind::Specials, Kind::NonCanonical),
                         KindName);

#if GNARF_HAVE_QUADMATH
// The worst error of sines and cosines, in ulps of the true value measured in quad precision.
class Accuracy {
 public:
  // nearZero: also where the true value is tiny (below 10^-3), where an ulp of it is no measure.
  void Sine(H x, bool nearZero = true) { Note(SineOf(x), sinq(__float128(x)), nearZero); }
  void Cosine(H x, bool nearZero = true) { Note(CosineOf(x), cosq(__float128(x)), nearZero); }
  void Check() const {
    EXPECT_LT(worst_, 2.0);
    testing::Test::RecordProperty("worst sine or cosine error in ulps", std::to_string(worst_));
  }

 private:
  void Note(H result, __float128 exact, bool nearZero) {
    if (!nearZero && fabsq(exact) <= __float128(1e-3)) return;
    double error = 0;
    if (exact == 0) {
      error = result == 0 ? 0 : 1e30;
    } else {
      error = double(fabsq(__float128(result) - exact) / ldexpq(1, ilogbq(exact) - 63));
    }
    worst_ = std::max(worst_, error);
  }
  double worst_ = 0;
};
#else
// Without quad precision (clang has no libquadmath of its own) the accuracy is not measured
// here; the GCC builds measure it.
class Accuracy {
 public:
  void Sine(H, bool = true) {}
  void Cosine(H, bool = true) {}
  void Check() const {
    testing::Test::RecordProperty("worst sine or cosine error in ulps", "not measured: no quad precision");
  }
};
#endif

// What a whole run hands to the rounding services, sine and cosine (the scroller's full pass),
// and every operation on consecutive pairs of them. Also: the sine and cosine stay within
// about an ulp of the true values on all of them.
TEST(Differential, TheValuesOfAWholeRunGiveTheSameBits) {
  std::vector<Extended> values;  // the program's own type, whichever it is in this build
  {
    HeadlessDisplay display;
    ScrollerKey observer(display);  // ends the scroller after one pass of its text
    Machine machine(display, MachineSettings{});
    machine.observer = &observer;
    RecordNumberArguments(&values);
    RunProgram(machine, RunDemo);
    RecordNumberArguments(nullptr);
  }
  ASSERT_GT(values.size(), 2'000'000u);
  Differences d;
  Accuracy accuracy;
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    auto soft = [](Extended x) {
      return S::FromBits(ExtendedBits<Extended>::SignExponent(x), ExtendedBits<Extended>::Significand(x));
    };
    const S a = soft(values[i]), b = soft(values[i + 1]);
    ComparePair(a, b, d);
    if (i % 7 == 0) {  // the sines of a whole run are few thousand distinct angles, often repeated
      const H x = Hard(a);
      d.Bits("sine", a, a, SineOf(a), SineOf(x));
      d.Bits("cosine", a, a, CosineOf(a), CosineOf(x));
      accuracy.Sine(x);
      accuracy.Cosine(x);
    }
  }
  EXPECT_EQ(d.count, 0) << d.first;
  accuracy.Check();
}

// Sine and cosine over a wide sweep of angles: the same bits from both types, within about an
// ulp of the true value up to 2^32 (away from where the result itself is tiny).
TEST(Differential, SineAndCosineAgreeAndAreAccurate) {
  Generator g(0xA9C1E);
  Differences d;
  Accuracy accuracy;
  for (int i = 0; i < 400'000; ++i) {
    const int e = g.Range(0x3FFF - 40, 0x3FFF + 31);
    const S x = Value(g.Flag(), e, g.Next());
    const H hx = Hard(x);
    d.Bits("sine", x, x, SineOf(x), SineOf(hx));
    d.Bits("cosine", x, x, CosineOf(x), CosineOf(hx));
    accuracy.Sine(hx, false);
    accuracy.Cosine(hx, false);
  }
  for (int i = 0; i < 20'000; ++i) {  // beyond 2^32: reduced modulo the extended 2 pi
    const S x = Value(g.Flag(), g.Range(0x3FFF + 32, 0x7FFE), g.Next());
    d.Bits("sine", x, x, SineOf(x), SineOf(Hard(x)));
    d.Bits("cosine", x, x, CosineOf(x), CosineOf(Hard(x)));
  }
  EXPECT_EQ(d.count, 0) << d.first;
  accuracy.Check();
}

}  // namespace
}  // namespace gw

#endif
