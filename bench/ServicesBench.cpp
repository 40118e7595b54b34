// SPDX-License-Identifier: GPL-2.0-or-later
// Host speed of the services the effects lean on hardest, beside a plain memset of one
// mode-13 screen. Items are pixels written (or calls where that reads better).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"
#include "screen/Services.h"

namespace {

using namespace gw;

struct Bench {
  Bench() : machine(display), scope(machine) { SetScreenMode(13); }
  HeadlessDisplay display;
  Machine machine;
  MachineScope scope;
};

void BM_FloodFillFullScreen(benchmark::State& state) {
  Bench b;
  int16_t paint = 1;
  for (auto _ : state) {
    FloodFill(At(160, 100), paint);
    paint = int16_t(3 - paint);  // 1, 2, 1, ...: every fill repaints the whole screen
  }
  benchmark::DoNotOptimize(b.machine.screen.pixels.data());
  state.SetItemsProcessed(state.iterations() * 64'000);
  state.SetLabel("items = pixels");
}
BENCHMARK(BM_FloodFillFullScreen);

void BM_DrawCircleRadius100(benchmark::State& state) {
  Bench b;
  for (auto _ : state) DrawCircle(At(160.0f, 100.0f), 100.0f, 9);
  benchmark::DoNotOptimize(b.machine.screen.pixels.data());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = calls");
}
BENCHMARK(BM_DrawCircleRadius100);

void BM_PrintLine40(benchmark::State& state) {
  Bench b;
  const std::string text(40, 'A');
  for (auto _ : state) {
    Locate(5, 1);
    PrintLine(text);
  }
  benchmark::DoNotOptimize(b.machine.screen.pixels.data());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = calls (with a Locate)");
}
BENCHMARK(BM_PrintLine40);

// One column of a scroller: blank it, take the column to its right, lay it down here.
void BM_ScrollerColumn(benchmark::State& state) {
  Bench b;
  SceneArray captureBuffer;
  AllocateArray(captureBuffer, 0, 300, 2);
  for (int x = 0; x < 320; ++x) DrawLine(At(x, 0), At(x, 199), int16_t(x & 0xFF));
  int x = 0;
  for (auto _ : state) {
    const auto fx = float(x);
    DrawLine(At(fx, 0.0f), At(fx, 199.0f), 0);
    CaptureBlock(At(fx + 1.0f, 0.0f), At(fx + 1.0f, 199.0f), captureBuffer, 0);
    PasteBlock(At(fx, 0.0f), captureBuffer, 0, 3);
    x = x == 318 ? 0 : x + 1;
  }
  benchmark::DoNotOptimize(b.machine.screen.pixels.data());
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("items = columns (3 calls each)");
}
BENCHMARK(BM_ScrollerColumn);

void BM_Memset64000(benchmark::State& state) {
  std::vector<unsigned char> screen(64'000);
  int value = 0;
  for (auto _ : state) {
    std::memset(screen.data(), value++ & 0xFF, screen.size());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(screen.data());
  state.SetItemsProcessed(state.iterations() * 64'000);
  state.SetLabel("items = bytes");
}
BENCHMARK(BM_Memset64000);

}  // namespace

BENCHMARK_MAIN();
