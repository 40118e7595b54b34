// SPDX-License-Identifier: GPL-2.0-or-later
// The 80-bit extended format (sign, 15-bit exponent, 64-bit significand with an explicit integer
// bit) computed in software, bit for bit as the PC's FPU computes it with its default control word:
// 64-bit precision, rounding to nearest with ties to even, every exception masked. Subnormals,
// signed zeros and infinities behave as there; an invalid operation gives the FPU's default NaN
// (negative, significand C000000000000000h) and a NaN operand passes through quieted. Only
// canonical encodings are produced. Operands need not be: a pseudo-denormal (exponent zero,
// integer bit set) is the number it stands for, as the FPU reads it; an unnormal, a
// pseudo-infinity or a pseudo-NaN (integer bit clear, exponent not zero), which the FPU calls
// unsupported, is an invalid operation.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/BitCast.h"
#include "platform/Wide.h"

// Each operation checks for the usual case (normal numbers) where it is used, so that a constant
// operand folds away; the arithmetic itself is out of line, the rare cases out of the way.
#define GNARF_OUT_OF_LINE [[gnu::noinline]]
#define GNARF_RARE [[gnu::noinline, gnu::cold]]

namespace gw {

class SoftExtended {
 public:
  constexpr SoftExtended() = default;  // +0
  template <std::integral T>
  constexpr SoftExtended(T v) {  // NOLINT: integers widen exactly, as in any mixed expression
    if constexpr (std::is_signed_v<T>) {
      const bool negative = v < 0;
      const uint64_t magnitude = negative ? 0 - uint64_t(int64_t(v)) : uint64_t(v);
      *this = FromInteger(negative, magnitude);
    } else {
      *this = FromInteger(false, uint64_t(v));
    }
  }
  constexpr SoftExtended(float v) {  // NOLINT: exact
    const auto bits = BitCast<uint32_t>(v);
    *this = FromBinary(bits >> 31, (bits >> 23) & 0xFF, bits & 0x7F'FFFF, 23, 127);
  }
  constexpr SoftExtended(double v) {  // NOLINT: exact
    const auto bits = BitCast<uint64_t>(v);
    *this = FromBinary(bits >> 63, (bits >> 52) & 0x7FF, bits & 0xF'FFFF'FFFF'FFFF, 52, 1023);
  }

  static constexpr SoftExtended FromBits(uint16_t signExponent, uint64_t significand) {
    SoftExtended x;
    x.se_ = signExponent;
    x.m_ = significand;
    return x;
  }
  constexpr uint16_t SignExponent() const { return se_; }
  constexpr uint64_t Significand() const { return m_; }

  // Rounded once from the exact value, ties to even; overflow gives an infinity.
  explicit operator float() const { return BitCast<float>(uint32_t(Narrow<23, 8>(*this))); }
  explicit operator double() const { return BitCast<double>(Narrow<52, 11>(*this)); }

  friend constexpr SoftExtended operator-(SoftExtended x) {
    x.se_ ^= 0x8000;
    return x;
  }
  friend SoftExtended operator+(SoftExtended a, SoftExtended b) { return Add(a, b, false); }
  friend SoftExtended operator-(SoftExtended a, SoftExtended b) { return Add(a, b, true); }
  friend SoftExtended operator*(SoftExtended a, SoftExtended b) { return Multiply(a, b); }
  friend SoftExtended operator/(SoftExtended a, SoftExtended b) { return Divide(a, b); }
  SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
  SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
  SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
  SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

  friend bool operator==(SoftExtended a, SoftExtended b) { return Compare(a, b) == std::partial_ordering::equivalent; }
  friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b) { return Compare(a, b); }

  // NaNs, and the unsupported encodings with the largest exponent.
  bool IsNaN() const { return Exponent() == kMaxExponent && (!IntegerBit() || (m_ << 1) != 0); }
  // Zeros, subnormals, pseudo-denormals and normals.
  bool IsFinite() const { return Exponent() == 0 || (Exponent() != kMaxExponent && IntegerBit()); }
  bool Negative() const { return se_ >> 15; }

  // The greatest whole number not above x.
  friend SoftExtended Floor(SoftExtended x) { return ToIntegral<true>(x); }
  // The nearest whole number, ties to even.
  friend SoftExtended RoundTiesToEven(SoftExtended x) { return ToIntegral<false>(x); }

 private:
  static constexpr int kMaxExponent = 0x7FFF;
  static constexpr int kBias = 16383;
  static constexpr int kSubnormalScale = 1 - kBias - 63;  // the weight of a subnormal's last bit
  static constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
  static constexpr uint64_t kQuietBit = uint64_t(1) << 62;

  constexpr int Exponent() const { return se_ & 0x7FFF; }
  constexpr bool IntegerBit() const { return m_ >> 63; }
  // A normal number: what nearly every operand is, so each operation tries this case first and
  // leaves zeros, subnormals, infinities, NaNs and the encodings it must read to its other path.
  static constexpr bool IsNormal(SoftExtended x) {
    return unsigned((x.se_ & 0x7FFF) - 1) < unsigned(kMaxExponent - 1) && (x.m_ >> 63);
  }
  static constexpr bool BothNormal(SoftExtended a, SoftExtended b) {
    return unsigned((a.se_ & 0x7FFF) - 1) < unsigned(kMaxExponent - 1) &&
           unsigned((b.se_ & 0x7FFF) - 1) < unsigned(kMaxExponent - 1) && ((a.m_ & b.m_) >> 63);
  }
  // After Read: false only for the unsupported encodings.
  constexpr bool Canonical() const { return IntegerBit() == (Exponent() != 0); }
  constexpr bool IsZero() const { return Exponent() == 0 && m_ == 0; }
  constexpr bool IsInfinity() const { return Exponent() == kMaxExponent && m_ == kIntegerBit; }
  // For finite values: the value is Significand() × 2^Scale().
  constexpr int Scale() const { return Exponent() == 0 ? kSubnormalScale : Exponent() - kBias - 63; }

  // An operand as the FPU reads it: a pseudo-denormal has the weight of exponent 1, so it is that
  // number's canonical encoding with exponent 1. Every other encoding stays as it is.
  static constexpr SoftExtended Read(SoftExtended x) {
    if ((x.se_ & 0x7FFF) == 0 && (x.m_ >> 63)) x.se_ |= 1;
    return x;
  }

  static constexpr SoftExtended Make(bool negative, int exponent, uint64_t significand) {
    return FromBits(uint16_t((negative ? 0x8000 : 0) | exponent), significand);
  }
  static constexpr SoftExtended Infinity(bool negative) { return Make(negative, kMaxExponent, kIntegerBit); }
  static constexpr SoftExtended DefaultNaN() { return Make(true, kMaxExponent, kIntegerBit | kQuietBit); }
  static constexpr SoftExtended Quieted(SoftExtended x) {
    x.m_ |= kQuietBit;
    return x;
  }

  // The NaN an operation with at least one NaN or unsupported operand gives: an unsupported
  // operand is invalid (the default NaN, even beside a NaN); otherwise a NaN operand quieted; of
  // two, a quiet one before a signalling one, else the one with the larger significand. Operands
  // are read.
  static bool Special(SoftExtended a, SoftExtended b, SoftExtended& result) {
    if (!a.Canonical() || !b.Canonical()) {
      result = DefaultNaN();
      return true;
    }
    const bool aNaN = a.IsNaN(), bNaN = b.IsNaN();
    if (!aNaN && !bNaN) return false;
    if (aNaN && bNaN) {
      const bool aQuiet = a.m_ & kQuietBit, bQuiet = b.m_ & kQuietBit;
      if (aQuiet != bQuiet) {
        result = aQuiet ? a : b;
      } else {
        result = Quieted(a.m_ > b.m_ ? a : b.m_ > a.m_ ? b : (a.Negative() ? b : a));
      }
    } else {
      result = Quieted(aNaN ? a : b);
    }
    return true;
  }

  // Rounds the exact value (-1)^negative × (hi × 2^64 + lo + sticky) × 2^scale, where sticky
  // stands for bits below the last that are not all zero, to the nearest extended value, ties to
  // even. hi and lo are not both zero.
  static constexpr SoftExtended Round(bool negative, int scale, uint64_t hi, uint64_t lo, bool sticky) {
    // Put the top bit at 127: the 64 bits kept are hi, the guard bits lo.
    if (hi == 0) {
      hi = lo;
      lo = 0;
      scale -= 64;
    }
    if (const int shift = std::countl_zero(hi); shift != 0) {
      hi = (hi << shift) | (lo >> (64 - shift));
      lo <<= shift;
      scale -= shift;
    }
    int exponent = scale + 127 + kBias;  // biased exponent of a normal result
    if (exponent > 0) {
      uint64_t kept = hi;
      if (lo > kIntegerBit || (lo == kIntegerBit && (sticky || (kept & 1)))) {
        if (++kept == 0) {  // carried out of 64 bits
          kept = kIntegerBit;
          ++exponent;
        }
      }
      if (exponent >= kMaxExponent) return Infinity(negative);
      return Make(negative, exponent, kept);
    }
    // A subnormal: the last bit kept has the weight 2^kSubnormalScale.
    const int drop = kSubnormalScale - scale;  // bits below it: all of lo and at least one of hi
    uint64_t kept = 0;
    bool roundUp = false;
    if (drop <= 128) {  // else less than half the smallest subnormal
      const int fromHi = drop - 64;
      kept = fromHi == 64 ? 0 : hi >> fromHi;
      const uint64_t rest = fromHi == 64 ? hi : hi & ((uint64_t(1) << fromHi) - 1);
      const uint64_t half = uint64_t(1) << (fromHi - 1);
      roundUp = rest > half || (rest == half && (lo != 0 || sticky || (kept & 1)));
    }
    exponent = 0;
    if (roundUp && ++kept == kIntegerBit) exponent = 1;  // rounded up to the smallest normal
    return Make(negative, exponent, kept);
  }

  // Integers below 2^64 are exact: only normalised.
  static constexpr SoftExtended FromInteger(bool negative, uint64_t magnitude) {
    if (magnitude == 0) return {};
    const int shift = std::countl_zero(magnitude);
    return Make(negative, kBias + 63 - shift, magnitude << shift);
  }

  // An IEEE binary format with fractionBits stored bits and the given bias, widened exactly:
  // even its subnormals are normal here.
  static constexpr SoftExtended FromBinary(bool negative, uint32_t exponent, uint64_t fraction, int fractionBits,
                                           int bias) {
    const uint32_t maxExponent = uint32_t(2 * bias + 1);
    if (exponent == maxExponent) {
      if (fraction == 0) return Infinity(negative);
      return Make(negative, kMaxExponent, kIntegerBit | kQuietBit | (fraction << (63 - fractionBits)));
    }
    if (exponent == 0) {
      if (fraction == 0) return Make(negative, 0, 0);
      const int shift = std::countl_zero(fraction);
      return Make(negative, kBias + 63 - shift + 1 - bias - fractionBits, fraction << shift);
    }
    return Make(negative, int(exponent) - bias + kBias, (fraction | (uint64_t(1) << fractionBits)) << (63 - fractionBits));
  }

  // x rounded once to the IEEE binary format with the given fraction and exponent bits; returns
  // its bits. A normal x within the format's normal range only drops bits.
  template <int kFractionBits, int kExponentBits>
  static uint64_t Narrow(SoftExtended x) {
    constexpr int kTargetBias = (1 << (kExponentBits - 1)) - 1;
    const int unbiased = x.Exponent() - kBias;
    if (IsNormal(x) && unbiased >= 1 - kTargetBias && unbiased <= kTargetBias) [[likely]] {
      constexpr int kDrop = 63 - kFractionBits;
      constexpr uint64_t kHalf = uint64_t(1) << (kDrop - 1);
      uint64_t kept = x.m_ >> kDrop;
      const uint64_t rest = x.m_ & ((uint64_t(1) << kDrop) - 1);
      if (rest > kHalf || (rest == kHalf && (kept & 1))) ++kept;
      // kept's integer bit adds one to the exponent field, and a carry out of the significand one
      // more: past the largest finite value that gives exactly the infinity's bits.
      return (uint64_t(x.Negative()) << (kFractionBits + kExponentBits)) +
             (uint64_t(unbiased + kTargetBias - 1) << kFractionBits) + kept;
    }
    return ToBinary(Read(x), kFractionBits, kTargetBias, kExponentBits);
  }

  // x (read) rounded once to an IEEE binary format; returns its bits.
  GNARF_RARE static uint64_t ToBinary(SoftExtended x, int fractionBits, int bias, int exponentBits) {
    const uint64_t sign = uint64_t(x.Negative()) << (fractionBits + exponentBits);
    const uint64_t maxExponent = (uint64_t(1) << exponentBits) - 1;
    const uint64_t infinity = sign | (maxExponent << fractionBits);
    if (!x.Canonical() || x.IsNaN()) {
      const SoftExtended n = x.Canonical() ? Quieted(x) : DefaultNaN();
      const uint64_t fraction = (n.m_ & ~kIntegerBit) >> (63 - fractionBits);
      return (uint64_t(n.Negative()) << (fractionBits + exponentBits)) | (maxExponent << fractionBits) | fraction;
    }
    if (x.IsInfinity()) return infinity;
    if (x.IsZero()) return sign;
    // Normalise, then find where the target's last bit falls.
    int scale = x.Scale();
    uint64_t m = x.m_;
    const int shiftUp = std::countl_zero(m);
    m <<= shiftUp;
    scale -= shiftUp;
    const int unbiased = scale + 63;
    const int minNormal = 1 - bias;
    if (unbiased + bias >= int(maxExponent)) return infinity;
    int drop = unbiased >= minNormal ? 63 - fractionBits : 63 - fractionBits + (minNormal - unbiased);
    uint64_t kept;
    bool roundUp;
    if (drop >= 64) {
      kept = 0;
      roundUp = drop == 64 && m > kIntegerBit;  // above half the smallest subnormal
    } else {
      kept = m >> drop;
      const uint64_t half = uint64_t(1) << (drop - 1);
      const uint64_t rest = m & ((uint64_t(1) << drop) - 1);
      roundUp = rest > half || (rest == half && (kept & 1));
    }
    if (roundUp) ++kept;
    // kept now holds the integer bit at fractionBits (normal) or below it (subnormal); a carry
    // into the next bit moves the exponent up by one, which adding the fields does by itself.
    if (unbiased < minNormal) return sign | kept;  // subnormal, or rounded up to the least normal
    const uint64_t biased = uint64_t(unbiased + bias);
    const uint64_t bits = ((biased - 1) << fractionBits) + kept;  // kept's integer bit adds the 1 back
    if ((bits >> fractionBits) >= maxExponent) return infinity;  // rounded up past the largest
    return sign | bits;
  }

  static SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract) {
    if (BothNormal(a, b)) [[likely]] {
      if (subtract) b.se_ ^= 0x8000;
      return AddNormal(a, b);
    }
    return AddOther(a, b, subtract);
  }

  // The sum of two normal numbers. With the larger one's significand as the upper half of a
  // 128-bit pair, a sum needs no normalising: at most one carry moves it down a bit.
  GNARF_OUT_OF_LINE static SoftExtended AddNormal(SoftExtended a, SoftExtended b) {
    if (a.Negative() != b.Negative()) return AddNonZero(a, b);
    int exponent = a.Exponent();
    const int other = b.Exponent();
    if (exponent < other) {
      std::swap(a, b);
      exponent = other;
    }
    const int distance = exponent - b.Exponent();
    uint64_t addHi = 0, lo = 0;
    bool sticky = false;
    if (distance == 0) {
      addHi = b.m_;
    } else if (distance < 64) {
      addHi = b.m_ >> distance;
      lo = b.m_ << (64 - distance);
    } else if (distance < 128) {
      lo = distance == 64 ? b.m_ : b.m_ >> (distance - 64);
      sticky = distance > 64 && (b.m_ & ((uint64_t(1) << (distance - 64)) - 1)) != 0;
    } else {
      sticky = true;
    }
    uint64_t hi = a.m_ + addHi;
    if (hi < a.m_) {  // carried out: one bit down
      sticky |= lo & 1;
      lo = (lo >> 1) | (hi << 63);
      hi = (hi >> 1) | kIntegerBit;
      ++exponent;
    }
    if (lo > kIntegerBit || (lo == kIntegerBit && (sticky || (hi & 1)))) {
      if (++hi == 0) {
        hi = kIntegerBit;
        ++exponent;
      }
    }
    if (exponent >= kMaxExponent) return Infinity(a.Negative());
    return Make(a.Negative(), exponent, hi);
  }

  GNARF_RARE static SoftExtended AddOther(SoftExtended a, SoftExtended b, bool subtract) {
    a = Read(a);
    b = Read(b);
    SoftExtended special;
    if (Special(a, b, special)) return special;
    if (subtract) b.se_ ^= 0x8000;
    if (a.IsInfinity() || b.IsInfinity()) {
      if (a.IsInfinity() && b.IsInfinity() && a.Negative() != b.Negative()) return DefaultNaN();
      return a.IsInfinity() ? a : b;
    }
    if (a.IsZero() && b.IsZero()) return Make(a.Negative() && b.Negative(), 0, 0);
    if (b.IsZero()) return a;
    if (a.IsZero()) return b;
    return AddNonZero(a, b);
  }

  // The sum of two finite numbers that are not zero.
  GNARF_OUT_OF_LINE static SoftExtended AddNonZero(SoftExtended a, SoftExtended b) {
    if (a.Scale() < b.Scale() || (a.Scale() == b.Scale() && a.m_ < b.m_)) std::swap(a, b);
    // a is now the larger in magnitude; line both up with a's significand at bits 63 to 126 of
    // a 128-bit pair, which leaves room for the carry of a sum.
    const int distance = a.Scale() - b.Scale();
    const uint64_t bigHi = a.m_ >> 1, bigLo = a.m_ << 63;
    uint64_t smallHi = 0, smallLo = 0;
    bool sticky = false;
    if (distance <= 63) {
      const int up = 63 - distance;
      smallHi = up == 0 ? 0 : b.m_ >> (64 - up);
      smallLo = b.m_ << up;
    } else if (distance < 127) {
      const int right = distance - 63;
      smallLo = b.m_ >> right;
      sticky = (b.m_ & ((uint64_t(1) << right) - 1)) != 0;
    } else {
      sticky = true;
    }
    const int scale = a.Scale() - 63;
    if (a.Negative() == b.Negative()) {
      const uint64_t lo = bigLo + smallLo;
      return Round(a.Negative(), scale, bigHi + smallHi + (lo < bigLo), lo, sticky);
    }
    uint64_t lo = bigLo - smallLo;
    uint64_t hi = bigHi - smallHi - (bigLo < smallLo);
    if (hi == 0 && lo == 0 && !sticky) return {};  // exact cancellation gives +0
    if (sticky) {  // the bits below are then 1 minus the dropped part: still not zero
      hi -= lo == 0;
      --lo;
    }
    return Round(a.Negative(), scale, hi, lo, sticky);
  }

  static SoftExtended Multiply(SoftExtended a, SoftExtended b) {
    if (BothNormal(a, b)) [[likely]] return MultiplyNormal(a, b);
    return MultiplyOther(a, b);
  }

  GNARF_OUT_OF_LINE static SoftExtended MultiplyNormal(SoftExtended a, SoftExtended b) {
    const wide::U128 product = wide::Multiply(a.m_, b.m_);
    return Round(a.Negative() != b.Negative(), a.Exponent() + b.Exponent() - 2 * (kBias + 63), product.hi, product.lo,
                 false);
  }

  GNARF_RARE static SoftExtended MultiplyOther(SoftExtended a, SoftExtended b) {
    a = Read(a);
    b = Read(b);
    SoftExtended special;
    if (Special(a, b, special)) return special;
    const bool negative = a.Negative() != b.Negative();
    if (a.IsInfinity() || b.IsInfinity()) {
      if (a.IsZero() || b.IsZero()) return DefaultNaN();
      return Infinity(negative);
    }
    if (a.IsZero() || b.IsZero()) return Make(negative, 0, 0);
    const wide::U128 product = wide::Multiply(a.m_, b.m_);
    return Round(negative, a.Scale() + b.Scale(), product.hi, product.lo, false);
  }

  static SoftExtended Divide(SoftExtended a, SoftExtended b) {
    if (BothNormal(a, b)) [[likely]] return DivideNonZero(a, b);
    return DivideOther(a, b);
  }

  GNARF_RARE static SoftExtended DivideOther(SoftExtended a, SoftExtended b) {
    a = Read(a);
    b = Read(b);
    SoftExtended special;
    if (Special(a, b, special)) return special;
    const bool negative = a.Negative() != b.Negative();
    if (a.IsInfinity()) return b.IsInfinity() ? DefaultNaN() : Infinity(negative);
    if (b.IsInfinity()) return Make(negative, 0, 0);
    if (b.IsZero()) return a.IsZero() ? DefaultNaN() : Infinity(negative);
    if (a.IsZero()) return Make(negative, 0, 0);
    return DivideNonZero(a, b);
  }

  // The quotient of two finite numbers that are not zero.
  GNARF_OUT_OF_LINE static SoftExtended DivideNonZero(SoftExtended a, SoftExtended b) {
    const bool negative = a.Negative() != b.Negative();
    // Both significands with their top bit at 63, so the quotient ma × 2^64 / mb has 64 or 65
    // bits; two more bits and a sticky bit from the remainder are enough to round it.
    int scaleA = a.Scale(), scaleB = b.Scale();
    uint64_t ma = a.m_, mb = b.m_;
    const int za = std::countl_zero(ma), zb = std::countl_zero(mb);
    ma <<= za;
    scaleA -= za;
    mb <<= zb;
    scaleB -= zb;
    const bool top = ma >= mb;  // the quotient's bit 64
    uint64_t remainder = 0;
    const uint64_t quotient = wide::DivideNormalised(top ? ma - mb : ma, 0, mb, remainder);
    uint64_t more = 0;
    for (int i = 0; i < 2; ++i) {  // long division, one bit at a time; the remainder stays below mb
      const bool carry = remainder >> 63;
      remainder <<= 1;
      more <<= 1;
      if (carry || remainder >= mb) {
        remainder -= mb;
        more |= 1;
      }
    }
    return Round(negative, scaleA - 64 - scaleB - 2, (uint64_t(top) << 2) | (quotient >> 62), (quotient << 2) | more,
                 remainder != 0);
  }

  // x rounded to a whole number: down (floor) or to the nearest, ties to even.
  template <bool kFloor>
  GNARF_OUT_OF_LINE static SoftExtended ToIntegral(SoftExtended x) {
    if (!IsNormal(x)) [[unlikely]] return ToIntegralOther(x, kFloor);
    const int e = x.Exponent() - kBias;  // x = significand × 2^(e − 63)
    if (e >= 63) return x;               // already whole
    const bool negative = x.Negative();
    if (e < 0) {  // |x| < 1: 0, or 1 for more than a half, or −1 for floor of a negative
      const bool one = kFloor ? negative : e == -1 && x.m_ > kIntegerBit;
      return one ? Make(negative, kBias, kIntegerBit) : Make(negative, 0, 0);
    }
    const int drop = 63 - e;  // 1 to 63 fraction bits
    const uint64_t whole = x.m_ >> drop, fraction = x.m_ << (64 - drop);  // the fraction from the top bit
    bool up;
    if constexpr (kFloor) {
      up = negative && fraction != 0;
    } else {
      up = fraction > kIntegerBit || (fraction == kIntegerBit && (whole & 1));
    }
    const uint64_t rounded = whole + up;
    // The exponent stays, unless the rounding carried into a new top bit.
    if (rounded >> (64 - drop)) return Make(negative, x.Exponent() + 1, kIntegerBit);
    return Make(negative, x.Exponent(), rounded << drop);
  }

  GNARF_RARE static SoftExtended ToIntegralOther(SoftExtended x, bool floor) {
    x = Read(x);
    if (!x.Canonical() || x.IsNaN()) return x.Canonical() ? Quieted(x) : DefaultNaN();
    if (x.IsInfinity() || x.IsZero()) return x;
    const int scale = x.Scale();
    if (scale >= 0) return x;  // already whole
    const bool negative = x.Negative();
    if (scale <= -65) {  // |x| < 1/2
      return floor && negative ? SoftExtended(-1) : Make(negative, 0, 0);
    }
    const int drop = -scale;  // 1 to 64 fraction bits
    const uint64_t whole = drop == 64 ? 0 : x.m_ >> drop;
    const uint64_t rest = drop == 64 ? x.m_ : x.m_ & ((uint64_t(1) << drop) - 1);
    const uint64_t half = uint64_t(1) << (drop - 1);
    bool up;
    if (floor) {
      up = negative && rest != 0;
    } else {
      up = rest > half || (rest == half && (whole & 1));
    }
    const uint64_t rounded = whole + up;  // at most 2^63
    if (rounded == 0) return Make(negative, 0, 0);
    return FromInteger(negative, rounded);
  }

  static std::partial_ordering Compare(SoftExtended a, SoftExtended b) {
    if (!BothNormal(a, b)) [[unlikely]] return CompareOther(a, b);
    if (a.Negative() != b.Negative()) return a.Negative() ? std::partial_ordering::less : std::partial_ordering::greater;
    std::partial_ordering magnitude = a.se_ != b.se_ ? a.se_ <=> b.se_ : a.m_ <=> b.m_;
    if (a.Negative()) magnitude = 0 <=> magnitude;
    return magnitude;
  }

  GNARF_RARE static std::partial_ordering CompareOther(SoftExtended a, SoftExtended b) {
    a = Read(a);
    b = Read(b);
    if (a.IsNaN() || b.IsNaN() || !a.Canonical() || !b.Canonical()) return std::partial_ordering::unordered;
    if (a.IsZero() && b.IsZero()) return std::partial_ordering::equivalent;
    if (a.Negative() != b.Negative()) return a.Negative() ? std::partial_ordering::less : std::partial_ordering::greater;
    // Canonical encodings of one sign order as their exponent and significand do.
    std::partial_ordering magnitude =
        a.Exponent() != b.Exponent() ? a.Exponent() <=> b.Exponent() : a.m_ <=> b.m_;
    if (a.Negative()) magnitude = 0 <=> magnitude;
    return magnitude;
  }

  uint64_t m_ = 0;
  uint16_t se_ = 0;
};

}  // namespace gw

#undef GNARF_OUT_OF_LINE
#undef GNARF_RARE
