// SPDX-License-Identifier: GPL-2.0-or-later
// Palette values and the video window in every mode: SetPaletteEntry with any attribute and
// any 32-bit colour, SelectVideoSegment with any segment, reads and writes of any offset of
// the 64 KiB window, and the effects' clipped pixel procedures with any 32-bit point.
#include "FuzzMachine.h"
#include "scenes/effects/PixelAccess.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

// Tries palette changes, segments, video bytes and clipped pixels in whatever mode the machine is
// in. PaletteVideoCalls picks one action on each pass, copies what that action could disturb, and
// compares afterwards. MakeColour mixes legal colours with nearly legal ones, so that
// SetPaletteEntry is both accepted and refused. Mode, palette and pixels carry over between passes
// until a refusal ends the input.
int32_t MakeColour(Arguments& a) {
  switch (a.Choice(4)) {
    case 0: return -1;
    // Three 6-bit components, one to a byte: 1, 2 and 3 give 1 + 512 + 196,608 = 197,121.
    case 1: return a.Choice(64) + 256 * a.Choice(64) + 65'536 * a.Choice(64);
    // Bit 6 makes the colour refusable, while bit 8 falls inside the second component and keeps it
    // legal.
    case 2: return int32_t(1u << a.Choice(32)) | a.Choice(64);  // one stray bit
    default: return a.Int32();
  }
}

void PaletteVideoCalls(Arguments& a) {
  Machine& m = CurrentMachine();
  ScreenState& s = m.screen;
  for (int calls = 0; a.More() && calls < 200; ++calls) {
    const ModeRecord& mode = *s.mode;
    switch (a.Choice(6)) {
      case 0: {
        const int16_t number = a.Mode();
        ServiceCall(FindMode(number) == nullptr, [&] { SetScreenMode(number); });
        break;
      }
      case 1: {
        const int16_t attribute = a.Flag() ? a.Near(0, 255) : a.Raw().ConsumeIntegral<int16_t>();
        const int32_t colour = MakeColour(a);
        // Only the low byte selects the entry: 257 means 1, and −1 means 255, which is refusable
        // where the highest attribute is 15.
        const int entry = attribute & 0xFF;
        const bool refusable = entry > mode.highestAttribute || (colour != -1 && (uint32_t(colour) & ~0x3F3F3Fu) != 0);
        const std::array<Rgb6, 256> palette = s.palette;
        const std::vector<uint8_t> before = ShownPixels(s);
        ServiceCall(refusable, [&] { SetPaletteEntry(attribute, colour); });
        CheckChangesWithin(s, before, 0, 0, -1, -1, "a palette change touched pixels");
        std::array<Rgb6, 256> expected = palette;
        // A colour of −1 is accepted and must leave the palette as it was.
        if (colour != -1) expected[size_t(entry)] = {uint8_t(colour & 63), uint8_t(colour >> 8 & 63), uint8_t(colour >> 16 & 63)};
        Check(s.palette == expected, "the palette is not the old one with that entry changed");
        break;
      }
      case 2: {
        const auto segment = a.Flag() ? uint16_t(0xA000) : a.Raw().ConsumeIntegral<uint16_t>();
        ServiceCall(segment != 0xA000, [&] { SelectVideoSegment(segment); });
        break;
      }
      case 3: {
        const auto offset = a.Raw().ConsumeIntegral<uint16_t>();
        const int16_t value = a.Raw().ConsumeIntegral<int16_t>();
        // Without the mark, CheckPicture would report a nonzero byte here at the end of the run.
        if (offset >= size_t(mode.width) * size_t(mode.height)) MarkHiddenVideoWritten();
        // Copies the full 64 KiB, since ShownPixels would miss changes past the visible screen.
        const std::vector<uint8_t> window(s.pixels.begin(), s.pixels.begin() + 65'536);
        WriteVideoByte(offset, value);
        Check(s.pixels[offset] == (value & mode.highestAttribute), "WriteVideoByte stored another value");
        // Compares both sides of the written byte. The sum offset + 1 is an int, so at 65,535 the
        // second range is empty instead of wrapping to 0.
        Check(std::equal(window.begin(), window.begin() + offset, s.pixels.begin()) &&
                  std::equal(window.begin() + offset + 1, window.end(), s.pixels.begin() + offset + 1),
              "WriteVideoByte changed another byte");
        Check(ReadVideoByte(offset) == (value & mode.highestAttribute), "ReadVideoByte does not read back the write");
        break;
      }
      case 4: {
        const int32_t x = a.Flag() ? a.Near(-2, 321) : a.Int32();
        const int32_t y = a.Flag() ? a.Near(-2, 201) : a.Int32();
        const int16_t colour = a.Raw().ConsumeIntegral<int16_t>();
        const bool visible = x >= 0 && x < 320 && y >= 0 && y < 200;
        const std::vector<uint8_t> before = ShownPixels(s);
        PlotPixel(x, y, colour);
        // The exact pixel results are checked in mode 13 only; in other modes CheckScreenState
        // still follows.
        if (mode.number == 13) {
          if (visible) {
            Check(s.At(x, y) == uint8_t(colour), "PlotPixel set another value");
            CheckChangesWithin(s, before, x, y, x, y, "PlotPixel changed another pixel");
          } else {
            CheckChangesWithin(s, before, 0, 0, -1, -1, "PlotPixel drew a point off the picture");
          }
          // A point off the picture must read as 0.
          Check(ReadPixel(x, y) == (visible ? s.At(x, y) : 0), "ReadPixel does not read the pixel");
        }
        break;
      }
      // Not a ServiceCall, so a refusal in any mode is a finding.
      default: ClearScreen(); break;
    }
    CheckScreenState(s);
  }
}

}  // namespace
}  // namespace gw::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::fuzz::Arguments arguments(data, size);
  gw::fuzz::RunOnFreshMachine(arguments, gw::fuzz::PaletteVideoCalls);
  return 0;
}
