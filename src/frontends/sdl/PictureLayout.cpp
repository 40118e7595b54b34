/*
 * Settles the 4:3 rectangle first, because each axis takes its repeat factor from that rectangle's
 * side, not the window's.
 */
#include "frontends/sdl/PictureLayout.h"

#include <algorithm>
#include <cstdint>

namespace gw {

namespace {

int UpscaleFactor(int picture, int target, int maxTexture) {
  // Rounds up: 320 to 1440 gives 1759 / 320 = 5, and 1600 covers 1440.
  const int wanted = (target + picture - 1) / picture;
  // The inner max keeps clamp's bounds in order when the picture exceeds maxTexture.
  return std::clamp(wanted, 1, std::max(1, maxTexture / picture));
}

}  // namespace

PictureLayout PictureLayout::For(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                                 int maxTexture) {
  PictureLayout l;
  // Rounded down, as the recordings' picture area is.
  if (int64_t(outputWidth) * 3 >= int64_t(outputHeight) * 4) {
    l.height = outputHeight;
    l.width = int(int64_t(outputHeight) * 4 / 3);
  } else {
    l.width = outputWidth;
    l.height = int(int64_t(outputWidth) * 3 / 4);
  }
  // A 1x1 output would otherwise get height 0.
  l.width = std::max(l.width, 1);
  l.height = std::max(l.height, 1);
  l.x = (outputWidth - l.width) / 2;
  l.y = (outputHeight - l.height) / 2;
  l.scaleX = UpscaleFactor(pictureWidth, l.width, maxTexture);
  l.scaleY = UpscaleFactor(pictureHeight, l.height, maxTexture);
  return l;
}

}  // namespace gw
