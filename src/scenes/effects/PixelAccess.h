// SPDX-License-Identifier: GPL-2.0-or-later
// Clipped single-pixel access to the mode-13 frame buffer through the video-memory services.
#pragma once

#include <cstdint>

namespace gw {

void PlotPixel(int32_t x, int32_t y, int16_t colour);
float ReadPixel(int32_t x, int32_t y);

}  // namespace gw
