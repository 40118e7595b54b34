// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Services.h"

namespace gw {

namespace {

struct Print {
  int16_t row, column;
  const char* text;
};

// The standing figure with its forearms straight up: 57 prints, in drawing order.
void DrawFigure() {
  static const Print figure[] = {
      {3, 28, "***********************"},  // top of the head
      {4, 28, "*"}, {5, 28, "*"}, {6, 28, "*"}, {7, 28, "*"}, {8, 28, "*"}, {9, 28, "*"}, {10, 28, "*"},
      {4, 50, "*"}, {5, 50, "*"}, {6, 50, "*"}, {7, 50, "*"}, {8, 50, "*"}, {9, 50, "*"}, {10, 50, "*"},
      {10, 28, "***********************"},  // chin
      {11, 33, "*"}, {12, 33, "*"}, {13, 33, "*"}, {14, 33, "*"}, {15, 33, "*"},  // body
      {11, 44, "*"}, {12, 44, "*"}, {13, 44, "*"}, {14, 44, "*"}, {15, 44, "*"},
      {15, 34, "**********"},  // waist
      {16, 34, "*"}, {17, 34, "*"}, {18, 34, "*"}, {19, 30, "*****"},  // left leg and foot
      {16, 43, "*"}, {17, 43, "*"}, {18, 43, "*"}, {19, 43, "*****"},  // right leg and foot
      {6, 33, "*"}, {5, 33, "*"}, {6, 34, "*"}, {5, 34, "*"},  // left eye
      {6, 43, "*"}, {5, 43, "*"}, {6, 44, "*"}, {5, 44, "*"},  // right eye
      {8, 34, "__________"},  // mouth
      {7, 38, "***"},         // nose
      {13, 20, "**************"},  // left arm
      {12, 20, "*"}, {11, 20, "*"}, {10, 20, "*"}, {9, 20, "*"}, {8, 20, "*"},
      {13, 44, "**************"},  // right arm
      {12, 57, "*"}, {11, 57, "*"}, {10, 57, "*"}, {9, 57, "*"}, {8, 57, "*"},
  };
  for (const Print& p : figure) {
    Locate(p.row, p.column);
    PrintLine(p.text);
  }
}

// The forearms raised outward; the blanks erase the upright forearms.
void OutwardPose() {
  static const Print pose[] = {
      {13, 20, "**************"}, {12, 19, "* "}, {11, 18, "*        "}, {10, 17, "*      "},
      {9, 16, "*        "},       {8, 15, "*          "},
      {13, 44, "**************"}, {12, 57, " *"}, {11, 57, "  *"}, {10, 57, "   *"},
      {9, 57, "     *"},          {8, 57, "      *"},
  };
  for (const Print& p : pose) {
    Locate(p.row, p.column);
    PrintLine(p.text);
  }
}

}  // namespace

// An asterisk figure under a caption typed word by word; then its arms flap three times.
void FigureScene() {
  ClearScreen();
  SetScreenMode(12);
  SetForeground(2);
  DrawFigure();

  struct Caption {
    float repetitions;
    int16_t row, column;
    const char* text;
  };
  static const Caption caption[] = {
      {1000, 23, 17, "Vondo "},
      {1000, 23, 17, "Vondo tries "},
      {500, 23, 17, "Vondo tries to "},
      {250, 23, 17, "Vondo tries to show "},
      {170, 23, 17, "Vondo tries to show his "},
      {100, 23, 17, "Vondo tries to show his muscles "},
      {100, 23, 17, "Vondo tries to show his muscles to "},
      {100, 23, 17, "Vondo tries to show his muscles to Melka "},
      {100, 23, 17, "Vondo tries to show his muscles to Melka Brakvisst "},
      {100, 25, 16, "But Vondo doesn't have any muscles to show Melka :-("},
  };
  for (const Caption& c : caption) {
    for (float i = 1; i <= c.repetitions; i += 1) {
      Locate(c.row, c.column);
      PrintLine(c.text);
    }
  }
  Pause(4);

  OutwardPose();
  Pause(1);
  ClearScreen();
  DrawFigure();
  Pause(1);
  OutwardPose();
  Pause(1);
  ClearScreen();
  DrawFigure();
  Pause(1);
  OutwardPose();
  Pause(2);
}

}  // namespace gw
