// SPDX-License-Identifier: GPL-2.0-or-later
// The demo's screen as a browser page: the picture on a canvas filling the page, 4:3 with sharp
// pixels and black around it. Virtual time is held in step with the page's clock here: the run
// is suspended (Asyncify) until the display's next refresh or a key, and never spins.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/Pacing.h"
#include "frontends/host/Seeking.h"
#include "frontends/web/BrowserKeys.h"
#include "platform/Display.h"
#include "platform/OwnedFrame.h"

namespace gw {

// The page's clock (performance.now()).
class PageClock : public RealClock {
 public:
  int64_t NowNs() override;
};

class WebDisplay : public LiveDisplay {
 public:
  WebDisplay();

  // Suspends until the page's clock reaches the frame's moment, then keeps the frame to be
  // drawn at this refresh; a frame whose successor is already due is skipped.
  void Present(const Frame& frame) override;
  // Suspends until the page's clock reaches `untilNs` or a key goes down; a key is stamped with
  // the virtual moment it went down at.
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  bool KeysMayStillCome() override { return true; }
  // Closing the page ends everything; there is nothing to ask.
  bool QuitRequested() override { return false; }

  // The page's keyboard; its keys' moments are on the page's clock.
  PageKeyboard& Keyboard() { return keyboard_; }
  // Whether a key waits for the run (the page's wait for a key may end).
  bool KeyWaiting(int64_t untilNs) const { return typed_.ReadyBy(untilNs) || typed_.Late(); }
  // Draws the kept picture now if it is not on the canvas yet.
  void Flush();
  // The end of a run: its last picture on the canvas, even one left out as late.
  void Finish();
  // A new run: the clock starts anew at the first frame and waiting keys are forgotten.
  void Restart();

  // Moving in time (a link to a moment, the timeline, the time keys): the run goes on live from
  // there, its first frame shown at once.
  void GoLiveAt(int64_t atNs, bool paused) override;
  std::optional<TimeCommand> TakeTimeCommand() override;
  std::vector<KeyEvent> TakeKeysBeforeMove() override;
  std::vector<KeyEvent> TakeLateKeys() override;
  // A time key: the run's wait ends at once, for the command to be taken.
  void AddTimeCommand(TimeCommand command) { timeCommands_.push_back(command); }
  bool Paused() override { return false; }
  void ShowPosition(std::string_view, int64_t) override {}
  // The timeline's move: the run's next wait leaves it for `target` (a SeekRequest).
  void SeekTo(const SeekTarget& target) { seekTo_ = target; }
  // The page's clock when the run last went live after a move, in nanoseconds (the benchmark's).
  int64_t WentLiveNs() const { return wentLiveNs_; }

  // The picture last shown, for the page's test hook.
  const OwnedFrame& Shown() const { return shown_; }
  // The keys this run received, for the page's test hook: "virtual-ns entered" lines, where
  // entered is 1 for a key that enters a code, 0 for one that only ends pauses.
  const std::string& KeysReceived() const { return keysReceived_; }

 private:
  // Suspends until virtual moment `untilNs` has come, or with `untilKey` until a key that went
  // down by then is waiting; at once for a key late for the run. Draws the kept picture first, so each refresh shows the latest.
  void WaitUntil(int64_t untilNs, bool untilKey);
  void NoteReceived(const KeyEvent& key);
  void Draw();

  PageClock clock_;
  Pacing pacing_{clock_};
  TypedKeys typed_{pacing_};
  PageKeyboard keyboard_{typed_};

  bool dirty_ = false;  // the kept picture is not on the canvas yet
  bool shownAny_ = false;
  OwnedFrame shown_;
  std::optional<OwnedFrame> leftOut_;  // the last frame, when it came too late to be shown
  std::vector<uint8_t> rgba_;  // the picture in colour, as the canvas takes it
  std::string keysReceived_;
  int64_t wentLiveNs_ = 0;
  std::optional<SeekTarget> seekTo_;
  std::deque<TimeCommand> timeCommands_;
};

}  // namespace gw
