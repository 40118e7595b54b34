// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Overlay.h"

#include <gtest/gtest.h>

#include "platform/Glyphs.h"

namespace gw {
namespace {

uint32_t At(const OverlayBox& box, int x, int y) { return box.argb[size_t(y) * size_t(box.area.width) + size_t(x)]; }

TEST(Overlay, TextIsTheProgramsOwnGlyphsOnATranslucentBox) {
  for (int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const OverlayBox box = PaintText({"Ab", "\xDB"}, scale);
    // Two glyphs across and two lines down, a margin of four glyph pixels all round.
    ASSERT_EQ(box.area.width, (2 * 8 + 8) * scale);
    ASSERT_EQ(box.area.height, (2 * 16 + 8) * scale);
    int wrong = 0;
    for (int y = 0; y < box.area.height; ++y) {
      for (int x = 0; x < box.area.width; ++x) {
        const int gx = x / scale - 4, gy = y / scale - 4;
        bool set = false;
        if (gx >= 0 && gx < 16 && gy >= 0 && gy < 32) {
          const char* line = gy < 16 ? "Ab" : "\xDB ";
          const uint8_t code = uint8_t(line[gx / 8]);
          set = (kGlyphs8x16[code][size_t(gy % 16)] & (0x80 >> (gx % 8))) != 0;
        }
        wrong += At(box, x, y) != (set ? kOverlayText : kOverlayBackground);
      }
    }
    EXPECT_EQ(wrong, 0);
    // The full block is solid text, the short line's missing glyph background.
    EXPECT_EQ(At(box, (4 + 3) * scale, (4 + 16 + 8) * scale), kOverlayText);
    EXPECT_EQ(At(box, (4 + 8 + 3) * scale, (4 + 16 + 8) * scale), kOverlayBackground);
  }
}

TEST(Overlay, BlendingMixesByTheBoxsAlphaOnlyInTheRowsAsked) {
  OverlayBox box;
  box.area = {1, 1, 2, 2};
  box.argb = {kOverlayBackground, kOverlayText, 0x80FF0000u, 0x00123456u};
  std::vector<uint32_t> out(4 * 4, 0xFF204080u);
  // Output (0,0) is at (0,0); rows 1 and 2 are the box's.
  BlendBox(box, out.data(), 4, 0, 0, 0, 4);
  // 0xB0 of black over 0x20 0x40 0x80: each channel times 0x4F / 255, rounded.
  EXPECT_EQ(out[1 * 4 + 1], 0xFF0A1428u);
  EXPECT_EQ(out[1 * 4 + 2], 0xFFFFFFFFu);
  // Half red: (255 * 128 + 0x20 * 127 + 127) / 255 = 144; the others keep 127/255 of theirs.
  EXPECT_EQ(out[2 * 4 + 1], 0xFF902040u);
  EXPECT_EQ(out[2 * 4 + 2], 0xFF204080u);  // fully transparent
  EXPECT_EQ(out[0], 0xFF204080u);
  EXPECT_EQ(out[3 * 4 + 3], 0xFF204080u);
  // Only the rows asked for, with the buffer's origin elsewhere in the output.
  std::vector<uint32_t> part(4 * 4, 0xFF204080u);
  BlendBox(box, part.data(), 4, 1, 1, 2, 3);
  EXPECT_EQ(part[0 * 4 + 0], 0xFF204080u);
  EXPECT_EQ(part[1 * 4 + 0], 0xFF902040u);
}

TEST(Overlay, EachSlotHasItsPlaceInsideThePicture) {
  Overlay overlay;
  EXPECT_TRUE(overlay.Empty());
  overlay.Show(Overlay::Slot::Paused, {"Paused"});
  overlay.Show(Overlay::Slot::Status, {"12.5 s"});
  overlay.Show(Overlay::Slot::Hint, {"hint"});
  overlay.Show(Overlay::Slot::Keys, {"one", "two"});
  const struct {
    Rect picture;
    Rect paused, status, hint, keys;
  } cases[] = {
      // 720 rows: glyphs at scale 1; a gap of 8 pixels from the picture's edges.
      {{160, 0, 960, 720}, {168, 8, 56, 24}, {1056, 8, 56, 24}, {620, 688, 40, 24}, {624, 340, 32, 40}},
      // 1080 rows: scale 2.
      {{240, 0, 1440, 1080}, {256, 16, 112, 48}, {1552, 16, 112, 48}, {920, 1016, 80, 48}, {928, 500, 64, 80}},
  };
  for (const auto& c : cases) {
    const std::vector<OverlayBox> boxes = overlay.Boxes(c.picture);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].area, c.paused);
    EXPECT_EQ(boxes[1].area, c.status);
    EXPECT_EQ(boxes[2].area, c.hint);
    EXPECT_EQ(boxes[3].area, c.keys);
  }
  // Too wide for a small picture even at scale 1: cut at the picture's right edge.
  overlay.Hide(Overlay::Slot::Status);
  overlay.Hide(Overlay::Slot::Hint);
  overlay.Hide(Overlay::Slot::Keys);
  overlay.Show(Overlay::Slot::Paused, {std::string(50, 'x')});
  const std::vector<OverlayBox> small = overlay.Boxes({10, 20, 320, 240});
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].area, (Rect{18, 28, 312, 24}));
  EXPECT_EQ(small[0].argb.size(), size_t(312 * 24));
  EXPECT_EQ(At(small[0], 0, 0), kOverlayBackground);
}

TEST(Overlay, TimedTextsGoWhenTheirTimeIsOverAndEveryChangeCounts) {
  Overlay overlay;
  const uint64_t before = overlay.Changes();
  overlay.Show(Overlay::Slot::Hint, {"hint"}, 3000);
  overlay.Show(Overlay::Slot::Keys, {"keys"});
  EXPECT_EQ(overlay.Changes(), before + 2);
  overlay.Show(Overlay::Slot::Keys, {"keys"});  // the same again changes nothing
  EXPECT_EQ(overlay.Changes(), before + 2);
  EXPECT_EQ(overlay.NextExpiry(), 3000);
  EXPECT_FALSE(overlay.Expire(2999));
  EXPECT_TRUE(overlay.Showing(Overlay::Slot::Hint));
  EXPECT_TRUE(overlay.Expire(3000));
  EXPECT_FALSE(overlay.Showing(Overlay::Slot::Hint));
  EXPECT_TRUE(overlay.Showing(Overlay::Slot::Keys));
  EXPECT_EQ(overlay.Changes(), before + 3);
  EXPECT_EQ(overlay.NextExpiry(), std::nullopt);
  overlay.Hide(Overlay::Slot::Keys);
  overlay.Hide(Overlay::Slot::Keys);
  EXPECT_EQ(overlay.Changes(), before + 4);
  EXPECT_TRUE(overlay.Empty());
}

}  // namespace
}  // namespace gw
