// SPDX-License-Identifier: GPL-2.0-or-later
// Host speed of the graphics effects: how long the starfield and the scroller take to compute,
// the virtual clock aside.
#include <benchmark/benchmark.h>

#include "headless/HeadlessDisplay.h"
#include "scenes/Scenes.h"
#include "screen/Machine.h"
#include "screen/Services.h"

namespace {

void BM_StarfieldScene(benchmark::State& state) {
  for (auto _ : state) {
    gw::HeadlessDisplay display;
    gw::Machine machine(display);
    gw::MachineScope scope(machine);
    gw::StarfieldScene();
    benchmark::DoNotOptimize(machine.screen.pixels.data());
  }
}
BENCHMARK(BM_StarfieldScene)->Unit(benchmark::kMillisecond);

// Ends the scroller once it has drawn a given number of frames.
class StopAfterFrames : public gw::RunObserver {
 public:
  StopAfterFrames(gw::HeadlessDisplay& display, int frames) : display_(display), frames_(frames) {}
  void SceneStarts(std::string_view, int64_t) override {}
  void SceneEnds(std::string_view, int64_t, const gw::Frame&) override {}
  void KeyPolled(int64_t atNs) override {
    if (++polls_ == frames_ + 1) display_.PlanKey({atNs, "k"});
  }

 private:
  gw::HeadlessDisplay& display_;
  int frames_;
  int polls_ = 0;
};

void BM_WaveScrollerFrames(benchmark::State& state) {
  const int frames = int(state.range(0));
  for (auto _ : state) {
    gw::HeadlessDisplay display;
    gw::Machine machine(display);
    gw::MachineScope scope(machine);
    StopAfterFrames stop(display, frames);
    machine.observer = &stop;
    gw::SetScreenMode(13);
    gw::WaveScrollerScene();
    machine.observer = nullptr;
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_WaveScrollerFrames)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
