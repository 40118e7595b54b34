// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Services.h"

namespace gw {

// A box of asterisks around LOADING with a two-sided spinner, then READY! letter by letter.
void LoadingScene() {
  ClearScreen();
  SetScreenMode(7);
  SetForeground(1);
  for (int16_t column = 13; column <= 25; ++column) {
    Locate(13, column);
    PrintLine("*");
  }
  for (int16_t column = 13; column <= 25; ++column) {
    Locate(15, column);
    PrintLine("*");
  }
  Locate(14, 16);
  PrintLine("LOADING");

  // Nine turns of "-", "\", "/", each glyph held by 500 repetitions on both sides of the box.
  const char* const spinner[] = {"-", "\\", "/"};
  for (int loop = 0; loop < 27; ++loop) {
    const char* glyph = spinner[loop % 3];
    for (float i = 1; i <= 500; i += 1) {
      Locate(14, 13);
      PrintLine(glyph);
      Locate(14, 25);
      PrintLine(glyph);
    }
  }

  ClearScreen();
  struct Letter {
    int16_t colour, column;
    const char* text;
  };
  const Letter ready[] = {{10, 15, "R"}, {12, 17, "E"}, {10, 19, "A"}, {12, 21, "D"}, {10, 23, "Y"}, {12, 25, "!"}};
  for (const Letter& letter : ready) {
    for (float i = 1; i <= 3000; i += 1) {
      SetForeground(letter.colour);
      Locate(17, letter.column);
      PrintLine(letter.text);
    }
  }
  Pause(1);
}

}  // namespace gw
