// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/effects/PixelAccess.h"
#include "screen/Services.h"

namespace gw {

// 601 stars fly towards the viewer for 601 frames, one pixel each, straight into video memory.
// Each star sits on a fixed ray; its depth steps by 5 and wraps from beyond 100 to -100, and its
// projection spreads and narrows on two slow sine waves. Nearer stars are brighter greys.
void StarfieldScene() {
  struct StarfieldLoop {
    SceneArray starX, starY, starZ, lastX, lastY;
    double frameNo = 0;
    int16_t frame = 0;
  } loop;
  auto& [starX, starY, starZ, lastX, lastY, frameNo, frame] = loop;
  if (!ResumeLoop(loop)) {
    SetScreenMode(13);
    AllocateArray(starX, 0, 600, 8);
    AllocateArray(starY, 0, 600, 8);
    AllocateArray(starZ, 0, 600, 8);
    AllocateArray(lastX, 0, 600, 4);
    AllocateArray(lastY, 0, 600, 4);

    for (float i = 0; i <= 600; i += 1) {
      starX.Set<double>(RoundToInteger(i), double(IntegerPart(Extended(Random()) * 200) - 100));
      starY.Set<double>(RoundToInteger(i), double(IntegerPart(Extended(Random()) * 200) - 100));
      starZ.Set<double>(RoundToInteger(i), double(IntegerPart(Extended(Random()) * 200) - 100));
    }
  }

  // 3.142 and 0.4 are single-precision constants, widened before any arithmetic.
  const Extended angle = 3.142f;
  const Extended spread = 0.4f;
  for (; frame <= 600; ++frame) {
    KeepLoop(loop);
    const double spreadX = double(Sine(frameNo * angle / 23) * spread + 0.5);
    const double spreadY = double(Cosine(frameNo * angle / 50) * spread + 0.5);
    // Each star is erased and redrawn before the next one moves.
    for (float i = 0; i <= 600; i += 1) {
      const int16_t star = RoundToInteger(i);
      starZ.Set<double>(star, starZ.Get<double>(star) + 5);
      if (starZ.Get<double>(star) > 100) starZ.Set<double>(star, -100);
      const Extended depth = starZ.Get<double>(star);
      const int32_t nx = RoundToLong(Extended(starX.Get<double>(star)) / (171 - depth) * 200 * spreadX + 160);
      const int32_t ny = RoundToLong(Extended(starY.Get<double>(star)) / (171 - depth) * 200 * spreadY + 100);
      PlotPixel(lastX.Get<int32_t>(star), lastY.Get<int32_t>(star), 0);
      const float brightness = float(15 - (100 - depth) / 17);
      const int16_t colour = RoundToInteger(Extended(brightness) + 16);
      PlotPixel(nx, ny, colour);
      lastX.Set<int32_t>(star, nx);
      lastY.Set<int32_t>(star, ny);
    }
    frameNo += 1;
  }

  FreeArray(starX);
  FreeArray(starY);
  FreeArray(starZ);
  FreeArray(lastX);
  FreeArray(lastY);
}

}  // namespace gw
