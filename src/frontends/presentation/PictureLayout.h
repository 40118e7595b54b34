// SPDX-License-Identifier: GPL-2.0-or-later
// Where the picture goes in any output: the largest centred 4:3 rectangle, black around it,
// and the whole factors of the sharp upscale that comes before one linear step to that size.
#pragma once

namespace gw {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest 4:3 rectangle inside a width x height output, centred, its sides rounded down
// (at least one pixel).
Rect PictureArea(int width, int height);

// The smallest whole factor that enlarges `picture` pixels to at least `target`, kept within
// `largest` pixels (a texture's limit) and at least 1. The linear step then only ever shrinks,
// by less than one source pixel, unless the limit stops it.
int SharpFactor(int picture, int target, int largest);

struct PictureLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 rectangle in output pixels
  int scaleX = 1, scaleY = 1;               // the picture is first repeated this many times

  static PictureLayout For(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int largest);
  // Whole pixels only (no linear step: width and height are the picture's times the factors):
  // the largest block of whole output pixels per picture pixel that fits in the 4:3 rectangle
  // and keeps the picture's shape within an eighth of 4:3, or where none does the block whose
  // shape comes nearest. A picture larger than the rectangle is laid out as For does.
  static PictureLayout Whole(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight, int largest);
};

}  // namespace gw
