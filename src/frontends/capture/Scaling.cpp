#include "frontends/capture/Scaling.h"

#include <algorithm>
#include <cstring>

#include "frontends/capture/PngWriter.h"

namespace gw {

namespace {

// The entry to paint black with: an entry that is black, else one added after the frame's
// own, else (all 256 in use) the darkest.
int BlackEntry(IndexedPicture& picture) {
  for (int i = 0; i < picture.paletteSize; ++i) {
    if (picture.palette[size_t(i)] == Rgb6{}) return i;
  }
  if (picture.paletteSize < 256) {
    picture.palette[size_t(picture.paletteSize)] = Rgb6{};
    return picture.paletteSize++;
  }
  int darkest = 0;
  for (int i = 1; i < 256; ++i) {
    const Rgb6 c = picture.palette[size_t(i)], d = picture.palette[size_t(darkest)];
    if (c.r + c.g + c.b < d.r + d.g + d.b) darkest = i;
  }
  return darkest;
}

}  // namespace

Rect PictureArea(int width, int height) {
  Rect r;
  if (int64_t(width) * 3 >= int64_t(height) * 4) {
    r.height = height;
    r.width = int(int64_t(height) * 4 / 3);
  } else {
    r.width = width;
    r.height = int(int64_t(width) * 3 / 4);
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

SharpScaler::SharpScaler(int width, int height)
    : width_(width), height_(height), area_(PictureArea(width, height)), rgb_(size_t(width) * size_t(height) * 3, 0) {}

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int target) {
  const int64_t factor = std::max<int64_t>(1, (int64_t(target) + source - 1) / source);
  const int64_t enlarged = factor * source;
  std::vector<Tap> taps;
  taps.resize(size_t(target));
  for (int64_t j = 0; j < target; ++j) {
    // The centre of output pixel j in the enlarged picture: (j + 1/2) * enlarged / target - 1/2.
    const int64_t num = (2 * j + 1) * enlarged - target, den = 2 * int64_t(target);
    int64_t at = 0, weight = 0;
    if (num > 0) {
      at = num / den;
      weight = ((num % den) * 256 + den / 2) / den;
      if (weight == 256) ++at, weight = 0;
    }
    const int64_t next = std::min(at + 1, enlarged - 1);
    Tap& t = taps[size_t(j)];
    t.first = int(at / factor);
    t.second = int(next / factor);
    t.weight = t.first == t.second ? 0 : int(weight);
  }
  return taps;
}

void SharpScaler::Prepare(int sourceWidth, int sourceHeight) {
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_) return;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  across_ = Taps(sourceWidth, area_.width);
  down_ = Taps(sourceHeight, area_.height);
  rowCache_.assign(size_t(sourceHeight) * size_t(area_.width) * 3, 0);
  rowCachedFor_.assign(size_t(sourceHeight), -1);
}

const std::vector<uint8_t>& SharpScaler::Scale(const Frame& frame) {
  const size_t stride = size_t(width_) * 3, areaBytes = size_t(area_.width) * 3;
  if (frame.mode == kStartupTextMode) {
    for (int y = 0; y < area_.height; ++y) {
      std::memset(&rgb_[size_t(area_.y + y) * stride + size_t(area_.x) * 3], 0, areaBytes);
    }
    return rgb_;
  }
  Prepare(frame.width, frame.height);
  ++scaleCount_;
  uint8_t lut[256][3];
  for (int i = 0; i < 256; ++i) {
    const Rgb6 c = i < frame.paletteSize ? (*frame.palette)[size_t(i)] : Rgb6{};
    lut[i][0] = Expand6(c.r);
    lut[i][1] = Expand6(c.g);
    lut[i][2] = Expand6(c.b);
  }
  auto sourceRow = [&](int r) -> const uint8_t* {
    uint8_t* out = &rowCache_[size_t(r) * areaBytes];
    if (rowCachedFor_[size_t(r)] == scaleCount_) return out;
    rowCachedFor_[size_t(r)] = scaleCount_;
    const uint8_t* src = frame.pixels + size_t(r) * size_t(frame.width);
    for (const Tap& t : across_) {
      const uint8_t* a = lut[src[t.first]];
      const uint8_t* b = lut[src[t.second]];
      for (int c = 0; c < 3; ++c) *out++ = uint8_t((a[c] * (256 - t.weight) + b[c] * t.weight + 128) >> 8);
    }
    return &rowCache_[size_t(r) * areaBytes];
  };
  for (int y = 0; y < area_.height; ++y) {
    const Tap& t = down_[size_t(y)];
    uint8_t* out = &rgb_[size_t(area_.y + y) * stride + size_t(area_.x) * 3];
    const uint8_t* a = sourceRow(t.first);
    if (t.weight == 0) {
      std::memcpy(out, a, areaBytes);
      continue;
    }
    const uint8_t* b = sourceRow(t.second);
    for (size_t i = 0; i < areaBytes; ++i) out[i] = uint8_t((a[i] * (256 - t.weight) + b[i] * t.weight + 128) >> 8);
  }
  return rgb_;
}

Frame IndexedPicture::AsFrame(int64_t atNs) const {
  Frame f;
  f.atNs = atNs;
  f.width = width;
  f.height = height;
  f.pixels = pixels.data();
  f.palette = &palette;
  f.paletteSize = paletteSize;
  return f;
}

NearestScaler::NearestScaler(int width, int height) : width_(width), height_(height), area_(PictureArea(width, height)) {
  picture_.width = width;
  picture_.height = height;
  picture_.pixels.assign(size_t(width) * size_t(height), 0);
}

void NearestScaler::Prepare(int sourceWidth, int sourceHeight) {
  if (sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_) return;
  sourceWidth_ = sourceWidth;
  sourceHeight_ = sourceHeight;
  // The source pixel under the centre of each output pixel.
  columnOf_.resize(size_t(area_.width));
  for (int j = 0; j < area_.width; ++j) columnOf_[size_t(j)] = int((2 * int64_t(j) + 1) * sourceWidth / (2 * int64_t(area_.width)));
  rowOf_.resize(size_t(area_.height));
  for (int j = 0; j < area_.height; ++j) rowOf_[size_t(j)] = int((2 * int64_t(j) + 1) * sourceHeight / (2 * int64_t(area_.height)));
}

const IndexedPicture& NearestScaler::Scale(const Frame& frame) {
  picture_.palette = *frame.palette;
  picture_.paletteSize = frame.paletteSize;
  const bool startup = frame.mode == kStartupTextMode;
  const bool bordered = area_.width != width_ || area_.height != height_;
  if (startup || bordered) {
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
