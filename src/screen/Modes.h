// SPDX-License-Identifier: GPL-2.0-or-later
// Video modes and the screen state: selecting a mode, clearing, the foreground colour.
#pragma once

#include <cstdint>

namespace gw {

// Selects mode 7, 12 or 13. A change of mode resets the screen; the current mode changes nothing.
void SetScreenMode(int16_t mode);
// Clears the screen to attribute 0; text cursor to 1, 1, graphics cursor to the centre.
void ClearScreen();
// The colour of later text and the default colour of drawing: 0 to 15 (0 to 255 in mode 13).
void SetForeground(int16_t attribute);

// Switches back to the start-up text mode (used when the program ends).
void RestoreStartupTextMode();

}  // namespace gw
