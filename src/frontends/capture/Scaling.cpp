// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/capture/Scaling.h"

#include <algorithm>
#include <cstring>

#include "frontends/presentation/Colours.h"

namespace gw {

namespace {

// The entry to paint black with: an entry that is black, else one added after the frame's
// own, else (all 256 in use) the darkest.
int BlackEntry(OwnedFrame& picture) {
  for (int i = 0; i < picture.paletteSize; ++i) {
    if (picture.palette[size_t(i)] == Rgb6{}) return i;
  }
  // Appending raises paletteSize in the copy held by the scaler, so the new index counts as part
  // of the returned picture's palette.
  if (picture.paletteSize < 256) {
    picture.palette[size_t(picture.paletteSize)] = Rgb6{};
    return picture.paletteSize++;
  }
  // Reached only with all 256 entries in use, so each index read here is valid. The channels are
  // summed without weights, and the strict comparison keeps the lowest index on a tie.
  int darkest = 0;
  for (int i = 1; i < 256; ++i) {
    const Rgb6 c = picture.palette[size_t(i)], d = picture.palette[size_t(darkest)];
    if (c.r + c.g + c.b < d.r + d.g + d.b) darkest = i;
  }
  return darkest;
}

}  // namespace

SharpScaler::SharpScaler(int width, int height) : width_(width), height_(height), area_(PictureArea(width, height)) {}

const std::vector<uint8_t>& SharpScaler::Scale(const Frame& frame) {
  const size_t stride = size_t(width_) * 3, areaBytes = size_t(area_.width) * 3;
  if (rgb_.empty()) rgb_.assign(stride * size_t(height_), 0);  // only here: ScaleInto needs none
  if (frame.mode == kStartupTextMode) {
    changed_ = !areaBlack_;
    for (int y = 0; y < area_.height; ++y) {
      std::memset(&rgb_[size_t(area_.y + y) * stride + size_t(area_.x) * 3], 0, areaBytes);
    }
    areaBlack_ = true;
    return rgb_;
  }
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = Argb(i < frame.paletteSize ? (*frame.palette)[size_t(i)] : Rgb6{});
  argb_.resize(size_t(area_.width) * size_t(area_.height));
  // Only the rows that changed are scaled again, unless the area was blacked in between.
  const PictureLayout layout = PictureLayout::For(frame.width, frame.height, width_, height_, kCpuLargestRepeat);
  const std::vector<FramebufferScaler::Band> bands =
      scaler_.Scale(frame.pixels, frame.width, frame.height, colours, layout.scaleX, layout.scaleY, area_.width,
                    area_.height, argb_.data(), area_.width, !areaBlack_);
  // After black every row is scaled again, and compared with the black it replaces.
  changed_ = false;
  areaBlack_ = false;
  row_.resize(areaBytes);
  for (const FramebufferScaler::Band& band : bands) {
    for (int y = band.begin; y < band.end; ++y) {
      const uint32_t* in = &argb_[size_t(y) * size_t(area_.width)];
      uint8_t* row = row_.data();
      for (int x = 0; x < area_.width; ++x) {
        *row++ = uint8_t(in[x] >> 16);
        *row++ = uint8_t(in[x] >> 8);
        *row++ = uint8_t(in[x]);
      }
      uint8_t* out = &rgb_[size_t(area_.y + y) * stride + size_t(area_.x) * 3];
      if (std::memcmp(out, row_.data(), areaBytes) != 0) {
        std::memcpy(out, row_.data(), areaBytes);
        changed_ = true;
      }
    }
  }
  return rgb_;
}

void SharpScaler::ScaleInto(const Frame& frame, std::vector<uint8_t>& rgb) {
  const size_t stride = size_t(width_) * 3;
  rgb.resize(stride * size_t(height_));
  const bool startup = frame.mode == kStartupTextMode;
  if (!startup) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = Argb(i < frame.paletteSize ? (*frame.palette)[size_t(i)] : Rgb6{});
    argb_.resize(size_t(area_.width) * size_t(area_.height));
    // argb_ keeps this scaler's last picture: only rows that changed are scaled again (the
    // start-up text mode's black is never stored in it).
    const PictureLayout layout = PictureLayout::For(frame.width, frame.height, width_, height_, kCpuLargestRepeat);
    scaler_.Scale(frame.pixels, frame.width, frame.height, colours, layout.scaleX, layout.scaleY, area_.width,
                  area_.height, argb_.data(), area_.width, true);
  }
  for (int y = 0; y < height_; ++y) {
    uint8_t* out = &rgb[size_t(y) * stride];
    const int areaY = y - area_.y;
    if (startup || areaY < 0 || areaY >= area_.height) {
      std::memset(out, 0, stride);
      continue;
    }
    const uint32_t* in = &argb_[size_t(areaY) * size_t(area_.width)];
    // Most rows of a picture scaled up repeat the row above: copied, not packed again.
    if (areaY > 0 && std::memcmp(in, in - area_.width, size_t(area_.width) * 4) == 0) {
      std::memcpy(out, out - stride, stride);
      continue;
    }
    std::memset(out, 0, size_t(area_.x) * 3);
    uint8_t* row = out + size_t(area_.x) * 3;
    for (int x = 0; x < area_.width; ++x) {
      *row++ = uint8_t(in[x] >> 16);
      *row++ = uint8_t(in[x] >> 8);
      *row++ = uint8_t(in[x]);
    }
    std::memset(row, 0, size_t(width_ - area_.x - area_.width) * 3);
  }
}

NearestScaler::NearestScaler(int width, int height) : width_(width), height_(height), area_(PictureArea(width, height)) {
  picture_.width = width;
  picture_.height = height;
  picture_.pixels.assign(size_t(width) * size_t(height), 0);
}

void NearestScaler::Prepare(int sourceWidth, int sourceHeight) {
  // area_ never changes, so the maps depend on the source size alone and are rebuilt only when a
  // mode change alters it.
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_) return;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  // The source pixel under the centre of each output pixel.
  columnOf_.resize(size_t(area_.width));
  // For 320 columns into 1280, j = 3 gives 7 * 320 / 2560 = 0 and j = 4 gives 9 * 320 / 2560 = 1.
  // The last, j = 1279, gives 319, so the index stays below the source width.
  for (int j = 0; j < area_.width; ++j) columnOf_[size_t(j)] = int((2 * int64_t(j) + 1) * sourceWidth / (2 * int64_t(area_.width)));
  rowOf_.resize(size_t(area_.height));
  for (int j = 0; j < area_.height; ++j) rowOf_[size_t(j)] = int((2 * int64_t(j) + 1) * sourceHeight / (2 * int64_t(area_.height)));
}

const OwnedFrame& NearestScaler::Scale(const Frame& frame) {
  // The palette is copied afresh for each frame, which also drops a black entry that BlackEntry
  // added for the one before.
  picture_.palette = *frame.palette;
  picture_.paletteSize = frame.paletteSize;
  const bool startup = frame.mode == kStartupTextMode;
  const bool bordered = area_.width != width_ || area_.height != height_;
  if (startup || bordered) {
    // The index of black can differ from palette to palette, so the border is refilled on each
    // frame. Without a border no entry is looked up or added.
    std::fill(picture_.pixels.begin(), picture_.pixels.end(), uint8_t(BlackEntry(picture_)));
  }
  if (startup) return picture_;
  Prepare(frame.width, frame.height);
  for (int y = 0; y < area_.height; ++y) {
    const uint8_t* src = frame.pixels + size_t(rowOf_[size_t(y)]) * size_t(frame.width);
    uint8_t* out = &picture_.pixels[size_t(area_.y + y) * size_t(width_) + size_t(area_.x)];
    for (int x = 0; x < area_.width; ++x) out[x] = src[columnOf_[size_t(x)]];
  }
  return picture_;
}

}  // namespace gw
