// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/PixelConversion.h"

#include <cstddef>
#include <cstring>

namespace gw {

namespace {

// Coefficients in 16 fractional bits.
constexpr int kShift = 16;
// Rounds to nearest, halves away from zero. The conversion to int cuts towards zero, so a negative
// value is negated, rounded and negated back.
constexpr int Fix(double v) { return v >= 0 ? int(v * (1 << kShift) + 0.5) : -int(-v * (1 << kShift) + 0.5); }

// One colour matrix: luma from R, G, B, and the two chroma rows, scaled to their ranges.
struct Matrix {
  int yr, yg, yb, yOffset;
  int ur, ug, ub;
  int vr, vg, vb;
};

// Green's weight is what red and blue leave of 1. Chroma is the difference from luma, (B - Y) / (2
// * (1 - kb)) and likewise for red, so its own colour weighs exactly 0.5 and each row sums to
// about zero: greys land on 128.
constexpr Matrix Make(double kr, double kb, double lumaScale, double lumaOffset, double chromaScale) {
  const double kg = 1 - kr - kb;
  return {Fix(kr * lumaScale), Fix(kg * lumaScale), Fix(kb * lumaScale), int(lumaOffset),
          Fix(-kr / (2 * (1 - kb)) * chromaScale), Fix(-kg / (2 * (1 - kb)) * chromaScale), Fix(0.5 * chromaScale),
          Fix(0.5 * chromaScale), Fix(-kg / (2 * (1 - kr)) * chromaScale), Fix(-kb / (2 * (1 - kr)) * chromaScale)};
}

constexpr Matrix kBt709Video = Make(0.2126, 0.0722, 219.0 / 255, 16, 224.0 / 255);
constexpr Matrix kJpeg = Make(0.299, 0.114, 1.0, 0, 1.0);

// The added half makes the shift round to nearest. With kBt709Video black gives 16 and white 16 +
// 219 = 235.
inline uint8_t Luma(const Matrix& m, int r, int g, int b) {
  return uint8_t(m.yOffset + ((m.yr * r + m.yg * g + m.yb * b + (1 << (kShift - 1))) >> kShift));
}

// Chroma of the sums of 2^kSumBits pixels: 128 plus the matrix row, rounded.
template <int kSumBits>
inline uint8_t Chroma(int cr, int cg, int cb, int r, int g, int b) {
  // The shift also divides by the number of pixels summed, so the mean is rounded only once,
  // together with the coefficients.
  constexpr int shift = kShift + kSumBits;
  // Adding 128 before the shift keeps the sum from going negative. At a shift of 18 the largest
  // sum is near 67 million, well within an int.
  const int value = (cr * r + cg * g + cb * b + (128 << shift) + (1 << (shift - 1))) >> shift;
  return uint8_t(value > 255 ? 255 : value);  // full range: pure blue's 255.5 rounds up
}

// Whether the `rows` rows from row `y` on repeat the ones just before them. A scaled picture
// mostly repeats its rows: those are then copied where they were converted, the same bytes at
// a fraction of the cost.
bool RowsRepeat(const uint8_t* rgb, int width, int y, int rows) {
  if (y < rows) return false;
  const size_t bytes = size_t(width) * 3 * size_t(rows);
  return std::memcmp(rgb + size_t(y) * size_t(width) * 3, rgb + size_t(y - rows) * size_t(width) * 3, bytes) == 0;
}

// Row `y` of plane `plane` (`bytes` of it) again from the row `rows` before it.
void CopyRow(const Planes& out, int plane, int y, int rows, size_t bytes) {
  uint8_t* row = out.data[plane] + ptrdiff_t(y) * out.linesize[plane];
  std::memcpy(row, row - ptrdiff_t(rows) * out.linesize[plane], bytes);
}

}  // namespace

void RgbToBgr0(const uint8_t* rgb, int width, int height, const Planes& out) {
  for (int y = 0; y < height; ++y) {
    if (RowsRepeat(rgb, width, y, 1)) {
      CopyRow(out, 0, y, 1, size_t(width) * 4);
      continue;
    }
    const uint8_t* in = rgb + size_t(y) * size_t(width) * 3;
    uint8_t* o = out.data[0] + ptrdiff_t(y) * out.linesize[0];
    for (int x = 0; x < width; ++x, in += 3, o += 4) {
      o[0] = in[2];
      o[1] = in[1];
      o[2] = in[0];
      o[3] = 0;
    }
  }
}

void RgbToYuv420Bt709(const uint8_t* rgb, int width, int height, const Planes& out) {
  const Matrix& m = kBt709Video;
  const size_t stride = size_t(width) * 3;
  for (int y = 0; y < height; y += 2) {
    if (RowsRepeat(rgb, width, y, 2)) {
      CopyRow(out, 0, y, 2, size_t(width));
      CopyRow(out, 0, y + 1, 2, size_t(width));
      CopyRow(out, 1, y / 2, 1, size_t(width) / 2);
      CopyRow(out, 2, y / 2, 1, size_t(width) / 2);
      continue;
    }
    const uint8_t* top = rgb + size_t(y) * stride;
    const uint8_t* bottom = top + stride;
    uint8_t* y0 = out.data[0] + ptrdiff_t(y) * out.linesize[0];
    uint8_t* y1 = y0 + out.linesize[0];
    uint8_t* u = out.data[1] + ptrdiff_t(y / 2) * out.linesize[1];
    uint8_t* v = out.data[2] + ptrdiff_t(y / 2) * out.linesize[2];
    for (int x = 0; x < width; x += 2) {
      const uint8_t* a = top + size_t(x) * 3;
      const uint8_t* b = bottom + size_t(x) * 3;
      y0[x] = Luma(m, a[0], a[1], a[2]);
      y0[x + 1] = Luma(m, a[3], a[4], a[5]);
      y1[x] = Luma(m, b[0], b[1], b[2]);
      y1[x + 1] = Luma(m, b[3], b[4], b[5]);
      const int r = a[0] + a[3] + b[0] + b[3], g = a[1] + a[4] + b[1] + b[4], bl = a[2] + a[5] + b[2] + b[5];
      u[x / 2] = Chroma<2>(m.ur, m.ug, m.ub, r, g, bl);
      v[x / 2] = Chroma<2>(m.vr, m.vg, m.vb, r, g, bl);
    }
  }
}

void RgbToYuv422Jpeg(const uint8_t* rgb, int width, int height, const Planes& out) {
  const Matrix& m = kJpeg;
  for (int y = 0; y < height; ++y) {
    if (RowsRepeat(rgb, width, y, 1)) {
      for (int plane = 0; plane < 3; ++plane) CopyRow(out, plane, y, 1, size_t(plane == 0 ? width : width / 2));
      continue;
    }
    const uint8_t* in = rgb + size_t(y) * size_t(width) * 3;
    uint8_t* luma = out.data[0] + ptrdiff_t(y) * out.linesize[0];
    uint8_t* u = out.data[1] + ptrdiff_t(y) * out.linesize[1];
    uint8_t* v = out.data[2] + ptrdiff_t(y) * out.linesize[2];
    for (int x = 0; x < width; x += 2) {
      const uint8_t* a = in + size_t(x) * 3;
      luma[x] = Luma(m, a[0], a[1], a[2]);
      luma[x + 1] = Luma(m, a[3], a[4], a[5]);
      const int r = a[0] + a[3], g = a[1] + a[4], b = a[2] + a[5];
      u[x / 2] = Chroma<1>(m.ur, m.ug, m.ub, r, g, b);
      v[x / 2] = Chroma<1>(m.vr, m.vg, m.vb, r, g, b);
    }
  }
}

}  // namespace gw
