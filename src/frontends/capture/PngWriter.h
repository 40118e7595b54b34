// SPDX-License-Identifier: GPL-2.0-or-later
// Indexed 8-bit PNG files of frames, their palette the frame's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Display.h"

namespace gw {

enum class PixelAspect {
  None,    // no pHYs chunk
  Native,  // the mode's pixels shown at 4:3: 5:6 for 320x200 and 640x400, square for 640x480
  Square,  // square pixels (a frame already scaled to 4:3)
};

struct PngOptions {
  PixelAspect pixelAspect = PixelAspect::None;  // the pHYs chunk
  std::vector<uint8_t>* bytes = nullptr;         // when set, also gets the file's bytes
};

// Writes the frame as an indexed PNG. Throws std::runtime_error naming the file on failure.
void WriteIndexedPng(const std::string& path, const Frame& frame, PngOptions options = {});
// Writes width x height RGB triples, top row first, as an RGB PNG.
void WriteRgbPng(const std::string& path, int width, int height, const uint8_t* rgb, PngOptions options = {});
// Writes the bytes of a PNG made before (PngOptions::bytes) as another file.
void WritePngBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gw
