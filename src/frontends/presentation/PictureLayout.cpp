// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/presentation/PictureLayout.h"

#include <algorithm>
#include <cstdint>

namespace gw {

Rect PictureArea(int width, int height) {
  Rect r;
  if (int64_t(width) * 3 >= int64_t(height) * 4) {
    r.height = height;
    r.width = int(int64_t(height) * 4 / 3);
  } else {
    r.width = width;
    r.height = int(int64_t(width) * 3 / 4);
  }
  r.width = std::max(r.width, 1);
  r.height = std::max(r.height, 1);
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

int SharpFactor(int picture, int target, int largest) {
  const int64_t wanted = (int64_t(target) + picture - 1) / picture;
  return int(std::clamp<int64_t>(wanted, 1, std::max(1, largest / picture)));
}

PictureLayout PictureLayout::For(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int largest) {
  const Rect area = PictureArea(outputWidth, outputHeight);
  return {area.x,
          area.y,
          area.width,
          area.height,
          SharpFactor(pictureWidth, area.width, largest),
          SharpFactor(pictureHeight, area.height, largest)};
}

}  // namespace gw
