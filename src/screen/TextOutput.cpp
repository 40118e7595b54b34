// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/TextOutput.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/Glyphs.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

namespace {

// Each glyph row spread to eight bytes, the leftmost pixel (bit 7) first in memory: 1 where the
// glyph has a pixel, 0 elsewhere. Times the foreground, that is the row as it is drawn.
constexpr std::array<uint64_t, 256> MakeSpreadRows() {
  std::array<uint64_t, 256> spread{};
  for (size_t bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) {
      const int byte = std::endian::native == std::endian::little ? x : 7 - x;
      if (bits & (0x80u >> x)) spread[bits] |= uint64_t(1) << (8 * byte);
    }
  }
  return spread;
}
constexpr std::array<uint64_t, 256> kSpreadRows = MakeSpreadRows();

// Repaints the whole cell: glyph pixels in the foreground, the rest in attribute 0.
void DrawCell(ScreenState& s, int row, int column, unsigned char code) {
  const int h = s.mode->cellHeight;
  const uint8_t* rows = h == 16 ? kGlyphs8x16[code].data() : kGlyphs8x8[code].data();
  const int x0 = 8 * (column - 1);
  const int y0 = h * (row - 1);
  const auto fg = uint64_t(uint8_t(s.foreground));
  const size_t stride = size_t(s.mode->width);
  uint8_t* line = &s.At(x0, y0);
  for (int y = 0; y < h; ++y, line += stride) {
    const uint64_t pixels = kSpreadRows[rows[y]] * fg;  // no carries: each byte is 0 or 1 before
    std::memcpy(line, &pixels, 8);
  }
}

// Returns the pixels moved by a scroll (for the cost).
int64_t LineEnd(ScreenState& s) {
  s.textColumn = 1;
  // A cursor on the last screen row goes back to the viewport bottom, so the test below scrolls
  // instead of stepping down; with 25 rows and a bottom of 24, rows 24 and 25 both end on 24.
  if (s.textRow == s.mode->rows) s.textRow = s.viewportBottom;
  if (s.textRow != s.viewportBottom) {
    ++s.textRow;
    return 0;
  }
  // Scroll the text viewport up one text row; the last screen row is left alone.
  const size_t rowBytes = size_t(s.mode->width) * size_t(s.mode->cellHeight);
  // With 320 pixels by 8 lines a row is 2,560 bytes, so a bottom of 24 moves 23 rows, 58,880
  // bytes. The ranges overlap, hence memmove.
  const size_t moved = rowBytes * size_t(s.viewportBottom - 1);
  uint8_t* top = s.pixels.data();
  std::memmove(top, top + rowBytes, moved);
  std::fill_n(top + moved, rowBytes, uint8_t{0});
  return int64_t(moved);
}

void Print(std::string_view text, bool endLine) {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  const int columns = s.mode->columns;
  int64_t cells = 0;
  int64_t pixelsMoved = 0;
  const auto n = int64_t(text.size());
  // With 40 columns and the cursor at 30, 11 cells are left, so 12 characters start on a new line.
  // At column 1 a new line would gain nothing, so long text just wraps.
  if (n > columns - s.textColumn + 1 && s.textColumn != 1) pixelsMoved += LineEnd(s);
  for (char c : text) {
    // Wrapping waits for the next character, so text that fills the row exactly leaves the cursor
    // at columns + 1 and PrintLine adds no blank line.
    if (s.textColumn > columns) pixelsMoved += LineEnd(s);
    DrawCell(s, s.textRow, s.textColumn, static_cast<unsigned char>(c));
    ++s.textColumn;
    ++cells;
  }
  if (endLine) pixelsMoved += LineEnd(s);
  const cost::Ns perCell = s.mode->cellHeight == 16 ? cost::kPrintPerTallCell : cost::kPrintPerSmallCell;
  m.Charge(cost::kPrint + perCell * cells + cost::kScrollPerPixelMoved * pixelsMoved);
}

}  // namespace

void Locate(int16_t row, int16_t column) {
  Machine& m = BeginCall();
  const ModeRecord& mode = *m.screen.mode;
  if (row < 1 || row > mode.rows || column < 1 || column > mode.columns) {
    Refuse(Service::Locate, kIllegalFunctionCall);
  }
  m.screen.textRow = row;
  m.screen.textColumn = column;
  m.Charge(cost::kLocate);
}

void PrintLine(std::string_view text) { Print(text, true); }

void PrintText(std::string_view text) { Print(text, false); }

}  // namespace gw
