// Indexed 8-bit PNG files of frames, their palette the frame's own.
#pragma once

#include <string>

#include "platform/Display.h"

namespace gw {

struct PngOptions {
  bool pixelAspect = false;  // write a pHYs chunk stating the pixel aspect of the mode
};

// Writes the frame as an indexed PNG. Throws std::runtime_error naming the file on failure.
void WriteIndexedPng(const std::string& path, const Frame& frame, PngOptions options = {});

// A 6-bit palette component as 8 bits: (v << 2) | (v >> 4).
inline uint8_t Expand6(uint8_t v) { return uint8_t((v << 2) | (v >> 4)); }

}  // namespace gw
