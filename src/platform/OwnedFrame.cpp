// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/OwnedFrame.h"

#include <algorithm>

namespace gw {

OwnedFrame OwnedFrame::Of(const Frame& frame) {
  OwnedFrame copy;
  copy.atNs = frame.atNs;
  copy.mode = frame.mode;
  copy.width = frame.width;
  copy.height = frame.height;
  copy.pixels.assign(frame.pixels, frame.pixels + size_t(frame.width) * size_t(frame.height));
  // All 256 entries are copied, whatever paletteSize says; the pointer must not be null.
  copy.palette = *frame.palette;
  copy.paletteSize = frame.paletteSize;
  return copy;
}

// The view borrows this object's pixels and palette, so it must not outlive them or a change to
// them.
Frame OwnedFrame::View() const {
  Frame f;
  f.atNs = atNs;
  f.mode = mode;
  f.width = width;
  f.height = height;
  f.pixels = pixels.data();
  f.palette = &palette;
  f.paletteSize = paletteSize;
  return f;
}

// The moment is left out of the comparison: an unchanged picture at a later atNs still matches.
bool OwnedFrame::SamePicture(const Frame& frame) const {
  if (frame.mode != mode || frame.width != width || frame.height != height || frame.paletteSize != paletteSize) {
    return false;
  }
  const size_t count = size_t(width) * size_t(height);
  // The size check comes first so that the comparison cannot run past the kept pixels.
  return pixels.size() == count && std::equal(frame.pixels, frame.pixels + count, pixels.begin()) &&
         std::equal(palette.begin(), palette.begin() + paletteSize, frame.palette->begin());
}

}  // namespace gw
