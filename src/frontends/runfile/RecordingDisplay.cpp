// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/runfile/RecordingDisplay.h"

namespace gw {

void RecordingDisplay::Present(const Frame& frame) {
  if (quit_) return;
  inner_.Present(frame);
  // A quit request that came while this frame waited for its moment kept it from the screen.
  if (!QuitRequested()) lastShownNs_ = frame.atNs;
}

std::optional<KeyEvent> RecordingDisplay::NextKeyEvent(int64_t untilNs) {
  std::optional<KeyEvent> key = inner_.NextKeyEvent(untilNs);
  if (key) writer_.Key(*key);
  return key;
}

bool RecordingDisplay::QuitRequested() {
  if (!quit_ && inner_.QuitRequested()) quit_ = true;
  return quit_;
}

void RecordingDisplay::Finish(int64_t endNs) {
  QuitRequested();
  writer_.End(quit_ ? lastShownNs_ : endNs, quit_);
}

void RecordingDisplay::FinishAsQuit() {
  quit_ = true;
  writer_.End(lastShownNs_, true);
}

}  // namespace gw
