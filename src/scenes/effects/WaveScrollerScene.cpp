// SPDX-License-Identifier: GPL-2.0-or-later
#include "scenes/effects/WaveScrollerScene.h"

#include "screen/Services.h"

namespace gw {

namespace {

// Stands where pi would, at single precision, widened before any arithmetic.
const Extended kAngle = 3.142f;

}  // namespace

double WaveAmp(double scrollPos) { return double(Sine(scrollPos * kAngle / 300)); }

int32_t WaveRow(int32_t x, double scrollPos, double waveAmp) {
  const double t1 = double(Sine(x * kAngle / 50) * waveAmp * 20);
  const double t2 = double(Cosine((Extended(x) - scrollPos) * kAngle / 130) * waveAmp * 15);
  const double t3 = double(Cosine((Extended(x) + Extended(scrollPos) * 3) * kAngle / 250) * waveAmp * 30);
  return RoundToLong(IntegerPart(100 + Extended(t1) + t2 + t3));
}

// The closing message scrolls right to left in cyan, each pixel column riding on a sum of three
// sine waves. The text is printed each frame on the top row in a colour the palette makes black;
// every screen column below is blanked, then one pixel column of that hidden row is copied onto
// it with OR, so only glyph pixels (2 OR 1 = 3) show. Runs until a key is pressed.
void WaveScrollerScene() {
  struct ScrollerLoop {
    SceneArray captureBuffer;
    ByteString scrollText;
    double scrollPos = 0;
    bool operator==(const ScrollerLoop&) const = default;
  } loop;
  auto& [captureBuffer, scrollText, scrollPos] = loop;
  if (!ResumeLoop(loop)) {
    AllocateArray(captureBuffer, 0, 300, 2);
    SetScreenMode(13);
    AssignString(ByteString(54, ' '), scrollText);
    AssignString(ConcatStrings(scrollText,
                               "We like to thank Quarkwender and Mudlarken in vexgrub for Their little help in "
                               "this SHIT demo...  Our last words is, frobul is for real idiotos, like US..."),
                 scrollText);
    AssignString(ConcatStrings(scrollText, ByteString(48, ' ')), scrollText);
    scrollPos = 0;
    SetPaletteEntry(1, 0);
    SetPaletteEntry(2, 0);
  }

  while (CompareStrings(PollKey(), "") == 0) {
    const int16_t charShift = int16_t(RemainderLong(RoundToLong(scrollPos), 8));
    SetForeground(2);
    Locate(1, 1);
    PrintLine(Substring(scrollText, RoundToInteger(IntegerPart(Extended(scrollPos) / 8) + 1), 40));
    const double waveAmp = WaveAmp(scrollPos);
    for (int32_t x = 0; CompareLong(x, 310) <= 0; ++x) {
      const int32_t waveRow = WaveRow(x, scrollPos, waveAmp);
      DrawLine(At(float(x), 10.0f), At(float(x), 199.0f), 1, -1, 0);
      CaptureBlock(At(float(x + charShift), 0.0f), At(float(x + charShift), 7.0f), captureBuffer, 0);
      PasteBlock(At(float(x), float(waveRow)), captureBuffer, 0, 0);
    }
    scrollPos += 1;
    if (scrollPos > 8 * StringLength(scrollText)) scrollPos = 0;
    // Before the next key test. Where the text starts again, what follows is what followed the
    // last time: a checkpoint there lets a run see that it repeats.
    if (scrollPos == 0) {
      KeepLoopCameRound(loop);
    } else {
      KeepLoop(loop);
    }
  }

  FreeArray(captureBuffer);
  ReleaseString(scrollText);
}

}  // namespace gw
