// SPDX-License-Identifier: GPL-2.0-or-later
// Sine and cosine in extended precision, written once over the basic operations (+ − ×, rounding
// to a whole number, floor) so that the FPU's long double and the software type give the same
// bits, and so that no host library's last bits decide a picture. Within about an ulp for |x| up
// to 2^32: the angle is reduced by a three-part pi/2 (the first two parts short, so that their
// products are exact), then a Taylor polynomial to the 19th or 20th power on [−pi/4, pi/4]. Larger
// angles are first replaced, exactly, by their remainder after division by the extended value
// nearest 2 pi; their results are then only as good as that constant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Extended.h"
#include "platform/Wide.h"

namespace gw {

namespace trigonometry {

template <class T>
T Constant(uint16_t signExponent, uint64_t significand) {
  return ExtendedBits<T>::Make(signExponent, significand);
}

template <class T>
struct ReducedAngle {
  T hi, lo;      // the reduced angle is hi + lo, |lo| within half an ulp of hi
  int quadrant;  // how many quarter turns were taken off, modulo 4
};

// x minus the nearest multiple k of pi/2, for |x| below 2^32.
template <class T>
ReducedAngle<T> Reduce(T x) {
  const T twoOverPi = Constant<T>(0x3FFE, 0xA2F9'836E'4E44'152A);
  const T pi2a = Constant<T>(0x3FFF, 0xC90F'DAA2'0000'0000);  // 32 bits
  const T pi2b = Constant<T>(0x3FDD, 0x85A3'08D3'0000'0000);  // the next 32 bits
  const T pi2c = Constant<T>(0x3FBA, 0x98CC'5170'1B83'9A25);  // the next 64, rounded
  const T k = RoundTiesToEven(x * twoOverPi);
  const T y = x - k * pi2a;  // exact: k has at most 32 bits, and y is close to x
  const T b = k * pi2b;      // exact
  const T t = y - b;
  // What the subtraction lost, exactly (two-sum), then the third part.
  const T bb = t - y;
  T lo = ((y - (t - bb)) - (b + bb)) - k * pi2c;
  const T hi = t + lo;
  lo = lo - (hi - t);
  const T quadrant = k - 4 * Floor(k * 0.25);  // 0 to 3, exactly
  return {hi, lo, int(double(quadrant))};
}

// |x| (at least 2^32) modulo the extended value nearest 2 pi, exactly, from the encodings.
template <class T>
T ReduceLarge(T x) {
  constexpr uint64_t kTwoPi = 0xC90F'DAA2'2168'C235;  // 2 pi = kTwoPi × 2^−61
  constexpr int kTwoPiScale = -61;
  const int scale = (ExtendedBits<T>::SignExponent(x) & 0x7FFF) - 16383 - 63;
  // (significand × 2^(scale + 61)) mod kTwoPi, by squaring and multiplying.
  uint64_t power = 1, base = 2;
  for (int e = scale - kTwoPiScale; e > 0; e >>= 1) {
    if (e & 1) power = wide::MultiplyModulo(power, base, kTwoPi);
    base = wide::MultiplyModulo(base, base, kTwoPi);
  }
  const uint64_t remainder = wide::MultiplyModulo(ExtendedBits<T>::Significand(x) % kTwoPi, power, kTwoPi);
  return T(remainder) * Constant<T>(16383 + kTwoPiScale, uint64_t(1) << 63);
}

// Horner's rule over coefficients given as encodings, highest power first.
template <class T, size_t N>
T Polynomial(T z, const uint64_t (&significands)[N], const uint16_t (&signExponents)[N]) {
  T sum = Constant<T>(signExponents[0], significands[0]);
  for (size_t i = 1; i < N; ++i) sum = sum * z + Constant<T>(signExponents[i], significands[i]);
  return sum;
}

// sin(hi + lo) = hi + hi^3 × S(hi^2) + lo, for |hi| up to a little over pi/4.
template <class T>
T SineOfReduced(T hi, T lo) {
  // −1/19!, 1/17!, ..., −1/3!
  static constexpr uint64_t kSignificands[] = {
      0x97A4'DA34'0A0A'B926, 0xCA96'3B81'856A'5359, 0xD73F'9F39'9DC0'F88F, 0xB092'309D'4368'4BE5,
      0xD732'2B3F'AA27'1C7F, 0xB8EF'1D2A'B639'9C7D, 0xD00D'00D0'0D00'D00D, 0x8888'8888'8888'8889,
      0xAAAA'AAAA'AAAA'AAAB};
  static constexpr uint16_t kSignExponents[] = {0xBFC6, 0x3FCE, 0xBFD6, 0x3FDE, 0xBFE5,
                                                0x3FEC, 0xBFF2, 0x3FF8, 0xBFFC};
  const T z = hi * hi;
  return hi + (lo + hi * z * Polynomial(z, kSignificands, kSignExponents));
}

// cos(hi + lo) = 1 − (hi^2/2 − (hi^4 × C(hi^2) − hi × lo)), for |hi| up to a little over pi/4.
template <class T>
T CosineOfReduced(T hi, T lo) {
  // 1/20!, −1/18!, ..., 1/4!
  static constexpr uint64_t kSignificands[] = {
      0xF2A1'5D20'1011'283D, 0xB413'C31D'CBEC'BBDE, 0xD73F'9F39'9DC0'F88F, 0xC9CB'A546'03E4'E906,
      0x8F76'C77F'C6C4'BDAA, 0x93F2'7DBB'C4FA'E397, 0xD00D'00D0'0D00'D00D, 0xB60B'60B6'0B60'B60B,
      0xAAAA'AAAA'AAAA'AAAB};
  static constexpr uint16_t kSignExponents[] = {0x3FC1, 0xBFCA, 0x3FD2, 0xBFDA, 0x3FE2,
                                                0xBFE9, 0x3FEF, 0xBFF5, 0x3FFA};
  const T z = hi * hi;
  const T half = z * 0.5;
  return 1 - (half - (z * z * Polynomial(z, kSignificands, kSignExponents) - hi * lo));
}

template <class T>
ReducedAngle<T> ReduceAny(T x) {
  const T limit = Constant<T>(0x401F, uint64_t(1) << 63);  // 2^32
  if (x < limit && -x < limit) return Reduce(x);
  const T r = ReduceLarge(x);
  return Reduce(x < 0 ? -r : r);
}

}  // namespace trigonometry

// The sine of an infinity or a NaN is a NaN, as the FPU gives.
template <class T>
T SineOf(T x) {
  using namespace trigonometry;
  if (!IsFinite(x)) return x - x;  // NOLINT(misc-redundant-expression): a NaN, as the FPU gives
  if (x == 0) return x;  // keeps the sign of a zero
  const ReducedAngle<T> r = ReduceAny(x);
  switch (r.quadrant) {
    case 0: return SineOfReduced(r.hi, r.lo);
    case 1: return CosineOfReduced(r.hi, r.lo);
    case 2: return -SineOfReduced(r.hi, r.lo);
    default: return -CosineOfReduced(r.hi, r.lo);
  }
}

template <class T>
T CosineOf(T x) {
  using namespace trigonometry;
  if (!IsFinite(x)) return x - x;  // NOLINT(misc-redundant-expression): a NaN, as the FPU gives
  const ReducedAngle<T> r = ReduceAny(x);
  switch (r.quadrant) {
    case 0: return CosineOfReduced(r.hi, r.lo);
    case 1: return -SineOfReduced(r.hi, r.lo);
    case 2: return -CosineOfReduced(r.hi, r.lo);
    default: return SineOfReduced(r.hi, r.lo);
  }
}

}  // namespace gw
