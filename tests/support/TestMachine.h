// SPDX-License-Identifier: GPL-2.0-or-later
// A fresh machine on a headless display for one test, and ways to read the screen back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"

namespace gw::test {

class TestMachine {
 public:
  explicit TestMachine(MachineSettings settings = {});
  HeadlessDisplay display;  // built before the machine that refers to it
  Machine machine;

 private:
  MachineScope scope_;

 public:
  // Virtual time in seconds.
  double Seconds() const { return double(machine.Now()) / 1e9; }
};

// The glyph under each text cell of the current mode, one string per row ('?' where a cell
// holds no glyph of the font; a cell of attribute 0 only reads as a blank).
std::vector<std::string> ScreenText(const ScreenState& screen);
// The foreground attribute of a cell (the attribute of its first non-zero pixel, or 0).
int CellColour(const ScreenState& screen, int row, int column);

// Runs `call`, which must end in a failure report; returns the message line it printed on
// stderr ("Illegal function call in module ..."), or "" when it did not refuse.
struct Refusal {
  bool refused = false;
  int status = 0;
  std::string report;  // the screen text of the failure report's line
};
Refusal CatchRefusal(const std::function<void()>& call);

// Picture rows of characters for tiny-screen tests: '.' for attribute 0, a digit or letter
// (base 36) for others, of the rectangle x0..x0+w-1, y0..y0+h-1.
std::vector<std::string> PixelRows(const ScreenState& screen, int x0, int y0, int w, int h);

}  // namespace gw::test
