// SPDX-License-Identifier: GPL-2.0-or-later
// Host speed of the graphics effects: how long the starfield and the scroller take to compute,
// the virtual clock aside.
#include <benchmark/benchmark.h>

#include "driver/RunDemo.h"
#include "headless/HeadlessDisplay.h"
#include "headless/ScrollerKey.h"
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

void BM_WaveScrollerFrames(benchmark::State& state) {
  const int frames = int(state.range(0));
  for (auto _ : state) {
    gw::HeadlessDisplay display;
    gw::Machine machine(display);
    gw::MachineScope scope(machine);
    // The scene runs alone here: the key counts its frames from its start, as in a whole run.
    gw::ScrollerKey stop(display, frames);
    stop.SceneStarts(gw::SceneNames().back(), 0);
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
