// SPDX-License-Identifier: GPL-2.0-or-later
// How long a move in time takes natively. Back (and any move in a replay): the run played again
// from its start, showing nothing, up to the first frame at the target, as the player does
// before it goes on live; over the eight scene starts and 50 moments drawn at random (seeded:
// every run draws the same), and one frame back from each of those. Ahead in a run of the
// user's keys the run goes on in place: 5 s on and one frame on from the same moments. Prints
// the median and the worst, in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/Seeking.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

// Stands for the window: the first frame it is given is the seek's end.
class Arrival : public gw::LiveDisplay {
 public:
  struct Reached {};
  void Present(const gw::Frame& frame) override {
    atNs = frame.atNs;
    throw Reached{};
  }
  std::optional<gw::KeyEvent> NextKeyEvent(int64_t) override { return std::nullopt; }
  bool KeysMayStillCome() override { return true; }
  bool QuitRequested() override { return false; }
  void GoLiveAt(int64_t, bool) override {}
  std::optional<gw::TimeCommand> TakeTimeCommand() override { return std::nullopt; }
  bool Paused() override { return false; }
  void ShowPosition(std::string_view, int64_t) override {}
  int64_t atNs = -1;
};

// Goes live at a moment, then asks for one move ahead and times it up to its first frame.
class AheadArrival : public Arrival {
 public:
  explicit AheadArrival(gw::TimeCommand command) : command_(command) {}
  void Present(const gw::Frame& frame) override {
    if (asked_) {
      ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - askedAt_).count();
      Arrival::Present(frame);
    }
    asked_ = true;
    askedAt_ = std::chrono::steady_clock::now();
  }
  std::optional<gw::TimeCommand> TakeTimeCommand() override {
    if (!asked_ || taken_) return std::nullopt;
    taken_ = true;
    return command_;
  }
  double ms = 0;

 private:
  gw::TimeCommand command_;
  bool asked_ = false, taken_ = false;
  std::chrono::steady_clock::time_point askedAt_;
};

constexpr int64_t kClockNoon = 12 * 360'000;

// Plays the noon run on a display chain of `live` alone, aimed at `target`, until `live` has
// what it waits for.
void PlayUntilReached(Arrival& live, gw::SeekTarget target) {
  gw::RunModel model;
  model.clockHundredths = kClockNoon;
  gw::SeekingDisplay seeking(live, live, model, nullptr, target, 70);
  gw::MachineSettings settings;
  settings.clockAtStartHundredths = kClockNoon;
  gw::Machine machine(seeking, settings);
  machine.observer = &seeking;
  try {
    gw::RunProgram(machine, gw::RunDemo);
  } catch (const Arrival::Reached&) {
  }
}

// Milliseconds of a move ahead from `fromNs`.
double Ahead(int64_t fromNs, gw::TimeCommand command) {
  AheadArrival live(command);
  PlayUntilReached(live, gw::SeekTarget{fromNs, std::nullopt, false});
  return live.ms;
}

// Milliseconds from a fresh machine to the target's first frame.
double Seek(gw::SeekTarget target) {
  const auto start = std::chrono::steady_clock::now();
  Arrival live;
  PlayUntilReached(live, target);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s %3zu seeks  median %7.1f ms  worst %7.1f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main() {
  std::vector<double> scenes, moments, frameBack, fiveOn, frameOn;
  for (size_t scene = 0; scene < gw::SceneNames().size(); ++scene) {
    gw::SeekTarget target;
    target.scene = scene;
    scenes.push_back(Seek(target));
  }
  // The standard run ends 120.49 s in, once the scroller has made one pass.
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<int64_t> moment(0, 120'487'499'000);
  for (int i = 0; i < 50; ++i) {
    const int64_t atNs = moment(random);
    moments.push_back(Seek({atNs, std::nullopt, false}));
    frameBack.push_back(Seek({std::max<int64_t>(0, atNs - 14'285'715), std::nullopt, true}));
    fiveOn.push_back(Ahead(atNs, gw::TimeCommand::Forward));
    frameOn.push_back(Ahead(atNs, gw::TimeCommand::StepForward));
  }
  Report("scene starts", scenes);
  Report("random moments", moments);
  std::vector<double> all = scenes;
  all.insert(all.end(), moments.begin(), moments.end());
  Report("scene starts and random moments", all);
  Report("one frame back while paused", frameBack);
  Report("5 s on, in place", fiveOn);
  Report("one frame on, in place", frameOn);
}
