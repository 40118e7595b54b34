// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/effects/PixelAccess.h"

#include "screen/Machine.h"
#include "screen/Services.h"

namespace gw {

namespace {

// All four bounds are always tested, as 32-bit signed comparisons: anything outside the
// 320x200 picture is left alone, even where its offset would still fall inside the segment.
bool Visible(int32_t x, int32_t y) {
  const bool left = CompareLong(x, 0) >= 0;
  const bool top = CompareLong(y, 0) >= 0;
  const bool right = CompareLong(x, 319) <= 0;
  const bool bottom = CompareLong(y, 199) <= 0;
  return left && top && right && bottom;
}

uint16_t Offset(int32_t x, int32_t y) { return uint16_t(MultiplyLong(y, 320) + x); }

}  // namespace

void PlotPixel(int32_t x, int32_t y, int16_t colour) {
  Machine& m = BeginCall();
  SelectVideoSegment(0xA000);
  if (Visible(x, y)) WriteVideoByte(Offset(x, y), colour);
  m.Charge(cost::kPixelProcedure);
}

float ReadPixel(int32_t x, int32_t y) {
  Machine& m = BeginCall();
  SelectVideoSegment(0xA000);
  // Nothing is read outside the picture; such a point reads as 0.
  float colour = 0;
  if (Visible(x, y)) colour = float(ReadVideoByte(Offset(x, y)));
  m.Charge(cost::kPixelProcedure);
  return colour;
}

}  // namespace gw
