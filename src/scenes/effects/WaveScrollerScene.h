// SPDX-License-Identifier: GPL-2.0-or-later
// The closing scroller's wave: its strength in a frame, and the row each column rides at.
#pragma once

#include <cstdint>

namespace gw {

// The wave's strength, -1 to 1, for the frame at `scrollPos`.
double WaveAmp(double scrollPos);
// The top row at which screen column x of the text is pasted: 100 plus three sine terms.
int32_t WaveRow(int32_t x, double scrollPos, double waveAmp);

}  // namespace gw
