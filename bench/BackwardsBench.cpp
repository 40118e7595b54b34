// SPDX-License-Identifier: GPL-2.0-or-later
// How many frames a second playing backwards shows natively, as the window plays it: the live
// player's own pace on the host's clock, with real sleeps, the frames coming a span at a time
// from the checkpoints the run kept as it played there. Showing a frame keeps its copy (as the
// window does before it draws); drawing costs nothing here. From a moment in each long scene,
// at -1x, -2x and -4x, for `seconds` of real time each. Figures only: nothing passes or fails.
//
//   BackwardsBench [seconds]   (3 by default)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "frontends/host/Checkpoints.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/host/LivePlayer.h"
#include "frontends/host/PlayBackwards.h"
#include "platform/OwnedFrame.h"
#include "screen/Machine.h"

namespace {

using namespace gw;

constexpr int64_t kClockNoon = 12 * 360'000;
constexpr int64_t kS = 1'000'000'000;

// The window without a window: shows by keeping the frame, sleeps for real, and ends playing
// backwards (the toggle) once `forNs` of real time have gone.
class Counter : public LivePlayer {
 public:
  Counter(RealClock& clock, int64_t forNs, int speedSteps)
      : LivePlayer(clock), clock_(clock), forNs_(forNs), speedSteps_(speedSteps) {}
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return false; }
  void Start() { startNs_ = clock_.NowNs(); }
  int64_t ElapsedNs() { return clock_.NowNs() - startNs_; }
  int shown = 0, leftOut = 0;

 protected:
  void TakeEvents() override {
    for (; speedSteps_ > 0; --speedSteps_) ChangeSpeed(+1);
    if (PlayingBackwards() && ElapsedNs() >= forNs_) ToggleBackwards();
  }
  void SleepUntil(std::optional<int64_t> realNs, bool) override {
    if (realNs) std::this_thread::sleep_for(std::chrono::nanoseconds(*realNs - clock_.NowNs()));
  }
  void Show(const Frame& frame, bool) override {
    kept_ = OwnedFrame::Of(frame);
    ++shown;
  }
  void LeftOut(const Frame&) override { ++leftOut; }

 private:
  RealClock& clock_;
  int64_t forNs_;
  int speedSteps_;
  int64_t startNs_ = 0;
  OwnedFrame kept_;
};

// Plays the noon run up to `untilNs` without showing it, keeping its checkpoints.
class Arrival : public LiveDisplay {
 public:
  struct Reached {};
  explicit Arrival(int64_t untilNs) : untilNs_(untilNs) {}
  void Present(const Frame& frame) override {
    if (frame.atNs >= untilNs_) throw Reached{};
  }
  std::optional<KeyEvent> NextKeyEvent(int64_t) override { return std::nullopt; }
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return false; }
  void GoLiveAt(int64_t, bool) override {}
  std::optional<TimeCommand> TakeTimeCommand() override { return std::nullopt; }
  bool Paused() override { return false; }
  void ShowPosition(std::string_view, int64_t) override {}

 private:
  int64_t untilNs_;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  RunModel model;
  model.clockHundredths = kClockNoon;
  Checkpoints checkpoints;
  {
    // The run as it played up to the scroller's end.
    Arrival live(120 * kS);
    SeekingDisplay seeking(live, live, model, nullptr, SeekTarget{120 * kS, std::nullopt, false}, 70, &checkpoints);
    MachineSettings settings;
    settings.clockAtStartHundredths = kClockNoon;
    Machine machine(seeking, settings);
    machine.observer = &seeking;
    try {
      seeking.Play(machine);
    } catch (const Arrival::Reached&) {
    }
  }
  SteadyClock clock;
  std::printf("%-22s %5s %9s %9s %14s\n", "from", "speed", "shown/s", "left out", "virtual s/s");
  const struct {
    const char* name;
    int64_t atNs;
  } moments[] = {{"the rings, 33 s", 33 * kS},
                 {"the figure, 45 s", 45 * kS},
                 {"the starfield, 56 s", 56 * kS},
                 {"the scroller, 118 s", 118 * kS}};
  for (const auto& moment : moments) {
    for (int steps = 0; steps < 3; ++steps) {
      const int64_t fromNs = FrameMomentNs(FrameIndexAt(moment.atNs, 70), 70);
      Counter counter(clock, int64_t(seconds * 1e9), steps);
      counter.Start();
      const SeekTarget stood = PlayBackwards(counter, model, checkpoints, 70, fromNs);
      const double realS = double(counter.ElapsedNs()) / 1e9;
      std::printf("%-22s %4dx %9.1f %9d %14.2f\n", moment.name, -(1 << steps), counter.shown / realS, counter.leftOut,
                  double(fromNs - stood.atNs) / 1e9 / realS);
    }
  }
  return 0;
}
