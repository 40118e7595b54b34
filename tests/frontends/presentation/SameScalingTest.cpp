// SPDX-License-Identifier: GPL-2.0-or-later
// The player's software window and the render's video scale every picture the same way.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "frontends/capture/Scaling.h"
#include "frontends/presentation/Colours.h"
#include "frontends/presentation/PictureLayout.h"
#include "frontends/presentation/SharpScaling.h"

namespace gw {
namespace {

// Scales one synthetic paletted picture along two paths and requires equal red, green and blue at
// each output pixel. The render path takes the whole Frame and yields packed RGB bytes; the player
// path turns the palette into ARGB words, asks PictureLayout for a rectangle and repeat factors,
// and draws into a black window. Sizes cover enlarging, shrinking, bars on either side and a 2x2
// output.
TEST(SameScaling, PlayerWindowAndRenderGiveTheSamePixels) {
  const struct {
    int sourceWidth, sourceHeight, width, height;
  } cases[] = {
      {320, 200, 1280, 960},  {320, 200, 640, 480},   {320, 200, 1920, 1080}, {320, 200, 1366, 768},
      {320, 200, 800, 600},   {320, 200, 334, 250},   {320, 200, 200, 150},   {320, 200, 1080, 1920},
      {640, 480, 1280, 960},  {640, 480, 1920, 1200}, {640, 480, 1000, 750},  {640, 480, 322, 242},
      {320, 200, 4096, 3072}, {640, 480, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height);
    // A picture where every neighbour differs, in a palette of distinct colours.
    std::vector<uint8_t> pixels(size_t(c.sourceWidth) * size_t(c.sourceHeight));
    // Sideways neighbours differ by 7 modulo 16. Both source widths are multiples of 16, so a step
    // down adds just 3, and a sample taken one row or column off changes colour.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + i / size_t(c.sourceWidth) * 3) % 16);
    std::array<Rgb6, 256> palette{};
    // Every channel stays within six bits: entry 15 is {60, 18, 59}.
    for (int i = 0; i < 16; ++i) palette[size_t(i)] = {uint8_t(i * 4), uint8_t(63 - i * 3), uint8_t((i * 21) % 64)};
    Frame frame;
    frame.mode = kMode640x480x16;
    frame.width = c.sourceWidth;
    frame.height = c.sourceHeight;
    frame.pixels = pixels.data();
    frame.palette = &palette;

    // The render's video.
    SharpScaler render(c.width, c.height);
    const std::vector<uint8_t>& rgb = render.Scale(frame);

    // The player's software window, as it draws: black, then the picture in its rectangle.
    std::array<uint32_t, 256> colours{};
    for (size_t i = 0; i < 256; ++i) colours[i] = Argb(palette[i]);
    const PictureLayout l = PictureLayout::For(c.sourceWidth, c.sourceHeight, c.width, c.height, kCpuLargestRepeat);
    std::vector<uint32_t> window(size_t(c.width) * size_t(c.height), 0xFF000000u);
    FramebufferScaler player;
    // The stride is the window's width, so the margins stay black and are compared too. For
    // 1080x1920 the picture is 1080x810 at y = 555, starting at index 555 * 1080.
    player.Scale(pixels.data(), c.sourceWidth, c.sourceHeight, colours.data(), l.scaleX, l.scaleY, l.width, l.height,
                 window.data() + size_t(l.y) * size_t(c.width) + size_t(l.x), c.width);

    int differing = 0;
    // Five differences end a case, but later sizes still run.
    for (size_t i = 0; i < window.size() && differing < 5; ++i) {
      const uint32_t p = window[i];
      const uint8_t* r = &rgb[i * 3];
      if (r[0] != uint8_t(p >> 16) || r[1] != uint8_t(p >> 8) || r[2] != uint8_t(p)) {
        ++differing;
        ADD_FAILURE() << "pixel " << i % size_t(c.width) << "," << i / size_t(c.width);
      }
    }
  }
}

}  // namespace
}  // namespace gw
