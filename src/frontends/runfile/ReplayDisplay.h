// SPDX-License-Identifier: GPL-2.0-or-later
// A display that plays a recorded run: the keys come from the run file at their recorded
// moments, never from the display's own keyboard, and a run the user ended ends after the same
// frame. Pacing, pictures and the host's own requests stay the inner display's.
#pragma once

#include <deque>

#include "frontends/runfile/RunFile.h"
#include "platform/Display.h"

namespace gw {

class ReplayDisplay : public Display {
 public:
  ReplayDisplay(Display& inner, const RunRecord& run);

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  // A recorded quit is still to come, or a recorded key.
  bool KeysMayStillCome() override { return !planned_.empty() || quitAfterNs_.has_value(); }
  bool QuitRequested() override { return ended_ || inner_.QuitRequested(); }

 private:
  Display& inner_;
  std::deque<KeyEvent> planned_;
  std::optional<int64_t> quitAfterNs_;  // the last frame the recorded run showed
  bool ended_ = false;
};

}  // namespace gw
