// SPDX-License-Identifier: GPL-2.0-or-later
// RGB pictures (width x height triples, top row first) in the pixel formats the video encoders
// take. The colour matrices are the ones players assume for each: BT.709 at video range for
// H.264 and VP9, BT.601 at full range for Motion JPEG (JFIF). Width and height are even.
#pragma once

#include <cstdint>

namespace gw {

struct Planes {
  uint8_t* data[3] = {};
  int linesize[3] = {};
};

// B, G, R, 0 per pixel in one plane (FFV1's RGB).
void RgbToBgr0(const uint8_t* rgb, int width, int height, const Planes& out);
// Y, Cb, Cr planes, chroma halved both ways (each chroma sample from the mean of four pixels).
void RgbToYuv420Bt709(const uint8_t* rgb, int width, int height, const Planes& out);
// Y, Cb, Cr planes at full range, chroma halved across (the mean of two pixels).
void RgbToYuv422Jpeg(const uint8_t* rgb, int width, int height, const Planes& out);

}  // namespace gw
