// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/SineCosine.h"
#include "screen/Numbers.h"
#include "screen/RunControl.h"
#include "support/TestMachine.h"

namespace gw {
namespace {

using test::CatchRefusal;
using test::TestMachine;

// Checks the numeric routines against exact expected values: random draws, clock reading,
// rounding, trigonometry and 32-bit integer arithmetic. The routines take no machine argument, so
// a TestMachine is created first; calls then act on its random state and simulated clock, which
// the tests inspect afterwards. Inputs that must be refused run inside CatchRefusal, which hands
// back the exit status and report for comparison. Expected results are mostly compared exactly,
// because one differing bit in a draw or rounding can change a later integer.
constexpr double kTwoTo24 = 16'777'216.0;

// Builds the full expected text, including the address belonging to the service, so a refusal
// raised under a different service fails the comparison even when its message matches.
std::string Report(Service service, std::string_view message) {
  return std::string(message) + " in module INTRO_NY at address " + std::string(FailureAddress(service));
}

TEST(Random, FirstResultsFromTheStartState) {
  TestMachine t;
  EXPECT_EQ(t.machine.randomState, 0x50000u);
  const struct { uint32_t state; double value; } expected[] = {
      {11'837'123, 0.7055475115776062}, {8'949'370, 0.5334240198135376}, {9'722'709, 0.5795186161994934}};
  for (const auto& e : expected) {
    const float r = Random();
    EXPECT_EQ(t.machine.randomState, e.state);
    // A draw is the new state divided by 2^24. The states here are below 2^24, so a float holds
    // the quotient exactly and equality is a fair test.
    EXPECT_EQ(double(r), double(e.state) / kTwoTo24);
    // Doubles between 0.5 and 1 lie about 1.1e-16 apart, so this tolerance accepts only the very
    // double that the literal denotes.
    EXPECT_NEAR(double(r), e.value, 1e-16);
  }
  EXPECT_EQ(t.machine.Now(), 3 * cost::kRandom);
}

// The upper 32 bits of the double are split into two 16-bit halves, XORed, and placed above the
// state's existing low byte. For 43200.5 those bits are 0x40E51810, and 0x40E5 ^ 0x1810 = 0x58F5,
// giving 0x58F500. After one draw the state is 0xB49EC3, so seeding with 1.0 keeps C3 and gives
// 0x3FF0C3.
TEST(Random, SeedingFoldsTheHighBytesAndKeepsTheLowByte) {
  const struct {
    const char* what;
    int drawsBefore;
    double seed;
    uint32_t state;
    uint32_t next;
  } cases[] = {
      {"1.0 before any draw", 0, 1.0, 0x3FF000, 12'832'451},
      {"43200.5 before any draw", 0, 43'200.5, 0x58F500, 13'418'435},
      {"1.0 after one draw", 1, 1.0, 0x3FF0C3, 11'442'298},
      // Only bytes 4..7 count: the low 32 bits change nothing.
      {"1.0 plus one unit in the last place", 0, std::nextafter(1.0, 2.0), 0x3FF000, 12'832'451},
      {"-1.0 (sign bit)", 0, -1.0, 0xBFF000, 4'443'843},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    // Earlier draws matter because seeding leaves the low byte alone: the same seed leads to a
    // different sequence once that byte has changed.
    for (int i = 0; i < c.drawsBefore; ++i) Random();
    SeedRandom(c.seed);
    EXPECT_EQ(t.machine.randomState, c.state);
    const float r = Random();
    EXPECT_EQ(double(r), double(c.next) / kTwoTo24);
  }
  TestMachine t;
  SeedRandom(1.0);
  EXPECT_EQ(Random(), 0.7648736834526062f);
}

TEST(Random, ScaledByNIsFlooredInExtendedPrecision) {
  TestMachine t;
  // The state before the largest result, 2^24 - 1.
  t.machine.randomState = 0xC4C4EC;
  const float largest = Random();
  ASSERT_EQ(t.machine.randomState, 0xFFFFFFu);
  EXPECT_LT(largest, 1.0f);
  for (const int n : {2, 40, 199, 200, 320, 601, 640, 1000}) {
    // The largest draw is 1 - 2^-24, so the product is n - n/2^24. It must stay below n, or a
    // caller picking one of n items would get an index past the last.
    EXPECT_EQ(IntegerPart(Extended(largest) * n), n - 1) << n;
  }
  // 16724787 * 320 / 2^24 = 319 - 2^-18 exactly; a float product would round it up to 319.
  t.machine.randomState = 0x21B930;
  const float r = Random();
  ASSERT_EQ(t.machine.randomState, 16'724'787u);
  EXPECT_EQ(IntegerPart(Extended(r) * 320), 318);
  // Floats between 256 and 512 are 2^-15 apart, so a product only 2^-18 below 319 rounds up to it
  // before the floor is taken.
  EXPECT_EQ(std::floor(r * 320.0f), 319.0f);  // what widening avoids
}

TEST(ClockSeconds, ReadsTheTimeOfDayAsTheCallStarts) {
  const struct { int64_t startHundredths; int64_t atNs; float seconds; } cases[] = {
      {4'320'050, 0, 43'200.5f},
      {((12 * 60 + 34) * 60 + 56) * 100 + 27, 0, 45'296.26953125f},
      // 10 ms less 1 ns into the run: still the start's hundredth, though the call's cost
      // carries the clock past the next one.
      {4'320'050, 9'999'999, 43'200.5f},
      {4'320'000, 26'693'744'961, 43'226.69f},
      {0, 0, 0.0f},
  };
  for (const auto& c : cases) {
    MachineSettings settings;
    settings.clockAtStartHundredths = c.startHundredths;
    TestMachine t(settings);
    // Elapsed time is cut to whole hundredths before being added to the start. In the fourth case
    // 26,693,744,961 ns gives 2,669 hundredths, and 4,320,000 + 2,669 reads as 43,226.69 seconds.
    t.machine.AdvanceTo(c.atNs);
    EXPECT_EQ(ClockSeconds(), c.seconds) << c.startHundredths << " at " << c.atNs;
    EXPECT_EQ(t.machine.Now(), c.atNs + cost::kClockSeconds);
  }
}

TEST(Rounding, IntegerPartFloorsAndStaysFloatingPoint) {
  TestMachine t;
  // Negative fractions go down, not toward zero, so -0.5 gives -1. The values 4e9 and 1e20 exceed
  // 32-bit and 64-bit integers respectively, so the result cannot pass through such a type.
  const struct { Extended x, floor; } cases[] = {
      {2.5, 2}, {-0.5, -1}, {-2.0, -2}, {0.9999999, 0}, {-1e-30, -1}, {1e20, 1e20}, {Extended(4e9) + 0.5, 4e9}};
  for (const auto& c : cases) EXPECT_EQ(IntegerPart(c.x), c.floor) << double(c.x);
}

TEST(Rounding, RoundsToNearestWithTiesToEven) {
  TestMachine t;
  const struct { Extended x; int32_t rounded; } cases[] = {
      {0.5, 0},    {1.5, 2},         {2.5, 2},           {3.5, 4},         {-2.5, -2}, {-0.5, 0},
      {2.4999, 2}, {-1.5, -2},       {32'767.4, 32'767}, {-32'768.5, -32'768}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInteger(c.x), c.rounded) << double(c.x);
    EXPECT_EQ(RoundToLong(c.x), c.rounded) << double(c.x);
  }
  // The tie goes to the even 32,768, which fits 32 bits but not 16. RoundToInteger must refuse
  // this same input.
  EXPECT_EQ(RoundToLong(32'767.5), 32'768);
  EXPECT_EQ(RoundToLong(2'147'483'647.4), 2'147'483'647);
  // The tie goes to the even minimum, which is still in range. It is written as a subtraction
  // because 2,147,483,648 does not fit an int literal.
  EXPECT_EQ(RoundToLong(-2'147'483'648.5), -2'147'483'647 - 1);
  EXPECT_EQ(RoundToLong(1e6 + 0.5), 1'000'000);
}

TEST(Rounding, OutsideTheIntegerRangeIsOverflow) {
  const Extended kInf = Extended(std::numeric_limits<double>::infinity());
  const Extended kNaN = Extended(std::numeric_limits<double>::quiet_NaN());
  // The range is judged after rounding: 32,767.5 becomes 32,768 and overflows, while -32,768.5
  // would round to -32,768 and be accepted. Infinities and NaN are reported as overflow too.
  for (const Extended x : std::initializer_list<Extended>{32'767.5, 32'768.0, -32'768.6, 1e10, kInf, -kInf, kNaN}) {
    TestMachine t;
    const test::Refusal r = CatchRefusal([&] { RoundToInteger(x); });
    EXPECT_EQ(r.status, 1) << double(x);
    EXPECT_EQ(r.report, Report(Service::RoundToInteger, kOverflow)) << double(x);
  }
  for (const Extended x : std::initializer_list<Extended>{2'147'483'647.5, -2'147'483'648.6, 1e12, kInf, kNaN}) {
    TestMachine t;
    const test::Refusal r = CatchRefusal([&] { RoundToLong(x); });
    EXPECT_EQ(r.status, 1) << double(x);
    EXPECT_EQ(r.report, Report(Service::RoundToLong, kOverflow)) << double(x);
  }
}

TEST(Trigonometry, SineAndCosineInExtendedPrecision) {
  TestMachine t;
  // The exponent field 0x4000 is one above the bias 16,383, so the significand, read as about
  // 1.5708, is doubled.
  const Extended pi = ExtendedBits<Extended>::Make(0x4000, 0xC90F'DAA2'2168'C235);  // pi, rounded
  EXPECT_EQ(Sine(0.0), 0);
  EXPECT_EQ(Cosine(0.0), 1);
  EXPECT_NEAR(double(Sine(pi / 6)), 0.5, 1e-18);
  EXPECT_NEAR(double(Cosine(pi / 3)), 0.5, 1e-18);
  // An extended result, not a double one: sin(1) in Extended differs from its double rounding.
  EXPECT_NE(Sine(1.0), Extended(std::sin(1.0)));
  // The five Sine and Cosine calls above have the same cost whatever their argument; std::sin does
  // not move the simulated clock.
  EXPECT_EQ(t.machine.Now(), 5 * cost::kTrigonometry);

  for (const Extended x : std::initializer_list<Extended>{Extended(std::numeric_limits<double>::infinity()), Extended(std::numeric_limits<double>::quiet_NaN())}) {
    TestMachine u;
    // The refusal is reported under the general Arithmetic service, not under one specific to the
    // cosine.
    EXPECT_EQ(CatchRefusal([&] { Cosine(x); }).report, Report(Service::Arithmetic, kOverflow));
  }
}

TEST(Trigonometry, RememberedResultsAreThoseOfTheExactArgument) {
  TestMachine t;
  // Compares sign, exponent and significand instead of values, since == treats 0.0 and -0.0 as
  // equal and would hide a result remembered for the wrong zero.
  const auto bits = [](Extended v) {
    return std::pair(ExtendedBits<Extended>::SignExponent(v), ExtendedBits<Extended>::Significand(v));
  };
  // More arguments than one table keeps, each beside its neighbour one unit in the last place
  // away (the same number as a double), and zeros of both signs: asked twice over, every result
  // must be the function's own for that very argument.
  std::vector<Extended> arguments = {Extended(0.0), -Extended(0.0)};
  for (int k = 1; k <= 12'000; ++k) {
    const Extended x = Extended(k) / 97;
    arguments.push_back(x);
    arguments.push_back(ExtendedBits<Extended>::Make(ExtendedBits<Extended>::SignExponent(x),
                                                     ExtendedBits<Extended>::Significand(x) + 1));
    arguments.push_back(-x);
  }
  // The second pass repeats all 36,002 arguments, so it meets whatever the first left remembered,
  // including entries replaced by later arguments.
  for (int round = 0; round < 2; ++round) {
    for (const Extended x : arguments) {
      ASSERT_EQ(bits(Sine(x)), bits(SineOf<Extended>(x))) << double(x) << " round " << round;
      ASSERT_EQ(bits(Cosine(x)), bits(CosineOf<Extended>(x))) << double(x) << " round " << round;
    }
  }
  EXPECT_NE(bits(Sine(-Extended(0.0))), bits(Sine(Extended(0.0))));
}

TEST(LongArithmetic, CompareMultiplyAndRemainder) {
  TestMachine t;
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // Pairs such as 32,768 and 319 catch a comparison that reads the low 16 bits as signed, and kMin
  // against kMax catches one that subtracts, since the difference overflows.
  const struct { int32_t a, b; int order; } comparisons[] = {
      {32'767, 32'768, -1}, {33'000, 319, 1}, {-1, 0, -1}, {32'768, 319, 1}, {65'535, 65'536, -1},
      {-65'536, -1, -1},    {5, 5, 0},        {kMin, kMax, -1}, {kMax, kMin, 1}};
  for (const auto& c : comparisons) EXPECT_EQ(CompareLong(c.a, c.b), c.order) << c.a << " vs " << c.b;

  // Products keep their low 32 bits without any refusal: 0x10001 squared is 0x100020001, which
  // leaves 0x20001, and kMin times -1 wraps back to kMin.
  const struct { int32_t a, b, product; } products[] = {
      {320, 199, 63'680}, {-3, 7, -21}, {65'536, 65'536, 0}, {0x10001, 0x10001, 0x20001}, {kMax, 2, -2},
      {kMin, -1, kMin},   {-1, -1, 1}};
  for (const auto& c : products) EXPECT_EQ(MultiplyLong(c.a, c.b), c.product) << c.a << " * " << c.b;

  // The remainder takes the sign of the dividend, whatever the divisor's sign. The pair kMin and
  // -1 must give 0 although its quotient, 2^31, does not fit; a plain C++ % is undefined there.
  const struct { int32_t a, b, remainder; } remainders[] = {
      {13, 8, 5}, {-13, 8, -5}, {13, -8, 5}, {-13, -8, -5}, {7, -1, 0}, {kMin, -1, 0}, {kMin, 3, -2},
      {kMax, kMin, kMax}, {0, 5, 0}};
  for (const auto& c : remainders) EXPECT_EQ(RemainderLong(c.a, c.b), c.remainder) << c.a << " rem " << c.b;
}

TEST(LongArithmetic, RemainderByZeroIsDivisionByZero) {
  TestMachine t;
  const test::Refusal r = CatchRefusal([] { RemainderLong(13, 0); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, Report(Service::RemainderLong, kDivisionByZero));
}

}  // namespace
}  // namespace gw
