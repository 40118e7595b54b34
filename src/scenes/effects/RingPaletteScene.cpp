// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Services.h"

namespace gw {

namespace {

// Turns a drawn ramp choice (1 to 5) into the amount its component climbs per palette entry;
// choice 5 holds the component at level 1 instead.
void ChooseRamp(float& rampStep, float& level) {
  rampStep = float(IntegerPart(Extended(Random()) * 5) + 1);  // choice 1 climbs by 1 as it is
  if (rampStep == 2) rampStep = 0.5f;
  if (rampStep == 3) rampStep = 0.25f;
  if (rampStep == 4) rampStep = 0.75f;
  if (rampStep == 5) {
    rampStep = 0;
    level = 1;
  }
}

}  // namespace

// Thirteen passes of concentric filled rings around random centres; each pass first refills
// attributes 30 to 92 with a new random ramp, recolouring every ring already on the screen.
// A key waiting after one of the first twelve passes ends the program.
void RingPaletteScene() {
  struct RingLoop {
    float pass = 1;
  } loop;
  if (!ResumeLoop(loop)) {
    SeedRandom(double(ClockSeconds()));
    SetScreenMode(13);
  }

  for (float& pass = loop.pass; pass <= 13; pass += 1) {
    KeepLoop(loop);
    float red = 0, green = 0, blue = 0;
    float redStep = 0, greenStep = 0, blueStep = 0;
    ChooseRamp(redStep, red);
    ChooseRamp(greenStep, green);
    ChooseRamp(blueStep, blue);

    for (float a = 30; a <= 92; a += 1) {
      red += redStep;
      green += greenStep;
      blue += blueStep;
      const Extended colourValue =
          65536 * IntegerPart(blue) + 256 * IntegerPart(green) + IntegerPart(red);
      SetPaletteEntry(RoundToInteger(a), RoundToLong(colourValue));
    }

    float ringColour = 32;
    float ringDirection = 1;  // 1 counts up, -1 counts down
    const float centreX = float(IntegerPart(Extended(Random()) * 320) + 1);
    const float centreY = float(IntegerPart(Extended(Random()) * 200) + 1);
    const float startRadius = float(IntegerPart(Extended(Random()) * (pass == 1 ? 250 : 150)) + 1);

    for (float radius = startRadius; radius >= 1; radius -= 1) {
      DrawCircle(At(centreX, centreY), radius, RoundToInteger(ringColour));
      FloodFill(At(centreX, centreY), RoundToInteger(ringColour));
      // Each turning value (92, then 32) is drawn once per turn.
      if (ringDirection == 1) {
        ringColour += 1;
        if (ringColour == 92) ringDirection = -1;
      } else {
        ringColour -= 1;
        if (ringColour == 32) ringDirection = 1;
      }
    }

    if (pass <= 12 && CompareStrings(PollKey(), "") != 0) EndProgram();
  }
}

}  // namespace gw
