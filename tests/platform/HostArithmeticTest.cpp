// SPDX-License-Identifier: GPL-2.0-or-later
// float and double arithmetic rounds every operation to its own type, as the program's single
// and double values need: on 32-bit x86 this holds only when the build keeps them out of the
// x87 registers, whose excess precision would carry bits from one operation into the next.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>

namespace gw {
namespace {

// Read through a volatile so that the compiler cannot fold the sums at build time.
template <class T>
T Opaque(T v) {
  volatile T x = v;
  return x;
}

TEST(HostArithmetic, FloatAndDoubleRoundEachOperationToTheirOwnType) {
  EXPECT_EQ(FLT_EVAL_METHOD, 0);
  // 2^53 + 1 is a tie between two doubles and rounds to 2^53, so taking 2^53 away leaves 0; in
  // extended precision the 1 would survive.
  const double big = Opaque(0x1p53), one = Opaque(1.0);
  EXPECT_EQ(big + one - big, 0.0);
  const float bigF = Opaque(0x1p24f), oneF = Opaque(1.0f);
  EXPECT_EQ(bigF + oneF - bigF, 0.0f);
  // A product rounded once to double, then divided: 0.1 × 3 is 0.30000000000000004 in double.
  const double tenth = Opaque(0.1);
  EXPECT_EQ(tenth * 3 / 3, 0.10000000000000002);
  // Double overflow is an infinity at once, not a large value held in a register.
  const double large = Opaque(1e300);
  EXPECT_EQ(large * large / large, std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace gw
