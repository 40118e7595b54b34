// SPDX-License-Identifier: GPL-2.0-or-later
// Moving about in a run. A run is its clock and its keys, and the same run always gives the same
// frames, so any moment is reached exactly by playing the run again, showing nothing, with the
// keys it had before that moment; from there it plays on live. A seek leaves the run by an
// exception (as EndProgram does) for the front end's loop, which starts a fresh machine on a
// SeekingDisplay aimed at the target and plays it (Play) from the latest checkpoint at or before
// the target (frontends/host/Checkpoints). A move ahead goes on in place, or starts again from a
// checkpoint past where the run is when there is one.
// Measured (bench/SeekBench, 15 cores shared at load 3-7, one used): over scene starts, 50
// random moments and a frame back from each, 5 s on and a frame on, a median of 0.21-0.24 ms
// and 3.1-3.4 ms at worst in the two-minute noon run (played from its start, with the core of
// then, every move cost 20-25 ms, 190 ms at worst), and 0.44 ms and 1.8 ms at worst after an
// hour in the scroller, which is seen to repeat. A first visit anywhere past 183 s takes about
// 185 ms (the way to the scroller's second round). The core's whole noon run takes 98-106 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/Checkpoint.h"
#include "frontends/host/Checkpoints.h"
#include "platform/Display.h"
#include "platform/Keys.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"

namespace gw {

// The user's moves in time.
// Backwards: the run plays backwards from the frame shown (PlayBackwards).
enum class TimeCommand { Back, Forward, PreviousScene, NextScene, ToStart, StepBack, StepForward, Backwards };

// How far Back and Forward go.
inline constexpr int64_t kSeekStepNs = 5'000'000'000;

// Where a seek goes: the first frame at or after `atNs`, or with `scene` the first frame of that
// scene (an index into SceneNames()) once the run gets there.
struct SeekTarget {
  int64_t atNs = 0;
  std::optional<size_t> scene;
  bool paused = false;  // the run stands still there
  // The same run with keys put in: every key of the model stays, none is dropped after the target.
  bool keepKeys = false;
  // The run plays backwards from the frame at `atNs` (PlayBackwards) instead of going live there.
  bool backwards = false;
};

// Leaves the run for the front end's loop, which plays it again up to the target.
struct SeekRequest {
  SeekTarget target;
};

// A live display the run can move about on (the window, the page).
class LiveDisplay : public Display {
 public:
  // The run goes on live from virtual `atNs`, paused or not; the next frame is shown at once.
  virtual void GoLiveAt(int64_t atNs, bool paused) = 0;
  // The user's oldest time command not yet taken; a display's waits end early when one comes.
  virtual std::optional<TimeCommand> TakeTimeCommand() = 0;
  // The keys typed before the time command just taken and not yet given to the run, at their
  // moments (none earlier than a moment the run already asked for). A move ahead keeps them.
  virtual std::vector<KeyEvent> TakeKeysBeforeMove() { return {}; }
  // Keys that belong at moments the run has passed without them (a Shift, Ctrl or Alt known to
  // be no chord's only afterwards), with every key waiting after them, at their moments; the
  // run is then played again with them, up to where it stands. A display's waits end early
  // when there are such keys.
  virtual std::vector<KeyEvent> TakeLateKeys() { return {}; }
  virtual bool Paused() = 0;
  // While a move plays the run on without showing (a first visit far ahead takes a while): at
  // each frame boundary passed, the moment reached and the move's target (its moment is known
  // once a scene target's scene is reached). The display may show how far it has come and serve
  // its events: a quit request ends the move, a time command replaces it (taken from the move's
  // target). The page yields to the browser here, so the work goes in slices.
  virtual void CatchingUp(int64_t reachedNs, const SeekTarget& target) {
    (void)reachedNs;
    (void)target;
  }
  // Where the run stands now, to be shown (the title, an overlay).
  virtual void ShowPosition(std::string_view scene, int64_t atNs) = 0;
  // Something the user must know while the run goes on (the recording stopped, moves are off),
  // kept in view (the title); displays without such a place show nothing.
  virtual void ShowProblem(const std::string& problem) { (void)problem; }
  // The moment of the frame whose picture is on screen, if the display knows better than "the
  // frame last handed to it" (a frame handed over while paused, left for a move, was never shown).
  virtual std::optional<int64_t> ShownFrameNs() { return std::nullopt; }
  // The starts of the run's scenes so far (in the order of SceneNames()), for a timeline.
  virtual void ScenesSoFar(const std::vector<int64_t>&) {}
  // The run's keys are gone once read (standard input): it cannot be played again, so the
  // display makes no move of its own either (a click on a timeline, cancelling a move).
  virtual void HoldStill() {}
  // Playing backwards from the frame at `fromNs` (PlayBackwards): the display is then given
  // the frames before it, last first. Displays that cannot play backwards stay where they are.
  virtual void BeginBackwards(int64_t fromNs) { (void)fromNs; }
  // Shows `frame` once its moment comes at the pace of playing backwards (a frame too late is
  // left out), serving the display's events meanwhile. False when playing backwards ends before
  // it (another command, a pause, a quit): the run goes on from the frame on screen. A move to a
  // moment leaves with a SeekRequest.
  virtual bool PresentBackwards(const Frame& frame) {
    (void)frame;
    return false;
  }
};

// Why a run that holds still makes no move, as the display shows it.
inline constexpr const char* kHeldStillProblem = "keys from standard input: no moves in time";

// The run model: the clock and the keys of the run. Going back to T keeps only the keys before
// T (what follows is a new run from there, and the keys then typed belong to it); a replay keeps
// all its keys, being a film of them, and takes none from the user.
struct RunModel {
  int64_t clockHundredths = 0;
  std::vector<KeyEvent> keys;  // in order; moments never decrease
  bool replay = false;
};

// Where the keys of a live run are kept as they come (a run file); told when a move in time
// makes the run's keys so far these, so that it holds the run finally played.
class RunLog {
 public:
  virtual ~RunLog() = default;
  virtual void Restart(const std::vector<KeyEvent>& keys) = 0;
};

// Sits between the machine and the live display chain (the live display and what wraps it).
// Until the target, frames are dropped and keys come from the model at once; from the target's
// frame on, frames go to the chain, the model's keys still due come at their moments (the chain
// keeping the pace) and then the chain's keys, which join the model. A time command from the
// live display leaves the run with a SeekRequest, or, for a moment ahead in a run of the user's
// keys, catches up in place. Also the machine's observer, for the scenes, and the keeper of the
// run's checkpoints, when given a store for them.
class SeekingDisplay : public Display, public RunObserver, public CheckpointKeeper {
 public:
  SeekingDisplay(Display& chain, LiveDisplay& live, RunModel& model, RunLog* log, std::optional<SeekTarget> target,
                 int framesPerSecond, Checkpoints* checkpoints = nullptr);

  // Plays the run on `machine` (made on this display): from the latest checkpoint at or before
  // the target, else from the start, keeping checkpoints as it goes. Returns the program's
  // status; a move in time leaves it with a SeekRequest.
  int Play(Machine& machine);

  void Present(const Frame& frame) override;
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  bool KeysMayStillCome() override;
  bool QuitRequested() override;

  void SceneStarts(std::string_view name, int64_t atNs) override;
  void SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) override;
  void Resumed(std::span<const ScenePlayed> scenes) override;

  bool Due(int64_t atNs) override;
  void Keep(Checkpoint checkpoint) override;

  bool Live() const { return !catchingUp_; }
  // The run was live at some moment: it reached its first target (or had none).
  bool WasLive() const { return wasLive_; }
  // Time commands are taken and set aside: the run cannot be played again.
  void HoldStill() {
    seekable_ = false;
    live_.HoldStill();
  }
  // The moment of the frame last shown (the run's end after a quit, as a run file keeps it).
  int64_t ShownNs() const { return shownNs_; }
  // Where a time command goes from the frame last shown.
  std::optional<SeekTarget> TargetFor(TimeCommand command);

 private:
  std::optional<KeyEvent> NextKey(int64_t untilNs);
  void TakeCommand();
  void TakeCommandOnTheWay(int64_t reachedNs);
  // The target of `command` from moment `fromNs`, in scene `sceneNow` (none: the scene the run is in).
  std::optional<SeekTarget> TargetFrom(TimeCommand command, int64_t fromNs, std::optional<size_t> sceneNow);
  // Whether the target is reached with `frame`, and going live there.
  bool Arrived(const Frame& frame) const;
  void GoLive(const Frame& frame);
  // Puts late keys into the run and plays it again with them to where it stands.
  void PutInPlace(std::vector<KeyEvent> late);
  int64_t FrameMoment(int64_t index) const;
  int64_t FrameIndexOf(int64_t atNs) const;

  Display& chain_;
  LiveDisplay& live_;
  RunModel& model_;
  RunLog* log_;
  std::vector<KeyEvent> keys_;  // the model's keys this run is given
  size_t nextKey_ = 0;
  std::optional<SeekTarget> target_;
  bool catchingUp_ = false;
  bool wasLive_ = false;
  bool inPlace_ = false;  // catching up ahead in the same run, whose keys all stay
  int framesPerSecond_;
  bool seekable_ = true;
  bool toldHeldStill_ = false;
  int64_t shownNs_ = 0;
  std::vector<int64_t> sceneStarts_;  // of the scenes reached so far
  std::string_view scene_;
  Checkpoints* checkpoints_;
  KeyHistory history_;  // what this run was given, for its checkpoints
};

// The frames of the run of `model` from the first at or after `fromNs` to the last before
// `untilNs`, in order: played without showing from the nearest of `checkpoints` (which keeps
// more as it goes), with every key of the model, none dropped. Playing backwards shows them
// last first; each is the frame a straight run gives at its moment.
std::vector<OwnedFrame> FramesOfSpan(const RunModel& model, Checkpoints& checkpoints, int framesPerSecond,
                                     int64_t fromNs, int64_t untilNs);

}  // namespace gw
