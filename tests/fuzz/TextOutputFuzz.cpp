// SPDX-License-Identifier: GPL-2.0-or-later
// Text output on any mode: mode changes (any number), clears, foregrounds, cursor moves and
// prints of any bytes, in any order.
#include "FuzzMachine.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

void TextCalls(Arguments& a) {
  Machine& m = CurrentMachine();
  for (int calls = 0; a.More() && calls < 100; ++calls) {
    const ModeRecord& mode = *m.screen.mode;
    switch (a.Choice(6)) {
      case 0: {
        const int16_t number = a.Mode();
        ServiceCall(FindMode(number) == nullptr, [&] { SetScreenMode(number); });
        break;
      }
      case 1: ClearScreen(); break;
      case 2: {
        const int16_t attribute = a.Near(0, mode.highestAttribute);
        ServiceCall(attribute < 0 || attribute > mode.highestAttribute, [&] { SetForeground(attribute); });
        break;
      }
      case 3: {
        const int16_t row = a.Near(1, mode.rows);
        const int16_t column = a.Near(1, mode.columns);
        ServiceCall(row < 1 || row > mode.rows || column < 1 || column > mode.columns, [&] { Locate(row, column); });
        break;
      }
      default: {
        // A print that starts above the last row never touches it: scrolls stop at the viewport.
        const std::string text = a.Bytes(3 * 80);
        const bool line = a.Flag();
        const size_t rowBytes = size_t(mode.width) * size_t(mode.cellHeight);
        const size_t lastRow = rowBytes * size_t(mode.rows - 1);
        const bool startsAbove = m.screen.textRow < mode.rows;
        const std::vector<uint8_t> before(m.screen.pixels.begin() + ptrdiff_t(lastRow),
                                          m.screen.pixels.begin() + ptrdiff_t(lastRow + rowBytes));
        if (line) {
          PrintLine(text);
        } else {
          PrintText(text);
        }
        if (startsAbove) {
          Check(std::equal(before.begin(), before.end(), m.screen.pixels.begin() + ptrdiff_t(lastRow)),
                "a print from above the last row changed the last row");
        }
        break;
      }
    }
    CheckScreenState(m.screen);
  }
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::fuzz::Arguments arguments(data, size);
  gw::fuzz::RunOnFreshMachine(arguments, gw::fuzz::TextCalls);
  return 0;
}
