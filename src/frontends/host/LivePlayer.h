// SPDX-License-Identifier: GPL-2.0-or-later
// A live display as the run meets it, the same for the window and the page: virtual time held in
// step with real time (Pacing), the keys as a person types them (TypedKeys), the user's moves in
// time, the pause, the speed, and where the run stands. A display derives from it and supplies
// only what is its own: its events, its picture and its sleep.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/MoveProgress.h"
#include "frontends/host/Pacing.h"
#include "frontends/host/Seeking.h"
#include "frontends/host/TimelineBar.h"
#include "frontends/host/TypedKeys.h"

namespace gw {

class LivePlayer : public LiveDisplay {
 public:
  explicit LivePlayer(RealClock& clock) : pacing_(clock) {}

  // Waits until real time reaches the frame's moment, then shows it; a frame whose successor is
  // already due is left out. The first frame after a move is shown at once.
  void Present(const Frame& frame) override;
  // Waits until real time reaches `untilNs` or a key goes down; a key comes at the virtual
  // moment it went down.
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;

  void GoLiveAt(int64_t atNs, bool paused) override;
  std::optional<TimeCommand> TakeTimeCommand() override;
  std::vector<KeyEvent> TakeKeysBeforeMove() override;
  std::vector<KeyEvent> TakeLateKeys() override;
  bool Paused() override { return pacing_.Paused(); }
  void ShowPosition(std::string_view scene, int64_t atNs) override;
  std::optional<int64_t> ShownFrameNs() override { return shownFrameNs_; }
  void ScenesSoFar(const std::vector<int64_t>& starts) override;

  // A new run begins at virtual moment 0 on the same display (--loop, play again): the clock is
  // set anew by its first frame, and keys not yet taken are dropped.
  virtual void Restart();

  // The user's commands, as the display's events give them.
  void AddTimeCommand(TimeCommand command);
  void TogglePause();
  // One step slower (-1) or faster (+1) through 1/8, 1/4, 1/2, 1, 2 and 4 times the pace.
  void ChangeSpeed(int step);
  // A move to a moment (a click on a timeline, a link's moment): the run's next wait leaves it
  // for `target`, and the run is played again up to there, its keys after it dropped. Only the
  // latest move not yet taken is made (a drag over the timeline asks for one at every motion).
  // Not in a run that holds still.
  void SeekTo(const SeekTarget& target);

  // A move that plays the run on unseen (a first visit far ahead) never freezes the display:
  // every kSliceNs of real time the display's host gets its turn (YieldSlice) and its events
  // are served (a quit, another move, a click on the timeline); once the move has lasted
  // kProgressAfterNs it shows how far it has come (ShowProgress), so a quick move shows nothing.
  static constexpr int64_t kSliceNs = 25'000'000;
  static constexpr int64_t kProgressAfterNs = 50'000'000;
  void CatchingUp(int64_t reachedNs, const SeekTarget& target) override;
  // Whether a move plays the run on unseen now.
  bool MovingUnseen() const { return catchUp_.has_value(); }
  // Cancels that move (Escape): the run goes back to the frame shown before it, paused if it
  // was, or to its start when nothing was shown yet, every key of the run kept; not in a run
  // that holds still.
  void CancelMove();
  void HoldStill() override { heldStill_ = true; }

  // Playing backwards (LivePlayerBackwards.cpp). The toggle: playing forward, the run plays
  // backwards from the frame shown at -1x; playing backwards, it goes on forward from the frame
  // shown. Meanwhile ChangeSpeed steps through -1x, -2x and -4x, the demo's keys do nothing, and
  // any other command ends it and applies from the frame shown.
  void ToggleBackwards();
  bool PlayingBackwards() const { return backwardsSpeed_ != 0; }
  void BeginBackwards(int64_t fromNs) override;
  bool PresentBackwards(const Frame& frame) override;

  // The run's scenes so far and where it stands, as a timeline shows them.
  const TimelineBar& Timeline() const { return timeline_; }

  // Where the run stands, for a title: "title 22.114285 s, frame:1548, 1/2x", or "" until the
  // user first moved in time or changed the speed.
  std::string PositionText() const;
  // Why the run stands still, for a title or a label: "" when it plays.
  std::string PausedText() const;
  // Whether a frame step paused the run (not the pause keys).
  bool PausedByStep() const { return pacing_.Paused() && pausedByStep_; }
  // The moment of the frame last shown, and its scene.
  int64_t PositionNs() const { return positionNs_; }
  std::string_view Scene() const { return scene_; }

 protected:
  Pacing& Clock() { return pacing_; }
  TypedKeys& Typed() { return typed_; }
  // Whether a wait must end at once: a quit, a move in time, a key the run must be played again
  // with.
  bool MustLeaveWait() { return QuitRequested() || !timeCommands_.empty() || typed_.Late(); }
  // The position is worth showing from the start, not only once the user has moved.
  void AlwaysShowPosition() { showPosition_ = true; }
  // Whether a move in time is asked for or its picture not shown yet.
  bool AwaitingMove() const { return showAtOnce_ || !timeCommands_.empty(); }
  // Handles events as they come until virtual moment `untilNs` has come (with none, only what
  // has come in); with `untilKey`, returns as soon as a key that went down by then waits.
  // While paused it only handles events.
  void WaitUntil(std::optional<int64_t> untilNs, bool untilKey);

  // What the display supplies.
  // Handles the events that have come in (keys, the user's commands, its window), at once.
  virtual void TakeEvents() = 0;
  // Sleeps until real moment `realNs` (with none, a while) or until an event comes; with
  // `wakeOnKey` a key-down ends it too.
  virtual void SleepUntil(std::optional<int64_t> realNs, bool wakeOnKey) = 0;
  // Shows the frame now; `afterMove`: the first after a move in time.
  virtual void Show(const Frame& frame, bool afterMove) = 0;
  // A frame left out as too late.
  virtual void LeftOut(const Frame&) {}
  // The work of every turn of a wait: what changed drawn, texts whose time is over gone.
  virtual void BetweenWaits() {}
  // Keys the display still pairs with what they type: settles those past their wait, tells
  // whether one that went down at or before real `realNs` still waits, and when one settles.
  virtual void SettleKeys(int64_t) {}
  virtual bool KeyUnsettled(int64_t) { return false; }
  // The next real moment the display must wake at for its own sake, if any.
  virtual std::optional<int64_t> OwnDeadline() { return std::nullopt; }
  // The keys not yet given (those still waiting for their text too) are the run's left behind,
  // or count from real `toNs` when they went down at or after `fromNs` (a pause held them).
  virtual void ClearKeys() { typed_.Clear(); }
  virtual void PostponeKeys(int64_t fromNs, int64_t toNs) { typed_.Postpone(fromNs, toNs); }
  // A key went to the run.
  virtual void Given(const KeyEvent&) {}
  // The position, the pause or the speed changed (a title to update).
  virtual void PositionChanged() {}
  // A move playing on unseen: between two slices of its work, and how far it has come; the
  // progress goes once the move is over (it went live, or the run ended).
  virtual void YieldSlice() {}
  virtual void ShowProgress(const MoveProgress&) {}
  virtual void ProgressOver() {}

 private:
  Pacing pacing_;
  TypedKeys typed_{pacing_};
  std::deque<TimeCommand> timeCommands_;
  bool showAtOnce_ = false;    // the next frame is the first after a move in time
  bool showPosition_ = false;  // the user moved: the position is worth showing
  bool stepAsked_ = false;     // a frame step is on its way
  bool pausedByStep_ = false;  // the pause is a frame step's, not the pause keys'
  std::string_view scene_;
  int64_t positionNs_ = 0;
  std::optional<int64_t> shownFrameNs_;  // the frame on screen
  std::optional<SeekTarget> seekTo_;
  TimelineBar timeline_;
  int64_t positionToldAtNs_ = 0;  // real time the position was last told

  // A move playing the run on unseen, from its first frame boundary to going live.
  struct CatchUp {
    int64_t startedNs = 0, servedNs = 0;  // real time it began, and its events were last served
    MoveProgress progress;
    SeekTarget before;   // where Escape goes
    bool shown = false;  // its progress is on screen
  };
  std::optional<CatchUp> catchUp_;
  void EndCatchUp();
  bool heldStill_ = false;  // the run cannot be played again: no moves
  // Leaves the wait for the move to a moment asked for, if any.
  void TakeSeekTo();
  // Playing backwards: how fast (1, 2 or 4 times the pace; 0: playing forward), and its clock,
  // which runs on the frames' moments negated, so that forward play's rules pace it.
  int backwardsSpeed_ = 0;
  Pacing backwardsPacing_{pacing_.Clock()};
  void ChangeBackwardsSpeed(int step);
  // The scene a moment of the run so far lies in, by the timeline's scene starts.
  std::string_view SceneAt(int64_t atNs) const;
};

}  // namespace gw
