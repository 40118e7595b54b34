// SPDX-License-Identifier: GPL-2.0-or-later
// What checkpoints cost, by scene: the screen memory of the noon run's checkpoints (one a second
// in the loops, as the player keeps them; the scroller left ten minutes) as it is, run-length
// encoded, and as the runs of its difference from the checkpoint before (XOR). And how long
// taking one and playing on from one take.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "driver/Checkpoint.h"
#include "driver/RunDemo.h"
#include "frontends/host/Checkpoints.h"
#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

constexpr int64_t kS = 1'000'000'000;

struct Sizes {
  size_t count = 0, raw = 0, runs = 0, differenceRuns = 0;
};

class Measure : public gw::CheckpointKeeper {
 public:
  bool Due(int64_t atNs) override { return atNs >= nextNs_; }
  void Keep(gw::Checkpoint checkpoint) override {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<uint8_t>& pixels = checkpoint.machine.screen.pixels;
    Sizes& s = byScene[std::to_string(checkpoint.scene) + "-" + std::string(gw::SceneNames()[checkpoint.scene])];
    ++s.count;
    s.raw += pixels.size();
    s.runs += gw::PackRuns(pixels).size();
    if (previous_.size() == pixels.size()) {
      std::vector<uint8_t> difference(pixels.size());
      for (size_t i = 0; i < pixels.size(); ++i) difference[i] = uint8_t(pixels[i] ^ previous_[i]);
      s.differenceRuns += gw::PackRuns(difference).size();
    } else {
      s.differenceRuns += gw::PackRuns(pixels).size();
    }
    previous_ = pixels;
    keepMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    nextNs_ = checkpoint.machine.nowNs / kS * kS + kS;
  }
  std::map<std::string, Sizes> byScene;
  double keepMs = 0;

 private:
  int64_t nextNs_ = 0;
  std::vector<uint8_t> previous_;
};

}  // namespace

int main() {
  struct Enough {};
  gw::HeadlessDisplay display;
  display.SetFrameSink([](const gw::Frame& frame) {
    if (frame.atNs > 660 * kS) throw Enough{};
  });
  gw::Machine machine(display);
  Measure measure;
  const auto start = std::chrono::steady_clock::now();
  try {
    gw::RunProgram(machine, [&] { gw::RunDemoFrom(nullptr, &measure); });
  } catch (const Enough&) {
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-10s %6s %12s %12s %14s   (bytes of screen memory a checkpoint)\n", "scene", "count", "as it is",
              "runs", "runs of XOR");
  Sizes total;
  for (const auto& [name, s] : measure.byScene) {
    std::printf("%-10s %6zu %12zu %12zu %14zu\n", name.c_str(), s.count, s.raw / s.count, s.runs / s.count,
                s.differenceRuns / s.count);
    total.count += s.count;
    total.raw += s.raw;
    total.runs += s.runs;
    total.differenceRuns += s.differenceRuns;
  }
  std::printf("%-10s %6zu %12zu %12zu %14zu   (in all)\n", "all", total.count, total.raw, total.runs,
              total.differenceRuns);
  std::printf("660 s of the noon run in %.0f ms, of which measuring and encoding the checkpoints %.0f ms\n", ms,
              measure.keepMs);
}
