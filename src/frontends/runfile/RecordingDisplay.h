// SPDX-License-Identifier: GPL-2.0-or-later
// A display that writes the run into a run file as it passes: every key event the demo gets,
// and how the run ended.
#pragma once

#include <optional>

#include "frontends/runfile/RunFile.h"
#include "platform/Display.h"

namespace gw {

class RecordingDisplay : public Display {
 public:
  RecordingDisplay(Display& inner, RunFileWriter& writer) : inner_(inner), writer_(writer) {}

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  bool KeysMayStillCome() override { return inner_.KeysMayStillCome(); }
  bool QuitRequested() override;

  // The last line, once the run is over at `endNs`: a quit request keeps the moment of the last
  // frame shown before it, since nothing after that was seen.
  void Finish(int64_t endNs);
  // The last line when the run cannot go on (the display went away): a quit after the last
  // frame shown.
  void FinishAsQuit();
  // The frame on screen as this pass begins (after a move, or playing backwards, which shows
  // frames past no recording): a quit before the pass shows one ends the run there.
  void ShownBefore(int64_t atNs) { lastShownNs_ = atNs; }

 private:
  Display& inner_;
  RunFileWriter& writer_;
  int64_t lastShownNs_ = 0;
  bool quit_ = false;
};

}  // namespace gw
