// SPDX-License-Identifier: GPL-2.0-or-later
// A frame that owns its pixels and palette, so it can be kept after the call it came with:
// the last picture shown, a scene's final screen, a scaled picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Display.h"

namespace gw {

struct OwnedFrame {
  int64_t atNs = 0;
  int mode = 0;  // 0 for a picture that is not a screen of its own (a scaled one)
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::array<Rgb6, 256> palette{};
  int paletteSize = 16;

  static OwnedFrame Of(const Frame& frame);
  // A Frame showing this picture, valid while it lives unchanged.
  Frame View() const;
  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

  // Whether `frame` shows this picture: the same mode, size, pixels and palette entries in use.
  // The moment is not part of the picture.
  bool SamePicture(const Frame& frame) const;
  friend bool operator==(const OwnedFrame& a, const OwnedFrame& b) { return a.SamePicture(b.View()); }
};

}  // namespace gw
