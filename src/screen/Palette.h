// SPDX-License-Identifier: GPL-2.0-or-later
// Palette entries: colour value red + 256 × green + 65536 × blue, 6 bits each; −1 no change.
#pragma once

#include <cstdint>

namespace gw {

void SetPaletteEntry(int16_t attribute, int32_t colour);

}  // namespace gw
