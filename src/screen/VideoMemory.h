// SPDX-License-Identifier: GPL-2.0-or-later
// The 64 KiB video window of mode 13 at segment A000h: pixel (x, y) at offset y × 320 + x.
#pragma once

#include <cstdint>

namespace gw {

void SelectVideoSegment(uint16_t segment);
uint8_t ReadVideoByte(uint16_t offset);
void WriteVideoByte(uint16_t offset, int16_t value);

}  // namespace gw
