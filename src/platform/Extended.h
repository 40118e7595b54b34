// SPDX-License-Identifier: GPL-2.0-or-later
// Extended: the 80-bit format with a 64-bit significand in which every expression is evaluated.
// Where the host's long double is that format in the x87's layout it is used as it is (the FPU
// does the work); everywhere else, or when GNARF_SOFTWARE_EXTENDED is set, the software type
// gives the same bits. The build defines GNARF_HOST_EXTENDED (1 where long double is the x87's)
// and GNARF_SOFTWARE_EXTENDED from its configure check.
// Code that computes in extended precision names Extended and the helpers below, never a host
// long double function, so the software build calls none.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/HostLongDouble.h"
#include "platform/SoftExtended.h"

#ifndef GNARF_HOST_EXTENDED
#define GNARF_HOST_EXTENDED 0
#endif
#if GNARF_HOST_EXTENDED
static_assert(gw::HostLongDoubleIsX87(), "GNARF_HOST_EXTENDED is set but long double is not the x87 format");
#endif

namespace gw {

#if GNARF_SOFTWARE_EXTENDED
using Extended = SoftExtended;
#else
static_assert(GNARF_HOST_EXTENDED, "long double is not the x87 format: build with GNARF_SOFTWARE_EXTENDED");
using Extended = long double;
#endif

inline bool IsFinite(SoftExtended x) { return x.IsFinite(); }

// Access to the encoding, so that constants and the argument reduction of sine and cosine are
// the same for both types.
template <class T>
struct ExtendedBits;

template <>
struct ExtendedBits<SoftExtended> {
  static SoftExtended Make(uint16_t signExponent, uint64_t significand) {
    return SoftExtended::FromBits(signExponent, significand);
  }
  static uint16_t SignExponent(SoftExtended x) { return x.SignExponent(); }
  static uint64_t Significand(SoftExtended x) { return x.Significand(); }
};

#if GNARF_HOST_EXTENDED
// The program never leaves the default rounding mode (to nearest, ties to even), so rintl gives
// exactly nearbyintl's result; it compiles to one frndint instead of saving the FP environment.
inline long double RoundTiesToEven(long double x) { return rintl(x); }
inline long double Floor(long double x) { return floorl(x); }
inline bool IsFinite(long double x) { return std::isfinite(x); }

template <>
struct ExtendedBits<long double> {
  static long double Make(uint16_t signExponent, uint64_t significand) {
    long double x = 0;
    std::memcpy(&x, &significand, 8);
    std::memcpy(reinterpret_cast<char*>(&x) + 8, &signExponent, 2);
    return x;
  }
  static uint16_t SignExponent(long double x) {
    uint16_t v;
    std::memcpy(&v, reinterpret_cast<const char*>(&x) + 8, 2);
    return v;
  }
  static uint64_t Significand(long double x) {
    uint64_t v;
    std::memcpy(&v, &x, 8);
    return v;
  }
};
#endif

}  // namespace gw
