// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Services.h"

namespace gw {

// A face of eight circles, each placed relative to the one before, a dashed mouth and a caption.
void FaceScene() {
  ClearScreen();  // also puts the graphics cursor at the centre, (160, 100)
  SetScreenMode(7);
  SetForeground(14);
  DrawCircle(Step(int16_t(1), int16_t(20)), 60);    // head
  DrawCircle(Step(int16_t(20), int16_t(-36)), 6);   // right eye
  DrawCircle(Step(int16_t(-38), int16_t(-2)), 8);   // left eye
  DrawCircle(Step(int16_t(20), int16_t(40)), 20);   // nose
  DrawCircle(Step(int16_t(10), int16_t(-1)), 3);    // right nostril
  DrawCircle(Step(int16_t(-20), int16_t(1)), 3);    // left nostril
  DrawCircle(Step(int16_t(27), int16_t(-37)), 1);   // right pupil
  DrawCircle(Step(int16_t(-38), int16_t(-2)), 1);   // left pupil

  // The mouth, lower row first.
  Locate(20, 18);
  PrintLine("----");
  Locate(19, 18);
  PrintLine("----");

  SetForeground(10);
  Locate(5, 6);
  PrintLine("Tuvbrek's face operation failed");
  Locate(6, 6);
  PrintLine("-------------------------------");
  Locate(7, 14);
  PrintLine("Too bad (NOT)");
  Pause(3);
}

}  // namespace gw
