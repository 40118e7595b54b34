// SPDX-License-Identifier: GPL-2.0-or-later
// The palette's 6-bit components as the 8-bit colours every output shows.
#pragma once

#include <cstdint>

#include "platform/Display.h"

namespace gw {

// 0..63 to 0..255, the top bits repeated below so that 63 is full white: (v << 2) | (v >> 4).
constexpr uint8_t Expand6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

// An entry as opaque 0xAARRGGBB.
constexpr uint32_t Argb(Rgb6 c) {
  return 0xFF000000u | uint32_t(Expand6(c.r)) << 16 | uint32_t(Expand6(c.g)) << 8 | Expand6(c.b);
}

}  // namespace gw
