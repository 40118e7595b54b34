// SPDX-License-Identifier: GPL-2.0-or-later
// The scene procedures that RunDemo calls once each, in this order.
#pragma once

namespace gw {

void LoadingScene();
void TitleScene();
void FaceScene();
void RingPaletteScene();
void FigureScene();
void StarfieldScene();
void WaveScrollerScene();

}  // namespace gw
