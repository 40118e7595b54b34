// SPDX-License-Identifier: GPL-2.0-or-later
// The software extended type on worked values whose bits are known, in every build.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

#include "platform/SineCosine.h"
#include "platform/SoftExtended.h"
#include "platform/Wide.h"

namespace gw {
namespace {

using X = SoftExtended;

struct Bits {
  uint16_t se;
  uint64_t m;
  friend bool operator==(const Bits&, const Bits&) = default;
  friend std::ostream& operator<<(std::ostream& o, const Bits& b) {
    return o << std::hex << b.se << ':' << b.m << std::dec;
  }
};
Bits BitsOf(X x) { return {x.SignExponent(), x.Significand()}; }
X Make(uint16_t se, uint64_t m) { return X::FromBits(se, m); }

constexpr uint64_t kOne = uint64_t(1) << 63;
const X kInfinity = Make(0x7FFF, kOne);
const Bits kDefaultNaN{0xFFFF, 0xC000'0000'0000'0000};

TEST(SoftExtended, ArithmeticRoundsToNearestTiesToEven) {
  const struct { const char* what; X result; Bits bits; } cases[] = {
      {"1/3", X(1) / 3, {0x3FFD, 0xAAAA'AAAA'AAAA'AAAB}},
      {"2/3", X(2) / 3, {0x3FFE, 0xAAAA'AAAA'AAAA'AAAB}},
      {"10/7", X(10) / 7, {0x3FFF, 0xB6DB'6DB6'DB6D'B6DB}},
      // 1 + 2^-64 lies halfway between 1 and its successor: the even one, 1.
      {"1 + 2^-64", X(1) + Make(0x3FBF, kOne), {0x3FFF, kOne}},
      // 1 + 3 × 2^-64 is halfway between the odd successor of 1 and the even one after it.
      {"1 + 3*2^-64", X(1) + Make(0x3FC0, 0xC000'0000'0000'0000), {0x3FFF, kOne | 2}},
      // The smallest step below 1 is half the step above it.
      {"1 - 2^-65", X(1) - Make(0x3FBE, kOne), {0x3FFF, kOne}},
      {"1 - 2^-64", X(1) - Make(0x3FBF, kOne), {0x3FFE, ~uint64_t(0)}},
      // (2^32 + 1)^2 = 2^64 + 2^33 + 1: the 1 is half an ulp, and the even neighbour drops it.
      {"(2^32+1)^2", X(4294967297.0) * X(4294967297.0), {0x403F, kOne | (uint64_t(1) << 32)}},
      {"-0 + -0", -X(0) + -X(0), {0x8000, 0}},
      {"x - x", X(5) - X(5), {0x0000, 0}},
      // Subnormals: the smallest one halved ties to even (zero), three of them halved to two.
      {"tiny/2", Make(0x0000, 1) / 2, {0x0000, 0}},
      {"3 tiny/2", Make(0x0000, 3) / 2, {0x0000, 2}},
      {"least normal/2", Make(0x0001, kOne) / 2, {0x0000, uint64_t(1) << 62}},
      {"largest subnormal + tiny", Make(0x0000, kOne - 1) + Make(0x0000, 1), {0x0001, kOne}},
      {"largest * 2", Make(0x7FFE, ~uint64_t(0)) * 2, {0x7FFF, kOne}},
      {"1/0", X(1) / X(0), {0x7FFF, kOne}},
      {"-1/0", X(-1) / X(0), {0xFFFF, kOne}},
      {"inf - inf", kInfinity - kInfinity, kDefaultNaN},
      {"0 * inf", X(0) * kInfinity, kDefaultNaN},
      {"0/0", X(0) / X(0), kDefaultNaN},
      // A NaN operand passes through, quieted.
      {"snan + 1", Make(0x7FFF, kOne | 5) + X(1), {0x7FFF, 0xC000'0000'0000'0005}},
      // An unnormal (integer bit clear, exponent not zero) is unsupported: invalid, and so are
      // a pseudo-infinity and a pseudo-NaN, even beside a NaN that would otherwise pass through.
      {"unnormal + 1", Make(0x3FFF, 1) + X(1), kDefaultNaN},
      {"pseudo-infinity * 2", Make(0x7FFF, 0) * 2, kDefaultNaN},
      {"pseudo-NaN - snan", Make(0xFFFF, 0x4000'0000'0000'0001) - Make(0x7FFF, kOne | 5), kDefaultNaN},
      {"qnan / unnormal", Make(0x7FFF, kOne | (kOne >> 1) | 7) / Make(0x4000, 3), kDefaultNaN},
      // A pseudo-denormal (exponent zero, integer bit set) is the number with exponent 1: the
      // result is that number's canonical encoding.
      {"pseudo-denormal + 0", Make(0x0000, kOne | 9) + X(0), {0x0001, kOne | 9}},
      {"pseudo-denormal * -1", Make(0x0000, kOne) * -1, {0x8001, kOne}},
      {"pseudo-denormal - subnormal", Make(0x0000, kOne) - Make(0x0000, 1), {0x0000, kOne - 1}},
      {"pseudo-denormal * 2^64", Make(0x8000, kOne | 1) * Make(0x403F, kOne), {0x8041, kOne | 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(BitsOf(c.result), c.bits) << c.what;
}

TEST(SoftExtended, ConversionsAreExactInAndRoundOnceOut) {
  EXPECT_EQ(BitsOf(X(0.1f)), (Bits{0x3FFB, 0xCCCC'CD00'0000'0000}));
  EXPECT_EQ(BitsOf(X(0.1)), (Bits{0x3FFB, 0xCCCC'CCCC'CCCC'D000}));
  EXPECT_EQ(BitsOf(X(std::numeric_limits<double>::denorm_min())), (Bits{0x3BCD, kOne}));
  EXPECT_EQ(BitsOf(X(int16_t(-32768))), (Bits{0xC00E, kOne}));
  EXPECT_EQ(BitsOf(X(std::numeric_limits<int64_t>::min())), (Bits{0xC03E, kOne}));
  EXPECT_EQ(BitsOf(X(-0.0)), (Bits{0x8000, 0}));

  EXPECT_EQ(double(X(1) / 3), 1.0 / 3);
  EXPECT_EQ(float(X(1) / 3), 1.0f / 3);
  // 1 + 2^-53 is halfway between two doubles: the even one. A hair above, it rounds up, which
  // rounding first to some shorter format and then to double would miss.
  const X half = X(1) + Make(0x3FCA, kOne);
  EXPECT_EQ(double(half), 1.0);
  EXPECT_EQ(double(half + Make(0x3FC0, kOne)), 1.0 + 0x1p-52);
  EXPECT_EQ(float(X(1) + Make(0x3FE7, kOne)), 1.0f);
  EXPECT_EQ(float(X(1) + Make(0x3FE7, kOne) + Make(0x3FC0, kOne)), 1.0f + 0x1p-23f);
  // Double subnormals, the smallest halved (ties to even: zero) and just above its half.
  EXPECT_EQ(double(X(0x1p-1074) / 2), 0.0);
  EXPECT_EQ(double(X(0x1p-1074) * 0.75), 0x1p-1074);
  EXPECT_EQ(double(X(0x1p-1074) * 1.5), 0x1p-1073);
  EXPECT_EQ(double(Make(0x7FFE, kOne)), std::numeric_limits<double>::infinity());
  EXPECT_EQ(float(X(std::numeric_limits<float>::max()) * 1.5), std::numeric_limits<float>::infinity());
  EXPECT_EQ(std::bit_cast<uint64_t>(double(Make(0xFFFF, 0xC000'0000'0000'0000))), 0xFFF8'0000'0000'0000u);
}

TEST(SoftExtended, FloorAndRoundingToWholeNumbers) {
  const struct { double x, floor, nearest; } cases[] = {
      {2.5, 2, 2},   {3.5, 3, 4},   {-2.5, -3, -2}, {-0.5, -1, -0.0}, {0.5, 0, 0},
      {0.75, 0, 1},  {-0.3, -1, -0.0}, {1e20, 1e20, 1e20},
      {-(0x1p51 + 0.5), -(0x1p51 + 1), -0x1p51}, {1e-300, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(double(Floor(X(c.x))), c.floor) << c.x;
    EXPECT_EQ(double(RoundTiesToEven(X(c.x))), c.nearest) << c.x;
    EXPECT_EQ(std::signbit(double(RoundTiesToEven(X(c.x)))), std::signbit(c.nearest)) << c.x;
  }
  // A fraction in the last bit of the significand: 2^62 + 1/2 in extended.
  const X x = Make(0x403D, kOne | 1);
  EXPECT_EQ(BitsOf(Floor(x)), (Bits{0x403D, kOne}));
  EXPECT_EQ(BitsOf(RoundTiesToEven(x)), (Bits{0x403D, kOne}));
  EXPECT_EQ(BitsOf(RoundTiesToEven(x + 1)), (Bits{0x403D, kOne | 4}));
}

TEST(SoftExtended, ReadsPseudoDenormalsAsNumbers) {
  const X pseudo = Make(0x0000, kOne | 3), twin = Make(0x0001, kOne | 3);
  EXPECT_TRUE(pseudo == twin);
  EXPECT_TRUE(pseudo > Make(0x0000, kOne - 1));
  EXPECT_TRUE(-pseudo < X(0));
  EXPECT_TRUE(pseudo.IsFinite());
  EXPECT_FALSE(Make(0x3FFF, 1).IsFinite());  // an unnormal
  EXPECT_FALSE(Make(0x3FFF, 1) == Make(0x3FFF, 1));
  EXPECT_EQ(BitsOf(Floor(-pseudo)), (Bits{0xBFFF, kOne}));
  EXPECT_EQ(BitsOf(RoundTiesToEven(pseudo)), (Bits{0x0000, 0}));
  EXPECT_EQ(std::bit_cast<uint64_t>(double(-pseudo)), uint64_t(1) << 63);  // far below a double: -0
  EXPECT_EQ(std::bit_cast<uint64_t>(double(Make(0x3FFF, 1))), 0xFFF8'0000'0000'0000u);  // invalid
}

TEST(SoftExtended, ComparesValues) {
  const X nan = X(0) / X(0);
  EXPECT_TRUE(X(0) == -X(0));
  EXPECT_TRUE(X(-1) < X(0));
  EXPECT_TRUE(Make(0x0000, 1) > X(0));
  EXPECT_TRUE(Make(0x0001, kOne) > Make(0x0000, kOne - 1));
  EXPECT_TRUE(X(-3) < X(-2));
  EXPECT_TRUE(-kInfinity < X(-1e300));
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < X(1) || nan > X(1) || nan <= X(1) || nan >= X(1));
  EXPECT_TRUE(nan != nan);
}

TEST(SineCosine, KnownValuesAndSymmetries) {
  const X pi = Make(0x4000, 0xC90F'DAA2'2168'C235);
  EXPECT_EQ(BitsOf(SineOf(X(0))), (Bits{0, 0}));
  EXPECT_EQ(BitsOf(SineOf(-X(0))), (Bits{0x8000, 0}));
  EXPECT_EQ(BitsOf(CosineOf(X(0))), (Bits{0x3FFF, kOne}));
  EXPECT_NEAR(double(SineOf(pi / 6)), 0.5, 1e-18);
  EXPECT_NEAR(double(CosineOf(pi / 3)), 0.5, 1e-18);
  EXPECT_NEAR(double(SineOf(X(1))), 0.8414709848078965, 1e-16);
  EXPECT_NEAR(double(CosineOf(X(100))), 0.8623188722876839, 1e-16);
  EXPECT_NEAR(double(SineOf(X(1e6))), -0.34999350217129294, 1e-15);
  for (const double a : {0.3, 1.0, 2.0, 10.0, 82.0, 1e5}) {
    EXPECT_EQ(BitsOf(SineOf(-X(a))), BitsOf(-SineOf(X(a)))) << a;
    EXPECT_EQ(BitsOf(CosineOf(-X(a))), BitsOf(CosineOf(X(a)))) << a;
  }
  // Beyond 2^32 the angle is first reduced modulo the extended 2 pi: still a sine.
  for (const double a : {0x1p40, 1e300, -0x1p63}) {
    const X s = SineOf(X(a)), c = CosineOf(X(a));
    EXPECT_NEAR(double(s * s + c * c), 1.0, 1e-18) << a;
  }
  EXPECT_TRUE(SineOf(kInfinity).IsNaN());
}

// The 128-bit helpers from 64-bit halves, on worked values, and against the compiler's own
// 128-bit type where it has one.
TEST(Wide, ProductsAndQuotientsFromHalves) {
  const uint64_t max = ~uint64_t(0);
  const wide::U128 square = wide::MultiplyPortable(max, max);  // (2^64 - 1)^2 = 2^128 - 2^65 + 1
  EXPECT_EQ(square.hi, max - 1);
  EXPECT_EQ(square.lo, 1u);
  const wide::U128 p = wide::MultiplyPortable(0x1234'5678'9ABC'DEF0, 0x0FED'CBA9'8765'4321);
  EXPECT_EQ(p.hi, 0x0121'FA00'AD77'D742u);
  EXPECT_EQ(p.lo, 0x2236'D88F'E561'8CF0u);
  uint64_t remainder = 0;
  EXPECT_EQ(wide::Divide(square.hi, square.lo, max, remainder), max);  // back again
  EXPECT_EQ(remainder, 0u);
  EXPECT_EQ(wide::Divide(p.hi, p.lo + 5, 0x0FED'CBA9'8765'4321, remainder), 0x1234'5678'9ABC'DEF0u);
  EXPECT_EQ(remainder, 5u);
  EXPECT_EQ(wide::Divide(0, 1'000'000, 7, remainder), 142'857u);
  EXPECT_EQ(remainder, 1u);
  // A divisor with a small top half: the first estimate of each digit is too large.
  EXPECT_EQ(wide::DivideNormalised(0x7FFF'FFFF'FFFF'FFFF, 0, 0x8000'0000'FFFF'FFFF, remainder), 0xFFFF'FFFE'0000'0003u);
  EXPECT_EQ(remainder, 0x7FFF'FFFB'0000'0003u);
  EXPECT_EQ(wide::MultiplyModulo(max - 1, max - 1, max), 1u);
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Native;
  uint64_t state = 0x9E37'79B9'7F4A'7C15;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200'000; ++i) {
    const uint64_t a = next() >> (i % 64), b = next() >> (i / 64 % 64);
    const wide::U128 q = wide::MultiplyPortable(a, b);
    ASSERT_EQ((Native(q.hi) << 64) | q.lo, Native(a) * b) << a << " * " << b;
    const uint64_t d = next() >> (i % 61) | 1, hi = next() % d, lo = next();
    const uint64_t quotient = wide::Divide(hi, lo, d, remainder);
    const Native n = (Native(hi) << 64) | lo;
    ASSERT_EQ(quotient, uint64_t(n / d)) << hi << ":" << lo << " / " << d;
    ASSERT_EQ(remainder, uint64_t(n % d)) << hi << ":" << lo << " / " << d;
  }
#endif
}

}  // namespace
}  // namespace gw
