// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/presentation/PictureLayout.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace gw {

// Fits a 4:3 area into the output and derives from it either repeat factors for a later linear
// step (For) or a block of whole pixels (Whole). Products are taken in 64 bits before dividing, so
// large sizes do not overflow. A 1920 x 1080 output is bound by its height and gives 1440 x 1080
// at x = 240.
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
  // Divides rounding up, so `picture` must not be 0: 320 pixels to 1440 is 4.5 times and gives 5.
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

PictureLayout PictureLayout::Whole(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int largest) {
  const Rect area = PictureArea(outputWidth, outputHeight);
  const int mostX = area.width / pictureWidth, mostY = area.height / pictureHeight;
  if (mostX < 1 || mostY < 1) return For(pictureWidth, pictureHeight, outputWidth, outputHeight, largest);
  // The shown shape against 4:3 as a fraction of two whole numbers, the larger over the smaller.
  struct Fit {
    int a = 0, b = 0;
    int64_t over = 1, under = 1;
  };
  auto fit = [&](int a, int b) {
    // The shape is 4:3 exactly when these two are equal; comparing products keeps rounding out of
    // the choice.
    const int64_t across = int64_t(pictureWidth) * a * 3, down = int64_t(pictureHeight) * b * 4;
    return Fit{a, b, std::max(across, down), std::min(across, down)};
  };
  auto nearer = [](const Fit& f, const Fit& g) { return f.over * g.under < g.over * f.under; };
  // For 320 x 200 in a 1440 x 1080 area, block 4 x 5 gives 3840 against 4000 and passes; 4 x 4
  // gives 3840 against 3200 and does not.
  auto within = [](const Fit& f) { return 8 * f.over <= 9 * f.under; };
  auto larger = [&](const Fit& f, const Fit& g) {
    return int64_t(f.a) * f.b != int64_t(g.a) * g.b ? int64_t(f.a) * f.b > int64_t(g.a) * g.b : nearer(f, g);
  };
  std::optional<Fit> best;
  for (int a = 1; a <= mostX; ++a) {
    for (int b = 1; b <= mostY; ++b) {
      const Fit f = fit(a, b);
      if (!best) {
        best = f;
      } else if (within(f) != within(*best)) {
        // A block within the limit replaces one outside it whatever their sizes, and is never
        // replaced by one outside.
        if (within(f)) best = f;
      } else if (within(f) ? larger(f, *best) : nearer(f, *best) || (!nearer(*best, f) && larger(f, *best))) {
        best = f;
      }
    }
  }
  // `best` is set by now, as both limits are at least 1 and the loops ran.
  const int width = pictureWidth * best->a, height = pictureHeight * best->b;
  return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height, best->a, best->b};
}

}  // namespace gw
