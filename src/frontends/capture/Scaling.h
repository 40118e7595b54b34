// SPDX-License-Identifier: GPL-2.0-or-later
// Scaling frames of any mode to one output size for the whole run: the picture keeps 4:3,
// centred, with black around it when the output is not 4:3.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontends/presentation/PictureLayout.h"
#include "frontends/presentation/SharpScaling.h"
#include "platform/Display.h"
#include "platform/OwnedFrame.h"

namespace gw {

// Sharp scaling to RGB: each axis is enlarged by the smallest whole factor that reaches the
// picture area, then brought to it by one linear step (the player's software window scales
// the same way). A whole-factor fit (640x480 into 1280x960) is plain pixel repetition. The
// start-up text mode is shown black.
class SharpScaler {
 public:
  SharpScaler(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // The frame as width x height RGB triples, top row first.
  const std::vector<uint8_t>& Scale(const Frame& frame);
  // Whether the last Scale gave a picture other than the one before it (a frame that differs
  // may scale to the same picture: a palette entry no pixel shows, two entries of one colour).
  bool Changed() const { return changed_; }
  // The frame as Scale gives it, into `rgb` (resized to fit): every byte is written, so it may
  // hold any earlier picture. For threads that each keep a scaler and pass its pictures on; a
  // scaler is used through Scale or through ScaleInto, not both.
  void ScaleInto(const Frame& frame, std::vector<uint8_t>& rgb);

 private:
  int width_, height_;
  Rect area_;
  FramebufferScaler scaler_;
  std::vector<uint8_t> row_;  // one row of the area, before it is compared and stored
  bool changed_ = true;
  std::vector<uint32_t> argb_;  // the picture area, as the scaler wrote it
  std::vector<uint8_t> rgb_;
  bool areaBlack_ = false;      // the area shows the start-up text mode's black, not argb_
};

// Nearest-pixel scaling that keeps every pixel's attribute, so the picture keeps its exact
// colours. Black around the picture is an entry of the palette that is black, or one added
// after the frame's own entries (the darkest entry when all 256 are taken).
class NearestScaler {
 public:
  NearestScaler(int width, int height);

  const OwnedFrame& Scale(const Frame& frame);

 private:
  void Prepare(int sourceWidth, int sourceHeight);

  int width_, height_;
  Rect area_;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  std::vector<int> columnOf_, rowOf_;  // source column and row of each output pixel in the area
  OwnedFrame picture_;
};

}  // namespace gw
