// SPDX-License-Identifier: GPL-2.0-or-later
// A display that plays a recorded run: the keys come from the run file at their recorded
// moments, never from the display's own keyboard, and a run the user ended ends after the same
// frame. Pacing, pictures and the host's own requests stay the inner display's. A run that does
// not end where its file says (a frame after its recorded end, or an end before it) stops with a
// RunFileError on the file's last line.
#pragma once

#include <deque>

#include "frontends/runfile/RunFile.h"
#include "platform/Display.h"

namespace gw {

class ReplayDisplay : public Display {
 public:
  // `innerKeysAfterCutShort`: once a file that was cut short has given its last key, the inner
  // display's keys reach the demo (the render's scroller key); otherwise none do.
  ReplayDisplay(Display& inner, const RunRecord& run, bool innerKeysAfterCutShort = false);

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  // A recorded key or quit is still to come (or, see above, the inner display's keys).
  bool KeysMayStillCome() override;
  bool QuitRequested() override { return ended_ || inner_.QuitRequested(); }

  // Once the demo ended by itself at `endedAtNs`: throws RunFileError when the file says
  // otherwise (a different end, an earlier quit, keys left over).
  void CheckEnd(int64_t endedAtNs) const;

 private:
  Display& inner_;
  RunRecord run_;
  std::deque<KeyEvent> planned_;
  bool innerKeys_ = false;
  bool ended_ = false;
};

}  // namespace gw
