// SPDX-License-Identifier: GPL-2.0-or-later
// The demo's screen as a browser page: the picture on a canvas filling the page, 4:3 with sharp
// pixels and black around it. The live player keeps the run's time on the page's clock; the run
// is suspended (Asyncify) until the display's next refresh or a key, and never spins.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/LivePlayer.h"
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

class WebDisplay : public LivePlayer {
 public:
  WebDisplay();

  bool KeysMayStillCome() override { return true; }
  // Closing the page ends everything; there is nothing to ask.
  bool QuitRequested() override { return false; }

  // The page's keyboard; its keys' moments are on the page's clock.
  PageKeyboard& Keyboard() { return keyboard_; }
  // Whether a key waits for the run (the page's wait for a key may end).
  bool KeyWaiting(int64_t untilNs) { return Typed().ReadyBy(untilNs) || Typed().Late(); }
  // Draws the kept picture now if it is not on the canvas yet.
  void Flush();
  // The end of a run: its last picture on the canvas, even one left out as late.
  void Finish();
  // A new run: the clock starts anew at the first frame and waiting keys are forgotten.
  void Restart() override;

  // Moving in time (a link to a moment, the timeline, the time keys): the run goes on live from
  // there, its first frame shown at once.
  void GoLiveAt(int64_t atNs, bool paused) override;
  // How long the last move in time took, in nanoseconds of the page's clock (the benchmark's):
  // from where its work began (a pass of the run started, or the run took the time command it
  // makes in place) to going live.
  int64_t LastMoveNs() const { return lastMoveNs_; }
  // A pass of the run starts: a move's work begins.
  void PassStarts() { moveStartNs_ = Clock().RealNow(); }
  // A time command taken is a move's start too: ahead, the run makes it in place.
  std::optional<TimeCommand> TakeTimeCommand() override;

  // Frames handed over to be shown (the same picture again too), for the benchmarks.
  int64_t FramesShown() const { return framesShown_; }
  // The picture last shown, for the page's test hook.
  const OwnedFrame& Shown() const { return shown_; }
  // The keys this run received, for the page's test hook: "virtual-ns entered" lines, where
  // entered is 1 for a key that enters a code, 0 for one that only ends pauses.
  const std::string& KeysReceived() const { return keysReceived_; }

 protected:
  // What the page gives the live player: the timeline's move, the refresh it waits for (the
  // run is suspended, Asyncify, until then or a key), and the picture kept to draw there.
  void TakeEvents() override;
  void SleepUntil(std::optional<int64_t> realNs, bool wakeOnKey) override;
  void Show(const Frame& frame, bool afterMove) override;
  void LeftOut(const Frame& frame) override { leftOut_ = OwnedFrame::Of(frame); }
  void Given(const KeyEvent& key) override;
  // The page's title names the scene, the moment, the speed and a pause.
  void PositionChanged() override;
  // A long move: the browser's turn between two slices of its work, and how far it has come on
  // the page (WebProgress.cpp).
  void YieldSlice() override;
  void ShowProgress(const MoveProgress& progress) override;
  void ProgressOver() override;

 private:
  void Draw();

  PageKeyboard keyboard_{Typed()};

  bool dirty_ = false;  // the kept picture is not on the canvas yet
  bool shownAny_ = false;
  OwnedFrame shown_;
  std::optional<OwnedFrame> leftOut_;  // the last frame, when it came too late to be shown
  std::vector<uint8_t> rgba_;  // the picture in colour, as the canvas takes it
  std::string keysReceived_;
  int64_t moveStartNs_ = 0, lastMoveNs_ = 0;
  int64_t framesShown_ = 0;
};

}  // namespace gw
