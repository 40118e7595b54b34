// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the host's long double is the x87 80-bit format in the x87's memory layout (x86 and
// x86-64): the significand's eight bytes from the lowest, then sign and exponent. Other formats
// with a 64-bit significand (m68k's, with the exponent first) and quad or double long doubles
// fail it. Decided at compile time from the bytes of a known constant, so that the configure
// check works for a cross build too.
#pragma once

#include <array>

namespace gw {

constexpr bool HostLongDoubleIsX87() {
  if constexpr (sizeof(long double) < 10) {
    return false;
  } else {
    // −8123456789ABCDEFh × 2^−62: significand 8123456789ABCDEFh, sign and exponent C000h.
    // The builtin, as in BitCast.h: this header is also read alone by the configure check.
    const auto bytes = __builtin_bit_cast(std::array<unsigned char, sizeof(long double)>, -0x8123'4567'89AB'CDEFp-62L);
    constexpr unsigned char kExpected[10] = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x81, 0x00, 0xC0};
    for (int i = 0; i < 10; ++i) {
      if (bytes[i] != kExpected[i]) return false;
    }
    return true;
  }
}

}  // namespace gw
