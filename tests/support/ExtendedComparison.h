// SPDX-License-Identifier: GPL-2.0-or-later
// Both extended types on the same operands, bit for bit: shared by the differential test and
// its fuzz target. Only where long double is the 80-bit format.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>

#include "platform/Extended.h"

#if GNARF_HOST_EXTENDED

namespace gw::test {

using S = SoftExtended;
using H = long double;

constexpr uint64_t kIntegerBit = uint64_t(1) << 63;

inline H Hard(S x) { return ExtendedBits<H>::Make(x.SignExponent(), x.Significand()); }
inline S Soft(H x) { return S::FromBits(ExtendedBits<H>::SignExponent(x), ExtendedBits<H>::Significand(x)); }
inline std::string Hex(S x) {
  std::ostringstream o;
  o << std::hex << x.SignExponent() << ':' << x.Significand();
  return o.str();
}

// A canonical encoding: the integer bit is set exactly when the exponent is not zero.
inline S Value(bool negative, int exponent, uint64_t significand) {
  exponent = std::clamp(exponent, 0, 0x7FFF);
  significand = exponent == 0 ? significand & ~kIntegerBit : significand | kIntegerBit;
  return S::FromBits(uint16_t((negative ? 0x8000 : 0) | exponent), significand);
}

// Counts differences and keeps the first few for the failure message.
struct Differences {
  int64_t count = 0;
  std::string first;
  void Note(const std::string& what) {
    if (count++ < 8) first += what + "\n";
  }
  void Bits(const char* op, S a, S b, S soft, H hard) {
    if (soft.SignExponent() != ExtendedBits<H>::SignExponent(hard) ||
        soft.Significand() != ExtendedBits<H>::Significand(hard)) {
      Note(std::string(op) + " of " + Hex(a) + ", " + Hex(b) + ": software " + Hex(soft) + ", FPU " + Hex(Soft(hard)));
    }
  }
  template <class T>
  void Same(const char* op, S a, S b, T soft, T hard) {
    if (std::bit_cast<std::array<char, sizeof(T)>>(soft) != std::bit_cast<std::array<char, sizeof(T)>>(hard))
      Note(std::string(op) + " of " + Hex(a) + ", " + Hex(b) + " differs");
  }
};

// Every operation on one pair, both ways.
inline void ComparePair(S a, S b, Differences& d) {
  const H ha = Hard(a), hb = Hard(b);
  d.Bits("+", a, b, a + b, ha + hb);
  d.Bits("-", a, b, a - b, ha - hb);
  d.Bits("*", a, b, a * b, ha * hb);
  d.Bits("/", a, b, a / b, ha / hb);
  const int soft = (a < b) | (a <= b) << 1 | (a == b) << 2 | (a != b) << 3 | (a > b) << 4 | (a >= b) << 5;
  const int hard = (ha < hb) | (ha <= hb) << 1 | (ha == hb) << 2 | (ha != hb) << 3 | (ha > hb) << 4 | (ha >= hb) << 5;
  d.Same("comparison", a, b, soft, hard);
  d.Bits("floor", a, a, Floor(a), Floor(ha));
  d.Bits("round", a, a, RoundTiesToEven(a), RoundTiesToEven(ha));
  d.Same("to double", a, a, double(a), double(ha));
  d.Same("to float", a, a, float(a), float(ha));
  // The other's bits as a double, a float and integers, widened.
  const uint64_t raw = b.Significand() ^ (uint64_t(b.SignExponent()) << 48);
  const double fromDouble = std::bit_cast<double>(raw);
  const float fromFloat = std::bit_cast<float>(uint32_t(raw >> 16));
  d.Bits("from double", b, b, S(fromDouble), H(fromDouble));
  d.Bits("from float", b, b, S(fromFloat), H(fromFloat));
  d.Bits("from int64", b, b, S(int64_t(raw)), H(int64_t(raw)));
  d.Bits("from int32", b, b, S(int32_t(raw)), H(int32_t(raw)));
  d.Bits("from int16", b, b, S(int16_t(raw)), H(int16_t(raw)));
}

}  // namespace gw::test

#endif
