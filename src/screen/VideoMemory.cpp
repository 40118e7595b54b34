// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/VideoMemory.h"

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

// The window is the first 65,536 bytes of the screen's pixels (the screen keeps at least that
// many), so no offset can reach outside it.

void SelectVideoSegment(uint16_t segment) {
  Machine& m = BeginCall();
  // Only the graphics window at A000h exists on this PC.
  if (segment != 0xA000) Refuse(Service::SelectVideoSegment, kIllegalFunctionCall);
  m.Charge(cost::kSelectVideoSegment);
}

uint8_t ReadVideoByte(uint16_t offset) {
  Machine& m = BeginCall();
  const uint8_t value = m.screen.pixels[offset];
  m.Charge(cost::kVideoByte);
  return value;
}

void WriteVideoByte(uint16_t offset, int16_t value) {
  Machine& m = BeginCall();
  // Outside mode 13 a byte still lands on a pixel, kept to the attributes the mode has.
  m.screen.pixels[offset] = uint8_t(value & m.screen.mode->highestAttribute);
  m.Charge(cost::kVideoByte);
}

}  // namespace gw
