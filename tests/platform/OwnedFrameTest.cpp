// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/OwnedFrame.h"

#include <gtest/gtest.h>

#include <functional>

namespace gw {
namespace {

// Checks that frames compare by the picture they show, and that a copied frame owns its pixels.
// Both tests start from this 3 by 2 frame with 16 palette entries in use.
OwnedFrame Tiny() {
  OwnedFrame f;
  f.mode = kMode320x200x16;
  f.width = 3;
  f.height = 2;
  f.pixels = {0, 1, 2, 3, 4, 5};
  f.palette[1] = {63, 0, 0};
  f.paletteSize = 16;
  return f;
}

TEST(OwnedFrame, SamePictureIsModeSizePixelsAndThePaletteInUse) {
  const OwnedFrame a = Tiny();
  const struct {
    const char* change;
    std::function<void(OwnedFrame&)> apply;
    // With 16 entries in use, entry 15 counts and entry 200 does not. The 2 by 3 shape keeps all
    // six pixels, so only the dimensions differ.
    bool same;
  } cases[] = {
      {"nothing", [](OwnedFrame&) {}, true},
      {"another moment", [](OwnedFrame& f) { f.atNs = 99; }, true},
      {"an entry past those in use", [](OwnedFrame& f) { f.palette[200] = {1, 2, 3}; }, true},
      {"one pixel", [](OwnedFrame& f) { f.pixels[5] = 6; }, false},
      {"an entry in use", [](OwnedFrame& f) { f.palette[15].b = 1; }, false},
      {"the mode", [](OwnedFrame& f) { f.mode = kMode320x200x256; }, false},
      {"the entries in use", [](OwnedFrame& f) { f.paletteSize = 256; }, false},
      {"the shape", [](OwnedFrame& f) { f.width = 2, f.height = 3; }, false},
  };
  for (const auto& c : cases) {
    // A new frame for each case keeps the changes from adding up.
    OwnedFrame b = Tiny();
    c.apply(b);
    EXPECT_EQ(a == b, c.same) << c.change;
    EXPECT_EQ(a.SamePicture(b.View()), c.same) << c.change;
  }
}

TEST(OwnedFrame, CopiesAFrameAndShowsItAgain) {
  const OwnedFrame a = Tiny();
  const Frame view = a.View();
  const OwnedFrame b = OwnedFrame::Of(view);
  EXPECT_EQ(b, a);
  // Equal contents at another address show that the pixels were copied, not shared.
  EXPECT_NE(b.pixels.data(), a.pixels.data());
  // Rows are stored one after another: 1 × 3 + 2 is index 5, which holds 5.
  EXPECT_EQ(b.At(2, 1), 5);
  EXPECT_EQ(b.palette[1], (Rgb6{63, 0, 0}));
}

}  // namespace
}  // namespace gw
