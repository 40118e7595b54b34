// SPDX-License-Identifier: GPL-2.0-or-later
// The 80-bit extended format (sign, 15-bit exponent, 64-bit significand with an explicit integer
// bit) computed in software, bit for bit as the PC's FPU computes it with its default control word:
// 64-bit precision, rounding to nearest with ties to even, every exception masked. Subnormals,
// signed zeros and infinities behave as there; an invalid operation gives the FPU's default NaN
// (negative, significand C000000000000000h) and a NaN operand passes through quieted. Only
// canonical encodings are produced; an operand with the integer bit wrong for its exponent (which
// the FPU calls unsupported) is an invalid operation.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <cstring>

namespace gw {

// 128-bit products and quotients of significands (a GCC and Clang extension).
__extension__ typedef unsigned __int128 UInt128;

class SoftExtended {
 public:
  using Wide = UInt128;

  constexpr SoftExtended() = default;  // +0
  template <std::integral T>
  SoftExtended(T v) {  // NOLINT: integers widen exactly, as in any mixed expression
    if constexpr (std::is_signed_v<T>) {
      const bool negative = v < 0;
      const uint64_t magnitude = negative ? 0 - uint64_t(int64_t(v)) : uint64_t(v);
      *this = FromInteger(negative, magnitude);
    } else {
      *this = FromInteger(false, uint64_t(v));
    }
  }
  SoftExtended(float v) {  // NOLINT: exact
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    *this = FromBinary(bits >> 31, (bits >> 23) & 0xFF, bits & 0x7F'FFFF, 23, 127);
  }
  SoftExtended(double v) {  // NOLINT: exact
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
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
  explicit operator float() const {
    const uint64_t bits = ToBinary(23, 127, 8);
    const auto narrow = uint32_t(bits);
    float f;
    std::memcpy(&f, &narrow, sizeof f);
    return f;
  }
  explicit operator double() const {
    const uint64_t bits = ToBinary(52, 1023, 11);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }

  friend SoftExtended operator-(SoftExtended x) {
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

  bool IsNaN() const { return Exponent() == kMaxExponent && (!IntegerBit() || (m_ << 1) != 0); }
  bool IsFinite() const { return Exponent() != kMaxExponent && Canonical(); }
  bool Negative() const { return se_ >> 15; }

  // The greatest whole number not above x.
  friend SoftExtended Floor(SoftExtended x) { return ToIntegral(x, true); }
  // The nearest whole number, ties to even.
  friend SoftExtended RoundTiesToEven(SoftExtended x) { return ToIntegral(x, false); }

 private:
  static constexpr int kMaxExponent = 0x7FFF;
  static constexpr int kBias = 16383;
  static constexpr int kSubnormalScale = 1 - kBias - 63;  // the weight of a subnormal's last bit
  static constexpr uint64_t kIntegerBit = uint64_t(1) << 63;
  static constexpr uint64_t kQuietBit = uint64_t(1) << 62;

  int Exponent() const { return se_ & 0x7FFF; }
  bool IntegerBit() const { return m_ >> 63; }
  bool Canonical() const { return IntegerBit() == (Exponent() != 0); }
  bool IsZero() const { return Exponent() == 0 && m_ == 0; }
  bool IsInfinity() const { return Exponent() == kMaxExponent && m_ == kIntegerBit; }
  // For finite values: the value is Significand() × 2^Scale().
  int Scale() const { return Exponent() == 0 ? kSubnormalScale : Exponent() - kBias - 63; }

  static constexpr SoftExtended Make(bool negative, int exponent, uint64_t significand) {
    return FromBits(uint16_t((negative ? 0x8000 : 0) | exponent), significand);
  }
  static constexpr SoftExtended Infinity(bool negative) { return Make(negative, kMaxExponent, kIntegerBit); }
  static constexpr SoftExtended DefaultNaN() { return Make(true, kMaxExponent, kIntegerBit | kQuietBit); }
  static SoftExtended Quieted(SoftExtended x) {
    x.m_ |= kQuietBit;
    return x;
  }

  // The NaN an operation with at least one NaN operand gives: a NaN operand quieted; of two,
  // a quiet one before a signalling one, else the one with the larger significand. Operands
  // that are not canonical are invalid.
  static bool Special(SoftExtended a, SoftExtended b, SoftExtended& result) {
    if (!a.Canonical() || !b.Canonical()) {
      const bool aNaN = a.IsNaN() && a.Canonical(), bNaN = b.IsNaN() && b.Canonical();
      result = aNaN ? Quieted(a) : bNaN ? Quieted(b) : DefaultNaN();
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

  // Rounds the exact value (-1)^negative × (significand + sticky) × 2^scale, where sticky stands
  // for bits below the last that are not all zero, to the nearest extended value, ties to even.
  static SoftExtended Round(bool negative, int scale, Wide significand, bool sticky) {
    if (significand == 0) return Make(negative, 0, 0);
    // Put the top bit at 126: 64 bits, then 63 guard bits above sticky.
    const int top = 127 - CountLeadingZeros(significand);
    if (top == 127) {
      sticky |= significand & 1;
      significand >>= 1;
      ++scale;
    } else if (top < 126) {
      significand <<= 126 - top;
      scale -= 126 - top;
    }
    int exponent = scale + 126 + kBias;  // biased exponent of a normal result
    if (exponent > 0) {
      // The usual case: the rounding position is bit 63, so 64-bit arithmetic does.
      uint64_t kept = uint64_t(significand >> 63);
      const uint64_t rest = uint64_t(significand) & (kIntegerBit - 1), half = uint64_t(1) << 62;
      if (rest > half || (rest == half && (sticky || (kept & 1)))) {
        if (++kept == 0) {  // carried out of 64 bits
          kept = kIntegerBit;
          ++exponent;
        }
      }
      if (exponent >= kMaxExponent) return Infinity(negative);
      return Make(negative, exponent, kept);
    }
    const int drop = kSubnormalScale - scale;  // the quantum of the subnormals; at least 64
    exponent = 0;
    uint64_t kept;
    bool roundUp;
    if (drop >= 128) {
      kept = 0;  // less than half the smallest subnormal: the top bit is at 126
      roundUp = false;
    } else {
      kept = uint64_t(significand >> drop);
      const Wide half = Wide(1) << (drop - 1);
      const Wide rest = significand & ((Wide(1) << drop) - 1);
      roundUp = rest > half || (rest == half && (sticky || (kept & 1)));
    }
    if (roundUp && ++kept == kIntegerBit) exponent = 1;  // rounded up to the smallest normal
    return Make(negative, exponent, kept);
  }

  static int CountLeadingZeros(Wide v) {
    const auto high = uint64_t(v >> 64);
    return high ? std::countl_zero(high) : 64 + std::countl_zero(uint64_t(v));
  }

  static SoftExtended FromInteger(bool negative, uint64_t magnitude) {
    if (magnitude == 0) return {};
    return Round(negative, 0, magnitude, false);
  }

  // An IEEE binary format with fractionBits stored bits and the given bias, widened exactly.
  static SoftExtended FromBinary(bool negative, uint32_t exponent, uint64_t fraction, int fractionBits, int bias) {
    const uint32_t maxExponent = uint32_t(2 * bias + 1);
    if (exponent == maxExponent) {
      if (fraction == 0) return Infinity(negative);
      return Make(negative, kMaxExponent, kIntegerBit | kQuietBit | (fraction << (63 - fractionBits)));
    }
    if (exponent == 0) {
      if (fraction == 0) return Make(negative, 0, 0);
      return Round(negative, 1 - bias - fractionBits, fraction, false);
    }
    return Round(negative, int(exponent) - bias - fractionBits, fraction | (uint64_t(1) << fractionBits), false);
  }

  // This value rounded once to an IEEE binary format; returns its bits.
  uint64_t ToBinary(int fractionBits, int bias, int exponentBits) const {
    const uint64_t sign = uint64_t(Negative()) << (fractionBits + exponentBits);
    const uint64_t maxExponent = (uint64_t(1) << exponentBits) - 1;
    const uint64_t infinity = sign | (maxExponent << fractionBits);
    if (!Canonical() || IsNaN()) {
      const SoftExtended n = Canonical() ? Quieted(*this) : DefaultNaN();
      const uint64_t fraction = (n.m_ & ~kIntegerBit) >> (63 - fractionBits);
      return (uint64_t(n.Negative()) << (fractionBits + exponentBits)) | (maxExponent << fractionBits) | fraction;
    }
    if (IsInfinity()) return infinity;
    if (IsZero()) return sign;
    // Normalise, then find where the target's last bit falls.
    int scale = Scale();
    uint64_t m = m_;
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
    if (a.Scale() < b.Scale() || (a.Scale() == b.Scale() && a.m_ < b.m_)) std::swap(a, b);
    // a is now the larger in magnitude; line both up with a's significand at bits 63 to 126.
    const int distance = a.Scale() - b.Scale();
    const Wide big = Wide(a.m_) << 63;
    Wide small;
    bool sticky = false;
    if (distance <= 63) {
      small = Wide(b.m_) << (63 - distance);
    } else if (distance < 127) {
      const Wide shifted = Wide(b.m_) << 63;
      const int right = distance;
      small = shifted >> right;
      sticky = (shifted & ((Wide(1) << right) - 1)) != 0;
    } else {
      small = 0;
      sticky = true;
    }
    const int scale = a.Scale() - 63;
    if (a.Negative() == b.Negative()) return Round(a.Negative(), scale, big + small, sticky);
    Wide difference = big - small;
    if (difference == 0 && !sticky) return {};  // exact cancellation gives +0
    if (sticky) --difference;  // the bits below are then 1 minus the dropped part: still not zero
    return Round(a.Negative(), scale, difference, sticky);
  }

  static SoftExtended Multiply(SoftExtended a, SoftExtended b) {
    SoftExtended special;
    if (Special(a, b, special)) return special;
    const bool negative = a.Negative() != b.Negative();
    if (a.IsInfinity() || b.IsInfinity()) {
      if (a.IsZero() || b.IsZero()) return DefaultNaN();
      return Infinity(negative);
    }
    if (a.IsZero() || b.IsZero()) return Make(negative, 0, 0);
    return Round(negative, a.Scale() + b.Scale(), Wide(a.m_) * b.m_, false);
  }

  static SoftExtended Divide(SoftExtended a, SoftExtended b) {
    SoftExtended special;
    if (Special(a, b, special)) return special;
    const bool negative = a.Negative() != b.Negative();
    if (a.IsInfinity()) return b.IsInfinity() ? DefaultNaN() : Infinity(negative);
    if (b.IsInfinity()) return Make(negative, 0, 0);
    if (b.IsZero()) return a.IsZero() ? DefaultNaN() : Infinity(negative);
    if (a.IsZero()) return Make(negative, 0, 0);
    // Both significands with their top bit at 63, so the quotient has 64 or 65 bits; two more
    // bits and a sticky bit from the remainder are enough to round it.
    int scaleA = a.Scale(), scaleB = b.Scale();
    uint64_t ma = a.m_, mb = b.m_;
    const int za = std::countl_zero(ma), zb = std::countl_zero(mb);
    ma <<= za;
    scaleA -= za;
    mb <<= zb;
    scaleB -= zb;
    const Wide numerator = Wide(ma) << 64;
    const Wide quotient = numerator / mb;
    Wide remainder = (numerator - quotient * mb) << 2;
    Wide extended = quotient << 2;
    while (remainder >= mb) {  // at most three times: the remainder was below mb
      remainder -= mb;
      ++extended;
    }
    const bool sticky = remainder != 0;
    return Round(negative, scaleA - 64 - scaleB - 2, extended, sticky);
  }

  static SoftExtended ToIntegral(SoftExtended x, bool floor) {
    if (!x.Canonical() || x.IsNaN()) return x.Canonical() ? Quieted(x) : DefaultNaN();
    if (x.IsInfinity() || x.IsZero()) return x;
    const int scale = x.Scale();
    if (scale >= 0) return x;  // already whole
    const bool negative = x.Negative();
    if (scale <= -65) {  // |x| < 1/2
      return floor && negative ? SoftExtended(-1) : Make(negative, 0, 0);
    }
    const int drop = -scale;  // 1 to 64 fraction bits
    const Wide m = x.m_;
    Wide whole = m >> drop;
    const Wide rest = m & ((Wide(1) << drop) - 1);
    if (floor) {
      if (negative && rest != 0) ++whole;
    } else {
      const Wide half = Wide(1) << (drop - 1);
      if (rest > half || (rest == half && (whole & 1))) ++whole;
    }
    if (whole == 0) return Make(negative, 0, 0);
    return Round(negative, 0, whole, false);
  }

  static std::partial_ordering Compare(SoftExtended a, SoftExtended b) {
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
