// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Services.h"

namespace gw {

// The title with its underline, then the credits.
void TitleScene() {
  ClearScreen();
  SetScreenMode(7);
  SetForeground(9);
  Locate(1, 20);
  PrintLine("Plinkvex presents Gnarfelwump");
  Locate(2, 20);
  PrintText("-_-_-_-_-_-_-_-_-_-_-_-_-_-_-");
  PrintLine("");
  Pause(3);

  ClearScreen();
  SetForeground(15);
  SetScreenMode(7);
  Locate(5, 18);
  PrintLine("Coding");
  // The rule above the heading is printed after it, so the rows fill in the order 5, 4, 6.
  Locate(4, 11);
  PrintLine("---------------------");
  // Every pass prints the same text at the same place, so after the first the repeats only hold
  // the picture.
  for (float i = 1; i <= 1000; i += 1) {
    Locate(6, 10);
    PrintLine("-----------------------");
  }
  for (float i = 1; i <= 1000; i += 1) {
    SetForeground(10);
    Locate(8, 13);
    PrintLine("Vondo and Tuvbrek");
  }
  Pause(4);
}

}  // namespace gw
