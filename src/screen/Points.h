// SPDX-License-Identifier: GPL-2.0-or-later
// Private to the drawing services: resolving point arguments and colour arguments.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "screen/Drawing.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw::detail {

struct Pixel {
  int x = 0, y = 0;
};

// There are no graphics in the start-up text mode.
inline void RequireGraphics(const ScreenState& s, Service service) {
  if (s.mode->isStartupText) Refuse(service, kIllegalFunctionCall);
}

// std::rint for a float, without a call into the maths library where floats are evaluated as
// floats: below 2^23 in magnitude, adding 2^23 leaves no fraction bits, so the sum is rounded
// by the rounding mode (to nearest, ties to even) and taking 2^23 away again is exact. Larger
// magnitudes, infinities and NaNs are their own rounding.
inline float RoundFloat(float v) {
#if FLT_EVAL_METHOD == 0
  constexpr float kNoFraction = 8388608.0f;  // 2^23
  if (!(std::fabs(v) < kNoFraction)) return v;
  return v >= 0 ? (v + kNoFraction) - kNoFraction : -((kNoFraction - v) - kNoFraction);
#else
  return std::rint(v);
#endif
}

// A single-precision coordinate rounded to the nearest integer, ties to even. Widened to extended
// first it would round to the same whole number, which a float holds exactly: so the rounding is
// done on the float itself, the same in every build and much cheaper with the software type.
inline int RoundCoordinate(float v, Service service) {
  // rint: the rounding mode, which the program never leaves: to nearest, ties to even.
  const float r = RoundFloat(v);
  if (!(r >= -32768.0f && r <= 32767.0f)) Refuse(service, kOverflow);
  return static_cast<int>(r);
}

// Resolves a point against the graphics cursor and makes it the cursor at once. A point that
// lands outside 16-bit coordinates is an overflow, so the cursor always stays a 16-bit pixel.
inline Pixel ResolvePoint(ScreenState& s, const Point& p, Service service) {
  auto fits = [](int64_t v) { return v >= -32768 && v <= 32767; };
  if (!p.single && !(fits(p.ix) && fits(p.iy))) Refuse(service, kOverflow);
  int x = p.single ? RoundCoordinate(p.fx, service) : p.ix;
  int y = p.single ? RoundCoordinate(p.fy, service) : p.iy;
  if (p.relative) {
    x += s.graphicsX;
    y += s.graphicsY;
    if (!(fits(x) && fits(y))) Refuse(service, kOverflow);
  }
  s.graphicsX = x;
  s.graphicsY = y;
  return {x, y};
}

// −1 is the foreground; otherwise the low 8 bits, at most 15 in the 16-colour modes.
inline uint8_t DrawColour(const ScreenState& s, int16_t colour) {
  const int value = colour == -1 ? s.foreground : (colour & 0xFF);
  return static_cast<uint8_t>(value > s.mode->highestAttribute ? s.mode->highestAttribute : value);
}

}  // namespace gw::detail
