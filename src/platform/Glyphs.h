// SPDX-License-Identifier: GPL-2.0-or-later
// The code page 437 character shapes, one byte per glyph row, bit 7 the leftmost pixel.
// Generated at build time from Debian's console fonts (tools/make-glyph-table.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace gw {

extern const std::array<std::array<uint8_t, 8>, 256> kGlyphs8x8;
extern const std::array<std::array<uint8_t, 16>, 256> kGlyphs8x16;

}  // namespace gw
