// SPDX-License-Identifier: GPL-2.0-or-later
// How long a move in time takes natively, as the player makes it: a fresh machine started from
// the latest checkpoint at or before the target, played without showing up to the target's first
// frame. The checkpoints are those the run keeps as it plays: the noon run played once to its end
// (a two-minute run), and the same run left an hour in the scroller. Over the eight scene starts
// and 50 moments drawn at random (seeded: every run draws the same), one frame back from each
// (paused, as Alt+Comma makes it), and 5 s on and one frame on (in place, or from a checkpoint
// past the moment when there is one). Also the memory the
// checkpoints take, and the core's whole noon run, frames dropped. Last, the moves the page's
// benchmark makes (bench/seek-moments.txt, most in the scroller): each a first visit, as a link
// opens the page, then each again in a run played to 600 s. Prints medians and worsts, in
// milliseconds.
//
//   SeekBench [--hour] [MOMENTS-FILE]   (--hour adds the run left an hour in the scroller;
//                                        the file is bench/seek-moments.txt unless named)
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "driver/RunDemo.h"
#include "frontends/host/Checkpoints.h"
#include "frontends/host/Seeking.h"
#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Stands for the window: the first frame at or after `untilNs` ends the play.
class Arrival : public gw::LiveDisplay {
 public:
  struct Reached {};
  explicit Arrival(int64_t untilNs = 0) : untilNs_(untilNs) {}
  void Present(const gw::Frame& frame) override {
    if (frame.atNs < untilNs_) return;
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

 private:
  int64_t untilNs_;
};

// Goes live at a moment, then asks for one move ahead and times it up to its first frame.
class AheadArrival : public Arrival {
 public:
  explicit AheadArrival(gw::TimeCommand command) : command_(command) {}
  void Present(const gw::Frame& frame) override {
    if (asked_) {
      ms = MsSince(askedAt_);
      Arrival::Present(frame);
    }
    asked_ = true;
    askedAt_ = Clock::now();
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
  Clock::time_point askedAt_;
};

constexpr int64_t kClockNoon = 12 * 360'000;
constexpr int64_t kS = 1'000'000'000;

// Plays the noon run on a display chain of `live` alone, aimed at `target`, from the nearest of
// `checkpoints` (keeping more as it goes), until `live` has what it waits for.
void PlayUntilReached(Arrival& live, std::optional<gw::SeekTarget> target, gw::Checkpoints& checkpoints) {
  gw::RunModel model;
  model.clockHundredths = kClockNoon;
  for (;;) {
    gw::SeekingDisplay seeking(live, live, model, nullptr, target, 70, &checkpoints);
    gw::MachineSettings settings;
    settings.clockAtStartHundredths = kClockNoon;
    gw::Machine machine(seeking, settings);
    machine.observer = &seeking;
    try {
      seeking.Play(machine);
    } catch (const Arrival::Reached&) {
    } catch (const gw::SeekRequest& seek) {
      target = seek.target;  // a move ahead that starts again from a checkpoint past here
      continue;
    }
    return;
  }
}

double Ahead(int64_t fromNs, gw::TimeCommand command, gw::Checkpoints& checkpoints) {
  AheadArrival live(command);
  PlayUntilReached(live, gw::SeekTarget{fromNs, std::nullopt, false}, checkpoints);
  return live.ms;
}

double Seek(gw::SeekTarget target, gw::Checkpoints& checkpoints) {
  const auto start = Clock::now();
  Arrival live;
  PlayUntilReached(live, target, checkpoints);
  return MsSince(start);
}

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("%-44s %3zu  median %7.2f ms  worst %7.2f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

// The moves of a run that has been played up to `endNs`, over moments before it.
// The heap in use (glibc), to check the store's own count of its bytes.
double HeapMb() { return double(mallinfo2().uordblks) / 1e6; }

void Moves(const char* run, int64_t endNs, gw::Checkpoints& checkpoints, double heapBeforeMb) {
  std::printf("%s: %zu checkpoints, %.2f MB by their count, the heap %.2f MB more than before the run\n", run,
              checkpoints.Count(), double(checkpoints.Bytes()) / 1e6, HeapMb() - heapBeforeMb);
  std::vector<double> scenes, moments, frameBack, fiveOn, frameOn;
  for (size_t scene = 0; scene < gw::SceneNames().size(); ++scene) {
    gw::SeekTarget target;
    target.scene = scene;
    scenes.push_back(Seek(target, checkpoints));
  }
  std::mt19937_64 random(20261226);
  std::uniform_int_distribution<int64_t> moment(0, endNs);
  for (int i = 0; i < 50; ++i) {
    const int64_t atNs = moment(random);
    moments.push_back(Seek({atNs, std::nullopt, false}, checkpoints));
    frameBack.push_back(Seek({std::max<int64_t>(0, atNs - 14'285'715), std::nullopt, true}, checkpoints));
    fiveOn.push_back(Ahead(atNs, gw::TimeCommand::Forward, checkpoints));
    frameOn.push_back(Ahead(atNs, gw::TimeCommand::StepForward, checkpoints));
  }
  std::vector<double> end = {Seek({endNs - 14'285'715, std::nullopt, true}, checkpoints)};
  Report("  scene starts", scenes);
  Report("  random moments", moments);
  Report("  one frame back while paused", frameBack);
  Report("  one frame back at the end", end);
  Report("  5 s on, in place", fiveOn);
  Report("  one frame on, in place", frameOn);
  std::vector<double> all = scenes;
  for (const std::vector<double>* v : {&moments, &frameBack, &end, &fiveOn, &frameOn}) {
    all.insert(all.end(), v->begin(), v->end());
  }
  Report("  every move above", all);
  // Playing backwards at -1x: the frames of each second before a moment, made once a second.
  std::vector<double> second;
  gw::RunModel model;
  model.clockHundredths = kClockNoon;
  for (int i = 0; i < 20; ++i) {
    const int64_t untilNs = kS + moment(random);
    const auto start = Clock::now();
    const std::vector<gw::OwnedFrame> frames = gw::FramesOfSpan(model, checkpoints, 70, untilNs - kS, untilNs);
    second.push_back(MsSince(start));
  }
  Report("  a second of frames to play backwards", second);
}

// The moves of both seek benchmarks: scene names and moments in seconds, one a line.
std::vector<gw::SeekTarget> SharedTargets(const char* path) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "SeekBench: cannot read %s\n", path);
    std::exit(2);
  }
  std::vector<gw::SeekTarget> targets;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    gw::SeekTarget target;
    const auto scenes = gw::SceneNames();
    const auto scene = std::find(scenes.begin(), scenes.end(), line);
    if (scene != scenes.end()) {
      target.scene = size_t(scene - scenes.begin());
    } else {
      // Seconds with up to nine decimals, read exactly as the page reads t=.
      const size_t dot = line.find('.');
      std::string fraction = dot == std::string::npos ? "" : line.substr(dot + 1);
      fraction.resize(9, '0');
      target.atNs = std::stoll(line.substr(0, dot)) * kS + std::stoll(fraction);
    }
    targets.push_back(target);
  }
  return targets;
}

void SharedMoves(const char* path) {
  const std::vector<gw::SeekTarget> targets = SharedTargets(path);
  std::vector<double> first, again;
  for (const gw::SeekTarget& target : targets) {
    gw::Checkpoints fresh;
    first.push_back(Seek(target, fresh));
  }
  gw::Checkpoints played;
  Arrival end(600 * kS);
  PlayUntilReached(end, std::nullopt, played);
  for (const gw::SeekTarget& target : targets) again.push_back(Seek(target, played));
  std::printf("the page benchmark's moves (%s):\n", path);
  Report("  each a first visit", first);
  Report("  each in a run played to 600 s", again);
}

}  // namespace

int main(int argc, char** argv) {
  const bool hour = argc > 1 && std::strcmp(argv[1], "--hour") == 0;
  const char* moments = argc > (hour ? 2 : 1) ? argv[hour ? 2 : 1] : "bench/seek-moments.txt";

  // The core's whole noon run, its scroller ended after one pass, frames dropped, no checkpoints.
  std::vector<double> whole;
  for (int i = 0; i < 7; ++i) {
    gw::HeadlessDisplay display({{120'487'499'000 - kS / 2, " "}});
    gw::MachineSettings settings;
    settings.clockAtStartHundredths = kClockNoon;
    gw::Machine machine(display, settings);
    const auto start = Clock::now();
    gw::RunProgram(machine, gw::RunDemo);
    whole.push_back(MsSince(start));
  }
  Report("the core's whole noon run", whole);

  // The two-minute run: played once to the end of the scroller's first pass, as it was shown.
  {
    const double heap = HeapMb();
    gw::Checkpoints checkpoints;
    const auto start = Clock::now();
    Arrival end(120'487'499'000);
    PlayUntilReached(end, std::nullopt, checkpoints);
    std::printf("playing the two-minute run, keeping checkpoints: %.1f ms\n", MsSince(start));
    Moves("a two-minute run", 120'487'499'000, checkpoints, heap);
  }
  if (hour) {
    const double heap = HeapMb();
    gw::Checkpoints checkpoints;
    const auto start = Clock::now();
    Arrival end(3600 * kS);
    PlayUntilReached(end, std::nullopt, checkpoints);
    std::printf("playing an hour in the scroller, keeping checkpoints: %.1f ms\n", MsSince(start));
    Moves("an hour in the scroller", 3600 * kS, checkpoints, heap);
  }
  SharedMoves(moments);
}
