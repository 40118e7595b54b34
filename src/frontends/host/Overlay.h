// SPDX-License-Identifier: GPL-2.0-or-later
// Short texts a live display shows over the picture, never in it: the paused label, the hint at
// start, the list of the player's keys, a status line. They are painted in the program's own
// CP437 glyphs (8x16) on a translucent box; frames, screenshots and recordings never hold them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontends/presentation/PictureLayout.h"

namespace gw {

// One box of text: where it goes in the output and its pixels, 0xAARRGGBB with straight alpha,
// top row first.
struct OverlayBox {
  Rect area;
  std::vector<uint32_t> argb;
};

// The box's colours: opaque text on a translucent black.
constexpr uint32_t kOverlayText = 0xFFFFFFFFu;
constexpr uint32_t kOverlayBackground = 0xB0000000u;

// Lines of CP437 bytes as a box, each glyph pixel `scale` x `scale` output pixels, with a margin
// of four glyph pixels all round.
OverlayBox PaintText(const std::vector<std::string>& lines, int scale);

// `over` (straight alpha) over `under` (0x??RRGGBB, its top byte kept), rounded.
uint32_t BlendPixel(uint32_t over, uint32_t under);

// Blends `box` onto the output pixels `out` (0x??RRGGBB; the top byte is kept), `pitch` pixels
// from row to row, whose first pixel is the output's (originX, originY); only output rows from
// `rowBegin` to before `rowEnd` are touched.
void BlendBox(const OverlayBox& box, uint32_t* out, int pitch, int originX, int originY, int rowBegin, int rowEnd);

class Overlay {
 public:
  // Where each text goes on the picture: Paused at the top left, Status at the top right,
  // Timeline and Hint at the bottom, Progress (of a long move) and Keys in the middle; later
  // ones are drawn over earlier ones.
  enum class Slot { Paused, Status, Timeline, Hint, Progress, Keys };
  static constexpr size_t kSlots = 6;

  // Shows `lines` (CP437 bytes) in the slot, until real time reaches `untilRealNs` if given.
  void Show(Slot slot, std::vector<std::string> lines, std::optional<int64_t> untilRealNs = std::nullopt);
  void Hide(Slot slot);
  bool Showing(Slot slot) const { return texts_[size_t(slot)].shown; }
  bool Empty() const;
  // Hides the texts whose time is over at `realNs`; whether any went.
  bool Expire(int64_t realNs);
  // The soonest moment a shown text's time is over.
  std::optional<int64_t> NextExpiry() const;
  // Counts every change of what is shown: a display draws the boxes again when it moves.
  uint64_t Changes() const { return changes_; }

  // The boxes over a picture at `picture` in the output, each inside it: the text is as large
  // as the picture's height calls for, smaller where it would not fit, and cut off at scale 1.
  std::vector<OverlayBox> Boxes(const Rect& picture) const;
  // The line and the column of the slot's text at output pixel (x, y), over a picture at
  // `picture`, if its box is shown there.
  struct Cell {
    int line = 0, column = 0;
  };
  std::optional<Cell> CellAt(Slot slot, const Rect& picture, int x, int y) const;
  // The output pixel in the middle of that cell (a test's click).
  std::optional<std::pair<int, int>> MiddleOf(Slot slot, const Rect& picture, Cell cell) const;

 private:
  struct Text {
    bool shown = false;
    std::vector<std::string> lines;
    std::optional<int64_t> untilRealNs;
  };
  // Where the slot's box goes over the picture, and its scale (before clipping).
  struct Placement {
    Rect area;
    int scale = 1;
  };
  Placement Place(size_t slot, const Rect& picture) const;
  std::array<Text, kSlots> texts_;
  uint64_t changes_ = 0;
};

}  // namespace gw
