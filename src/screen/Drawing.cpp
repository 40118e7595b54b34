// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Drawing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "screen/Arrays.h"
#include "screen/Points.h"
#include "platform/Extended.h"

namespace gw {

using detail::DrawColour;
using detail::Pixel;
using detail::RequireGraphics;
using detail::ResolvePoint;

namespace {

// Sets single pixels, skipping those off the screen, and counts the ones written.
struct Plotter {
  ScreenState& s;
  uint8_t colour;
  int64_t written = 0;

  void operator()(int x, int y) {
    if (!s.OnScreen(x, y)) return;
    s.At(x, y) = colour;
    ++written;
  }
};

// A line style: bit 15 of the pattern decides the first pixel, then bit 14, and round again.
struct Styled {
  Plotter& plot;
  uint16_t pattern;
  int step = 0;

  void operator()(int x, int y) {
    if (pattern & (0x8000u >> (step & 15))) plot(x, y);
    ++step;
  }
};

// Bresenham's line from the first point to the second, both included.
template <class Put>
void Line(Pixel a, Pixel b, Put& put) {
  const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
  const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  for (;;) {
    put(x, y);
    if (x == b.x && y == b.y) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// The rectangle's outline clockwise from its top-left corner, each pixel once.
template <class Put>
void Outline(Pixel a, Pixel b, Put& put) {
  const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  for (int x = x0; x <= x1; ++x) put(x, y0);
  for (int y = y0 + 1; y <= y1; ++y) put(x1, y);
  if (y1 > y0) {
    for (int x = x1 - 1; x >= x0; --x) put(x, y1);
  }
  if (x1 > x0) {
    for (int y = y1 - 1; y > y0; --y) put(x0, y);
  }
}

// A filled rectangle is always solid; it is clipped before drawing.
int64_t Box(ScreenState& s, Pixel a, Pixel b, uint8_t colour) {
  const int x0 = std::max(std::min(a.x, b.x), 0), x1 = std::min(std::max(a.x, b.x), s.mode->width - 1);
  const int y0 = std::max(std::min(a.y, b.y), 0), y1 = std::min(std::max(a.y, b.y), s.mode->height - 1);
  if (x0 > x1 || y0 > y1) return 0;
  for (int y = y0; y <= y1; ++y) std::fill_n(&s.At(x0, y), x1 - x0 + 1, colour);
  return int64_t(x1 - x0 + 1) * (y1 - y0 + 1);
}

// Sets `n` pixels down a column from `p`. Four stores a round: each lands in a different cache
// line, and independent stores keep more of them in flight.
void FillColumn(uint8_t* p, int n, size_t stride, uint8_t colour) {
  int y = 0;
  for (; y + 4 <= n; y += 4, p += 4 * stride) {
    p[0] = colour;
    p[stride] = colour;
    p[2 * stride] = colour;
    p[3 * stride] = colour;
  }
  for (; y < n; ++y, p += stride) *p = colour;
}

// Combines a block's stored pixels into the screen row by row, keeping to the mode's attributes.
template <class Combine>
void PasteRows(uint8_t* line, size_t stride, const uint8_t* in, int w, int h, uint8_t mask, Combine combine) {
  for (int y = 0; y < h; ++y, line += stride, in += w) {
    for (int x = 0; x < w; ++x) line[x] = uint8_t(combine(line[x], in[x]) & mask);
  }
}

// The first x from `x` to `end` whose pixel is not `colour`, or end + 1; eight pixels a step.
int SkipColour(const uint8_t* row, int x, int end, uint8_t colour) {
  const uint64_t eight = 0x0101'0101'0101'0101ull * colour;
  for (; x + 7 <= end; x += 8) {
    uint64_t pixels = 0;
    std::memcpy(&pixels, row + x, 8);
    if (pixels != eight) break;
  }
  while (x <= end && row[x] == colour) ++x;
  return x;
}

// The first x from `x` to `end` whose pixel is `colour`, or end + 1.
int FindColour(const uint8_t* row, int x, int end, uint8_t colour) {
  if (x > end) return end + 1;
  const void* at = std::memchr(row + x, colour, size_t(end - x + 1));
  return at != nullptr ? int(static_cast<const uint8_t*>(at) - row) : end + 1;
}

// The buffer must start at an element of an existing array.
void RequireElement(const SceneArray& buffer, int16_t element, Service service) {
  if (!buffer.Exists() || element < buffer.Lower() || element > buffer.Upper()) {
    Refuse(service, kSubscriptOutOfRange);
  }
}

}  // namespace

void DrawCircle(const Point& centre, float radius, int16_t colour) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  RequireGraphics(s, Service::DrawCircle);
  const Pixel c = ResolvePoint(s, centre, Service::DrawCircle);
  if (colour < -1) Refuse(Service::DrawCircle, kIllegalFunctionCall);
  if (radius < 0) Refuse(Service::DrawCircle, kIllegalFunctionCall);
  const Extended rounded = RoundTiesToEven(Extended(radius));
  if (!(rounded < 32768)) Refuse(Service::DrawCircle, kOverflow);
  const int r = static_cast<int>(double(rounded));

  // Vertical offsets are scaled by the mode's aspect factor, rounded with halves up.
  const int aspect = s.mode->aspect;
  auto scaled = [aspect](int v) { return (aspect * v + 128) / 256; };
  Plotter plot{s, DrawColour(s, colour)};
  int x = 0, y = r, d = 1 - r;
  int64_t passes = 0;
  for (;;) {
    ++passes;
    const int sy = scaled(y), sx = scaled(x);
    plot(c.x + x, c.y + sy);
    plot(c.x - x, c.y + sy);
    plot(c.x + x, c.y - sy);
    plot(c.x - x, c.y - sy);
    plot(c.x + y, c.y + sx);
    plot(c.x - y, c.y + sx);
    plot(c.x + y, c.y - sx);
    plot(c.x - y, c.y - sx);
    if (x >= y) break;
    if (d >= 0) {
      d = d - 2 * y + 2;
      --y;
    }
    d = d + 2 * x + 3;
    ++x;
  }
  s.graphicsX = c.x;
  s.graphicsY = c.y;
  m.Charge(cost::kDrawCircle + cost::kDrawCirclePerPass * passes);
}

void FloodFill(const Point& start, int16_t paint, int16_t border) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  RequireGraphics(s, Service::FloodFill);
  const Pixel p = ResolvePoint(s, start, Service::FloodFill);
  if (!s.OnScreen(p.x, p.y)) {
    m.Charge(cost::kFloodFill);
    return;
  }
  // The border defaults to the paint colour as it is drawn, so a fill stops at its own pixels.
  const uint8_t paintColour = DrawColour(s, paint);
  const uint8_t borderColour = border == -1 ? paintColour : DrawColour(s, border);

  const int w = s.mode->width, h = s.mode->height;
  uint8_t* pixels = s.pixels.data();
  // The visited mask ends every fill, also one whose border differs from its paint. A pixel is
  // visited when it holds this fill's stamp, so the mask is cleared only once in 65,535 fills.
  thread_local std::vector<uint16_t> visited;
  thread_local uint16_t stamp = 0;
  thread_local std::vector<Pixel> seeds;
  if (visited.size() != size_t(w) * size_t(h) || stamp == UINT16_MAX) {
    visited.assign(size_t(w) * size_t(h), 0);
    stamp = 0;
  }
  ++stamp;
  seeds.clear();
  // When the border is the paint colour, painted pixels are border pixels: the mask would only
  // repeat what the screen says, so it is neither written nor read.
  const bool masked = borderColour != paintColour;
  auto fillable = [&](int x, int y) {
    const size_t i = size_t(y) * size_t(w) + size_t(x);
    return pixels[i] != borderColour && (!masked || visited[i] != stamp);
  };

  int64_t runs = 0, painted = 0;
  seeds.push_back(p);
  while (!seeds.empty()) {
    const Pixel seed = seeds.back();
    seeds.pop_back();
    if (!fillable(seed.x, seed.y)) continue;
    const size_t row = size_t(seed.y) * size_t(w);
    int xl = seed.x, xr = seed.x;
    while (xl > 0 && fillable(xl - 1, seed.y)) --xl;
    if (masked) {
      while (xr < w - 1 && fillable(xr + 1, seed.y)) ++xr;
    } else {
      xr = FindColour(pixels + row, seed.x + 1, w - 1, borderColour) - 1;
    }
    std::fill(pixels + row + size_t(xl), pixels + row + size_t(xr) + 1, paintColour);
    if (masked) std::fill(visited.begin() + ptrdiff_t(row) + xl, visited.begin() + ptrdiff_t(row) + xr + 1, stamp);
    ++runs;
    painted += xr - xl + 1;
    // Only the columns of this run lead up or down: a fill never steps diagonally.
    for (const int ny : {seed.y - 1, seed.y + 1}) {
      if (ny < 0 || ny >= h) continue;
      // A seed starts each stretch of fillable pixels along the run. Without the mask a stretch
      // is what is not the border, found a row at a time.
      if (!masked) {
        const uint8_t* next = pixels + size_t(ny) * size_t(w);
        for (int x = SkipColour(next, xl, xr, borderColour); x <= xr;
             x = SkipColour(next, FindColour(next, x, xr, borderColour), xr, borderColour)) {
          seeds.push_back({x, ny});
        }
        continue;
      }
      bool inStretch = false;
      for (int x = xl; x <= xr; ++x) {
        const bool here = fillable(x, ny);
        if (here && !inStretch) seeds.push_back({x, ny});
        inStretch = here;
      }
    }
  }
  m.Charge(cost::kFloodFill + cost::kFloodFillPerRun * runs + cost::kFloodFillPerPixel * painted);
}

void DrawLine(const Point& first, const Point& second, int16_t colour, int16_t style, int16_t shape) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  RequireGraphics(s, Service::DrawLine);
  const Pixel a = ResolvePoint(s, first, Service::DrawLine);
  const Pixel b = ResolvePoint(s, second, Service::DrawLine);
  if (shape < 0 || shape > 2) Refuse(Service::DrawLine, kIllegalFunctionCall);
  Plotter plot{s, DrawColour(s, colour)};
  Styled styled{plot, static_cast<uint16_t>(style)};
  if (shape == 0 && style == -1 && a.x == b.x) {
    // A solid vertical line (the scroller draws 311 a frame): the clipped column at once.
    if (a.x >= 0 && a.x < s.mode->width) {
      const int y0 = std::max(std::min(a.y, b.y), 0), y1 = std::min(std::max(a.y, b.y), s.mode->height - 1);
      if (y0 <= y1) FillColumn(&s.At(a.x, y0), y1 - y0 + 1, size_t(s.mode->width), plot.colour);
      plot.written = std::max(y1 - y0 + 1, 0);
    }
  } else if (shape == 0) {
    Line(a, b, styled);
  } else if (shape == 1) {
    Outline(a, b, styled);
  } else {
    plot.written = Box(s, a, b, plot.colour);
  }
  m.Charge(cost::kDrawLine + cost::kDrawLinePerPixel * plot.written);
}

void CaptureBlock(const Point& first, const Point& second, SceneArray& buffer, int16_t element) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  RequireGraphics(s, Service::CaptureBlock);
  const Pixel a = ResolvePoint(s, first, Service::CaptureBlock);
  const Pixel b = ResolvePoint(s, second, Service::CaptureBlock);
  RequireElement(buffer, element, Service::CaptureBlock);
  const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  const int y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  // Only what is on the screen can be captured.
  if (!s.OnScreen(x0, y0) || !s.OnScreen(x1, y1)) Refuse(Service::CaptureBlock, kIllegalFunctionCall);
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  const int64_t size = int64_t(w) * h;
  if (buffer.BytesLeftFrom(element) < 4 + size) Refuse(Service::CaptureBlock, kIllegalFunctionCall);

  // Every mode stores a byte per pixel; the header counts 8 bits per pixel.
  uint8_t* out = buffer.BytesFrom(element);
  const auto widthBits = static_cast<uint16_t>(w * 8);
  const auto height = static_cast<uint16_t>(h);
  out[0] = uint8_t(widthBits & 0xFF);
  out[1] = uint8_t(widthBits >> 8);
  out[2] = uint8_t(height & 0xFF);
  out[3] = uint8_t(height >> 8);
  out += 4;
  const size_t stride = size_t(s.mode->width);
  const uint8_t* in = &s.At(x0, y0);
  if (w == 1) {
    // A column (the scroller takes 311 a frame): byte by byte, not a copy call per row.
    for (int y = 0; y < h; ++y, in += stride) out[y] = *in;
  } else {
    for (int y = 0; y < h; ++y, in += stride, out += w) std::copy_n(in, w, out);
  }
  m.Charge(cost::kCaptureBlock + cost::kCaptureBlockPerPixel * size);
}

void PasteBlock(const Point& topLeft, SceneArray& buffer, int16_t element, int16_t action) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  RequireGraphics(s, Service::PasteBlock);
  const Pixel p = ResolvePoint(s, topLeft, Service::PasteBlock);
  RequireElement(buffer, element, Service::PasteBlock);
  if (action < 0 || action > 4) Refuse(Service::PasteBlock, kIllegalFunctionCall);
  const int64_t available = buffer.BytesLeftFrom(element);
  if (available < 4) Refuse(Service::PasteBlock, kIllegalFunctionCall);
  const uint8_t* in = buffer.BytesFrom(element);
  const int w = (in[0] | (in[1] << 8)) / 8;
  const int h = in[2] | (in[3] << 8);
  const int64_t size = int64_t(w) * h;
  // A header that does not describe a block held by the array is refused, never read past.
  if (w == 0 || h == 0 || 4 + size > available) Refuse(Service::PasteBlock, kIllegalFunctionCall);
  if (!s.OnScreen(p.x, p.y) || !s.OnScreen(p.x + w - 1, p.y + h - 1)) {
    Refuse(Service::PasteBlock, kIllegalFunctionCall);
  }

  // Results keep to the mode's attributes (the 16-colour modes have four bit planes).
  const auto mask = static_cast<uint8_t>(s.mode->highestAttribute);
  in += 4;
  uint8_t* line = &s.At(p.x, p.y);
  const size_t stride = size_t(s.mode->width);
  switch (action) {
    case 0:
      PasteRows(line, stride, in, w, h, mask, [](uint8_t screen, uint8_t stored) { return screen | stored; });
      break;
    case 1:
      PasteRows(line, stride, in, w, h, mask, [](uint8_t screen, uint8_t stored) { return screen & stored; });
      break;
    case 2: PasteRows(line, stride, in, w, h, mask, [](uint8_t, uint8_t stored) { return ~stored; }); break;
    case 3: PasteRows(line, stride, in, w, h, mask, [](uint8_t, uint8_t stored) { return stored; }); break;
    default:
      PasteRows(line, stride, in, w, h, mask, [](uint8_t screen, uint8_t stored) { return screen ^ stored; });
      break;
  }
  m.Charge(cost::kPasteBlock + cost::kPasteBlockPerPixel * size);
}

}  // namespace gw
