// Where the picture goes in the window: the largest centred 4:3 rectangle, black around it, and
// the integer factors of the sharp upscale that comes before the one linear step to that size.
#pragma once

namespace gw {

struct PictureLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 rectangle in output pixels
  int scaleX = 1, scaleY = 1;               // the picture is first repeated to this many pixels

  // The upscaled picture is at least as large as the rectangle (so the linear step only ever
  // shrinks, by less than one source pixel) and at most `maxTexture` pixels on a side.
  static PictureLayout For(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                           int maxTexture);
};

}  // namespace gw
