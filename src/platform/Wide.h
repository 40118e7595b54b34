// SPDX-License-Identifier: GPL-2.0-or-later
// 128-bit products and quotients from 64-bit halves, as 32-bit soft-float libraries do them, so
// that the software extended type and the sine's argument reduction need no 128-bit integer type.
// Where the compiler has one (64-bit targets), the product uses it; the results are the same.
#pragma once

#include <bit>
#include <cstdint>

namespace gw::wide {

// A 128-bit unsigned value as two halves.
struct U128 {
  uint64_t hi = 0, lo = 0;
};

// a × b, exactly, from four 32-bit partial products.
constexpr U128 MultiplyPortable(uint64_t a, uint64_t b) {
  const uint64_t a0 = uint32_t(a), a1 = a >> 32, b0 = uint32_t(b), b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + uint32_t(p01) + uint32_t(p10);  // at most 3 × (2^32 − 1)
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | uint32_t(p00)};
}

constexpr U128 Multiply(uint64_t a, uint64_t b) {
#if defined(__SIZEOF_INT128__)
  __extension__ typedef unsigned __int128 Native;
  const Native p = Native(a) * b;
  return {uint64_t(p >> 64), uint64_t(p)};
#else
  return MultiplyPortable(a, b);
#endif
}

// (hi × 2^64 + lo) / d and its remainder, for a divisor with its top bit set and hi below it (so
// the quotient fits in 64 bits): two steps of long division in 32-bit digits, each digit
// estimated from the divisor's top half and corrected at most twice.
constexpr uint64_t DivideNormalised(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder) {
  constexpr uint64_t kBase = uint64_t(1) << 32;
  const uint64_t d1 = d >> 32, d0 = uint32_t(d);
  const uint64_t l1 = lo >> 32, l0 = uint32_t(lo);
  auto digit = [&](uint64_t top, uint64_t next) {  // (top × 2^32 + next) / d, top below d
    uint64_t q = top / d1, r = top - q * d1;
    while (q >= kBase || q * d0 > ((r << 32) | next)) {
      --q;
      r += d1;
      if (r >= kBase) break;
    }
    return q;
  };
  const uint64_t q1 = digit(hi, l1);
  const uint64_t middle = (hi << 32) + l1 - q1 * d;  // the partial remainder, below d
  const uint64_t q0 = digit(middle, l0);
  remainder = (middle << 32) + l0 - q0 * d;
  return (q1 << 32) | q0;
}

// (hi × 2^64 + lo) / d and its remainder for any nonzero d with hi below d.
constexpr uint64_t Divide(uint64_t hi, uint64_t lo, uint64_t d, uint64_t& remainder) {
  const int shift = std::countl_zero(d);
  if (shift == 0) return DivideNormalised(hi, lo, d, remainder);
  const uint64_t q = DivideNormalised((hi << shift) | (lo >> (64 - shift)), lo << shift, d << shift, remainder);
  remainder >>= shift;
  return q;
}

// (a × b) mod m for a and b below m.
constexpr uint64_t MultiplyModulo(uint64_t a, uint64_t b, uint64_t m) {
  const U128 p = Multiply(a, b);
  uint64_t remainder = 0;
  Divide(p.hi, p.lo, m, remainder);
  return remainder;
}

}  // namespace gw::wide
