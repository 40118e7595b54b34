// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/Overlay.h"

#include <algorithm>

#include "platform/Glyphs.h"

namespace gw {

namespace {

// Texts held by slot become ARGB boxes over a picture: Show, Hide and Expire change the slots and
// count each change, Boxes places, paints and clips those shown, and BlendBox mixes a box into the
// output. CellAt and MiddleOf go through the same Place as the painting, so a position on screen
// matches the cell drawn there. The sizes here are in unscaled glyph pixels, the margin included,
// and are multiplied by the scale afterwards.
constexpr int kGlyphWidth = 8, kGlyphHeight = 16, kMargin = 4;

// One byte is one cell, so the longest line sets the width: 10 characters give 10 * 8 + 2 * 4 =
// 88.
int TextWidth(const std::vector<std::string>& lines) {
  size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  return int(longest) * kGlyphWidth + 2 * kMargin;
}

int TextHeight(const std::vector<std::string>& lines) { return int(lines.size()) * kGlyphHeight + 2 * kMargin; }

// The part of `box` inside `picture`, its pixels cut to match.
OverlayBox Clip(OverlayBox box, const Rect& picture) {
  const int x0 = std::max(box.area.x, picture.x), y0 = std::max(box.area.y, picture.y);
  const int x1 = std::min(box.area.x + box.area.width, picture.x + picture.width);
  const int y1 = std::min(box.area.y + box.area.height, picture.y + picture.height);
  // A box wholly inside keeps its pixels as they are, with no copy row by row.
  if (x0 == box.area.x && y0 == box.area.y && x1 == box.area.x + box.area.width &&
      y1 == box.area.y + box.area.height) {
    return box;
  }
  OverlayBox clipped;
  clipped.area = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  for (int y = y0; y < y1; ++y) {
    // Source rows are still as long as the uncut box, so its own width is the stride, and the cut
    // is taken relative to its corner.
    const uint32_t* row = box.argb.data() + size_t(y - box.area.y) * size_t(box.area.width);
    clipped.argb.insert(clipped.argb.end(), row + (x0 - box.area.x), row + (x1 - box.area.x));
  }
  return clipped;
}

}  // namespace

// `over` is weighted by its own alpha, its colours not multiplied beforehand; the result keeps the
// alpha of `under`. Adding 127 rounds to the nearest value: 100 over 0 at alpha 127 gives 50,
// where plain division would give 49.
uint32_t BlendPixel(uint32_t over, uint32_t under) {
  const uint32_t a = over >> 24;
  uint32_t mixed = under & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    mixed |= ((o * a + u * (255 - a) + 127) / 255) << shift;
  }
  return mixed;
}

OverlayBox PaintText(const std::vector<std::string>& lines, int scale) {
  OverlayBox box;
  box.area.width = TextWidth(lines) * scale;
  box.area.height = TextHeight(lines) * scale;
  box.argb.assign(size_t(box.area.width) * size_t(box.area.height), kOverlayBackground);
  for (size_t line = 0; line < lines.size(); ++line) {
    for (size_t column = 0; column < lines[line].size(); ++column) {
      // A plain char may be signed; without the cast a block such as 0xDB would index before the
      // table.
      const std::array<uint8_t, 16>& glyph = kGlyphs8x16[uint8_t(lines[line][column])];
      for (int gy = 0; gy < kGlyphHeight; ++gy) {
        for (int gx = 0; gx < kGlyphWidth; ++gx) {
          // The highest bit is the leftmost pixel; clear bits leave the background filled in
          // above.
          if ((glyph[size_t(gy)] & (0x80 >> gx)) == 0) continue;
          const int x = (kMargin + int(column) * kGlyphWidth + gx) * scale;
          const int y = (kMargin + int(line) * kGlyphHeight + gy) * scale;
          // Each glyph pixel becomes a square of `scale` by `scale`.
          for (int dy = 0; dy < scale; ++dy) {
            std::fill_n(box.argb.begin() + ptrdiff_t(y + dy) * box.area.width + x, scale, kOverlayText);
          }
        }
      }
    }
  }
  return box;
}

// `out` points at the pixel (originX, originY), and `pitch` counts pixels, not bytes. Only rows
// from `rowBegin` up to but not including `rowEnd` are touched, so a picture can be blended in
// bands: a box over rows 10 to 49 with a band of 32 to 64 changes rows 32 to 49. Columns are not
// cut here; the box must already fit the output's width.
void BlendBox(const OverlayBox& box, uint32_t* out, int pitch, int originX, int originY, int rowBegin, int rowEnd) {
  const int y0 = std::max(box.area.y, rowBegin), y1 = std::min(box.area.y + box.area.height, rowEnd);
  for (int y = y0; y < y1; ++y) {
    const uint32_t* from = box.argb.data() + size_t(y - box.area.y) * size_t(box.area.width);
    uint32_t* to = out + ptrdiff_t(y - originY) * pitch + (box.area.x - originX);
    for (int x = 0; x < box.area.width; ++x) to[x] = BlendPixel(from[x], to[x]);
  }
}

void Overlay::Show(Slot slot, std::vector<std::string> lines, std::optional<int64_t> untilRealNs) {
  Text& text = texts_[size_t(slot)];
  // Showing the same again does not count as a change; a new end time alone does.
  if (text.shown && text.lines == lines && text.untilRealNs == untilRealNs) return;
  text = {true, std::move(lines), untilRealNs};
  ++changes_;
}

void Overlay::Hide(Slot slot) {
  Text& text = texts_[size_t(slot)];
  if (!text.shown) return;
  text = {};
  ++changes_;
}

bool Overlay::Empty() const {
  return std::none_of(texts_.begin(), texts_.end(), [](const Text& t) { return t.shown; });
}

// A text whose end is exactly `realNs` goes too. Returns whether one went.
bool Overlay::Expire(int64_t realNs) {
  bool any = false;
  for (size_t i = 0; i < kSlots; ++i) {
    if (texts_[i].shown && texts_[i].untilRealNs && *texts_[i].untilRealNs <= realNs) {
      Hide(Slot(i));
      any = true;
    }
  }
  return any;
}

std::optional<int64_t> Overlay::NextExpiry() const {
  std::optional<int64_t> soonest;
  for (const Text& t : texts_) {
    // Texts without an end time never set a wake-up.
    if (t.shown && t.untilRealNs && (!soonest || *t.untilRealNs < *soonest)) soonest = t.untilRealNs;
  }
  return soonest;
}

Overlay::Placement Overlay::Place(size_t i, const Rect& picture) const {
  const Text& text = texts_[i];
  // Text 16 output pixels high up to a picture 899 pixels high, 32 from 900: small beside the
  // picture, readable on a large screen.
  int scale = std::max(1, picture.height / 450);
  // Steps down until the text fits or the scale is 1: an 80-column line is 648 wide, so a 1200 by
  // 900 picture starts at 2, needs 1296, and falls back to 1.
  while (scale > 1 &&
         (TextWidth(text.lines) * scale > picture.width || TextHeight(text.lines) * scale > picture.height)) {
    --scale;
  }
  Rect a{0, 0, TextWidth(text.lines) * scale, TextHeight(text.lines) * scale};
  const int gap = 2 * kMargin * scale;
  switch (Slot(i)) {
    case Slot::Paused:
      a.x = picture.x + gap;
      a.y = picture.y + gap;
      break;
    case Slot::Status:
      a.x = picture.x + picture.width - gap - a.width;
      a.y = picture.y + gap;
      break;
    // These two share one spot, as do Progress and Keys below; shown together they overlap, and
    // the later slot comes later in Boxes.
    case Slot::Timeline:
    case Slot::Hint:
      a.x = picture.x + (picture.width - a.width) / 2;
      a.y = picture.y + picture.height - gap - a.height;
      break;
    case Slot::Progress:
    case Slot::Keys:
      a.x = picture.x + (picture.width - a.width) / 2;
      a.y = picture.y + (picture.height - a.height) / 2;
      break;
  }
  // Where the margin does not fit, the box starts at the picture's edge and is cut at the other.
  a.x = std::max(a.x, picture.x);
  a.y = std::max(a.y, picture.y);
  return {a, scale};
}

std::vector<OverlayBox> Overlay::Boxes(const Rect& picture) const {
  std::vector<OverlayBox> boxes;
  for (size_t i = 0; i < kSlots; ++i) {
    if (!texts_[i].shown) continue;
    const Placement placed = Place(i, picture);
    OverlayBox box = PaintText(texts_[i].lines, placed.scale);
    box.area.x = placed.area.x;
    box.area.y = placed.area.y;
    box = Clip(std::move(box), picture);
    if (box.area.width > 0 && box.area.height > 0) boxes.push_back(std::move(box));
  }
  return boxes;
}

std::optional<Overlay::Cell> Overlay::CellAt(Slot slot, const Rect& picture, int x, int y) const {
  if (!Showing(slot)) return std::nullopt;
  const Placement placed = Place(size_t(slot), picture);
  const int left = placed.area.x + kMargin * placed.scale, top = placed.area.y + kMargin * placed.scale;
  // Tested before dividing, as integer division rounds toward zero and a pixel just left of the
  // text would count as column 0.
  if (x < left || y < top) return std::nullopt;
  const Cell cell{(y - top) / (kGlyphHeight * placed.scale), (x - left) / (kGlyphWidth * placed.scale)};
  const std::vector<std::string>& lines = texts_[size_t(slot)].lines;
  // Lines differ in length: right of a short line there is no cell, though the box goes on.
  if (cell.line >= int(lines.size()) || cell.column >= int(lines[size_t(cell.line)].size())) return std::nullopt;
  return cell;
}

// The way back from CellAt, to the middle of the cell; `cell` is not checked against the lines.
// With the box at (16, 16) and scale 2, cell 0, 0 gives (32, 40).
std::optional<std::pair<int, int>> Overlay::MiddleOf(Slot slot, const Rect& picture, Cell cell) const {
  if (!Showing(slot)) return std::nullopt;
  const Placement placed = Place(size_t(slot), picture);
  return std::pair{placed.area.x + (kMargin + cell.column * kGlyphWidth + kGlyphWidth / 2) * placed.scale,
                   placed.area.y + (kMargin + cell.line * kGlyphHeight + kGlyphHeight / 2) * placed.scale};
}

}  // namespace gw
