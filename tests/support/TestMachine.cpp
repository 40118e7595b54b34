// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/TestMachine.h"

#include <array>
#include <map>

#include "platform/Glyphs.h"

namespace gw::test {

// Sets up a machine for one test and turns its screen back into text, attributes or characters.
// ScreenText compares the pixels of each cell with the font, and CatchRefusal uses it to find the
// failure report once a call has ended in ProgramEnd. CellColour counts rows and columns from 1,
// while PixelRows takes pixel positions from 0.
TestMachine::TestMachine(MachineSettings settings) : display(), machine(display, settings), scope_(machine) {}

std::vector<std::string> ScreenText(const ScreenState& screen) {
  const ModeRecord& mode = *screen.mode;
  const int h = mode.cellHeight;
  std::vector<std::string> rows;
  for (int row = 0; row < mode.rows; ++row) {
    std::string line;
    for (int col = 0; col < mode.columns; ++col) {
      std::array<uint8_t, 16> bits{};
      for (int y = 0; y < h; ++y) {
        const uint8_t* p = &screen.pixels[size_t(row * h + y) * size_t(mode.width) + size_t(col * 8)];
        // The leftmost pixel is the top bit, as in the font: pixels 0 and 7 alone give 0x81. Any
        // non-zero attribute counts as set.
        for (int x = 0; x < 8; ++x) bits[size_t(y)] |= uint8_t(p[x] ? (0x80 >> x) : 0);
      }
      char found = '?';
      // Prefer the printable ASCII reading, space first.
      for (int code = 32; code < 256 && found == '?'; ++code) {
        const uint8_t* glyph = h == 16 ? kGlyphs8x16[size_t(code)].data() : kGlyphs8x8[size_t(code)].data();
        bool same = true;
        for (int y = 0; y < h && same; ++y) same = glyph[y] == bits[size_t(y)];
        if (same) found = char(code);
      }
      line += found;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

int CellColour(const ScreenState& screen, int row, int column) {
  const ModeRecord& mode = *screen.mode;
  const int h = mode.cellHeight;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = screen.pixels[size_t((row - 1) * h + y) * size_t(mode.width) + size_t((column - 1) * 8 + x)];
      if (v) return v;
    }
  }
  return 0;
}

Refusal CatchRefusal(const std::function<void()>& call) {
  Refusal result;
  try {
    call();
  } catch (const ProgramEnd& end) {
    result.refused = end.status != 0;
    result.status = end.status;
    // The report starts in column 1 and may wrap: read the rows as one text.
    const ScreenState& screen = CurrentMachine().screen;
    const size_t columns = size_t(screen.mode->columns);
    std::string all;
    for (std::string row : ScreenText(screen)) {
      // ScreenText trims trailing blanks. Padding them back makes every row equally long, so a
      // marker that wraps stays in one piece and offsets still map to rows.
      row.resize(columns, ' ');
      all += row;
    }
    const std::string marker = " in module INTRO_NY at address ";
    const size_t at = all.find(marker);
    if (at != std::string::npos) {
      // Integer division rounds down to the start of the row: with 40 columns, a marker at 61
      // gives 40.
      const size_t rowStart = at / columns * columns;
      result.report = all.substr(rowStart, at + marker.size() + 9 - rowStart);
    }
  }
  return result;
}

std::vector<std::string> PixelRows(const ScreenState& screen, int x0, int y0, int w, int h) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> rows;
  for (int y = y0; y < y0 + h; ++y) {
    std::string line;
    for (int x = x0; x < x0 + w; ++x) {
      const int v = screen.pixels[size_t(y) * size_t(screen.mode->width) + size_t(x)];
      // 10 prints as 'a' and 35 as 'z'; from 36 up there is no digit left, so '#' stands for them
      // all.
      line += v == 0 ? '.' : (v < 36 ? digits[v] : '#');
    }
    rows.push_back(line);
  }
  return rows;
}

}  // namespace gw::test
