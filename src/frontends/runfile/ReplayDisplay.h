// SPDX-License-Identifier: GPL-2.0-or-later
// A display that plays a recorded run: the keys come from the run file at their recorded
// moments, never from the display's own keyboard, and a run the user ended ends after the same
// frame. Pacing, pictures and the host's own requests stay the inner display's. A run that does
// not end where its file says (a frame after its recorded end, or an end before it) stops with a
// RunFileError on the file's last line. A file that was cut short ends as a quit at its last
// line's moment.
#pragma once

#include <deque>

#include "frontends/runfile/RunFile.h"
#include "platform/Display.h"

namespace gw {

class ReplayDisplay : public Display {
 public:
  // A file that was cut short plays as a run the user quit at its last line's moment.
  ReplayDisplay(Display& inner, const RunRecord& run);

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  // A recorded key or quit is still to come.
  bool KeysMayStillCome() override;
  bool QuitRequested() override { return ended_ || inner_.QuitRequested(); }

  // Once the demo ended by itself at `endedAtNs`: throws RunFileError when the file says
  // otherwise (a different end, an earlier quit, keys left over).
  void CheckEnd(int64_t endedAtNs) const;

 private:
  Display& inner_;
  RunRecord run_;
  std::deque<KeyEvent> planned_;
  bool ended_ = false;
};

}  // namespace gw
