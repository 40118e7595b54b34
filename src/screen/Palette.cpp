// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Palette.h"

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

void SetPaletteEntry(int16_t attribute, int32_t colour) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  const int entry = attribute & 0xFF;
  // The 16-colour modes (and the start-up text mode) have sixteen entries; one they do not have
  // is refused whatever the colour, -1 included.
  if (entry > s.mode->highestAttribute) Refuse(Service::SetPaletteEntry, kIllegalFunctionCall);
  if (colour != -1) {
    // Red, green and blue of 6 bits each; nothing above the blue component.
    if ((static_cast<uint32_t>(colour) & ~uint32_t{0x3F3F3F}) != 0) {
      Refuse(Service::SetPaletteEntry, kIllegalFunctionCall);
    }
    // Frames are built from the palette as it stands, so the change shows at once.
    s.palette[size_t(entry)] = {uint8_t(colour & 0xFF), uint8_t((colour >> 8) & 0xFF), uint8_t(colour >> 16)};
  }
  m.Charge(cost::kSetPaletteEntry);
}

}  // namespace gw
