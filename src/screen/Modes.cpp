// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Modes.h"

#include <algorithm>

#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace gw {

namespace {

void EnterMode(ScreenState& s, const ModeRecord& mode) {
  s.mode = &mode;
  s.foreground = 15;
  s.viewportBottom = mode.rows - 1;
  // A 320 × 200 mode needs 64,000 bytes and is raised to 65,536; 640 × 480 takes its full 307,200.
  const size_t size = std::max<size_t>(size_t(mode.width) * size_t(mode.height), 65'536);
  s.pixels.assign(size, 0);
  s.palette = DefaultPalette();
  s.graphicsX = mode.width / 2;
  s.graphicsY = mode.height / 2;
  s.textRow = 1;
  s.textColumn = 1;
}

}  // namespace

void SetScreenMode(int16_t mode) {
  Machine& m = BeginCall();
  const ModeRecord* record = FindMode(mode);
  if (record == nullptr) Refuse(Service::SetScreenMode, kIllegalFunctionCall);
  // Selecting the current mode again keeps picture, palette and cursors, and costs only the
  // smaller check.
  if (record == m.screen.mode) {
    m.Charge(cost::kModeUnchanged);
    return;
  }
  EnterMode(m.screen, *record);
  m.Charge(cost::kModeChange);
}

void ClearScreen() {
  Machine& m = BeginCall();
  ScreenState& s = m.screen;
  // Clears the whole buffer, including bytes past the visible pixels; palette and foreground stay
  // as they are.
  std::fill(s.pixels.begin(), s.pixels.end(), uint8_t{0});
  s.textRow = 1;
  s.textColumn = 1;
  s.graphicsX = s.mode->width / 2;
  s.graphicsY = s.mode->height / 2;
  cost::Ns price = cost::kClearScreen;
  if (!s.mode->isStartupText) price += cost::kClearScreenPerPixel * s.mode->width * s.mode->height;
  m.Charge(price);
}

void SetForeground(int16_t attribute) {
  Machine& m = BeginCall();
  if (attribute < 0 || attribute > m.screen.mode->highestAttribute) {
    Refuse(Service::SetForeground, kIllegalFunctionCall);
  }
  m.screen.foreground = attribute;
  m.Charge(cost::kSetForeground);
}

// Takes the machine without BeginCall, which could throw ProgramEnd on a quit request: RunProgram
// calls this outside its try blocks, so the exception would escape and the exit status be lost.
void RestoreStartupTextMode() {
  Machine& m = CurrentMachine();
  if (m.screen.mode != &StartupTextMode()) EnterMode(m.screen, StartupTextMode());
}

}  // namespace gw
