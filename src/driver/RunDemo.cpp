// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/RunDemo.h"

#include <any>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/Checkpoint.h"
#include "scenes/Scenes.h"
#include "screen/Machine.h"
#include "screen/Services.h"

namespace gw {

namespace {

// The run's own record: which scene plays and which have played. It keeps the checkpoints of
// the loop tops, with the machine and that record, for the run's keeper.
class DemoRun : public LoopKeeper {
 public:
  DemoRun(Machine& machine, CheckpointKeeper* keeper) : machine_(machine), keeper_(keeper) {}

  bool Due(int64_t atNs) override { return keeper_ && keeper_->Due(atNs); }
  void Keep(std::any loop) override { keeper_->Keep(Checkpoint{machine_.Keep(), scene, std::move(loop), scenes}); }
  void KeepRound(std::any loop, SameLoop same) override {
    if (keeper_) keeper_->Keep(Checkpoint{machine_.Keep(), scene, std::move(loop), scenes, same});
  }
  void KeepSceneStart() {
    if (keeper_) keeper_->Keep(Checkpoint{machine_.Keep(), scene, {}, scenes});
  }

  size_t scene = 0;
  std::vector<ScenePlayed> scenes;

 private:
  Machine& machine_;
  CheckpointKeeper* keeper_;
};

// Tells the run's observer (snapshots, timeline) where a scene starts and ends; a scene cut
// short by the end of the program ends where the program does. A scene resumed from a
// checkpoint had started before.
void RunScene(DemoRun& run, std::string_view name, void (*scene)(), bool resumed) {
  Machine& m = CurrentMachine();
  if (!resumed) {
    run.KeepSceneStart();
    if (m.observer) m.observer->SceneStarts(name, m.Now());
    run.scenes.push_back({m.Now(), -1});
  }
  try {
    scene();
  } catch (const ProgramEnd&) {
    run.scenes.back().endNs = m.Now();
    if (m.observer) m.observer->SceneEnds(name, m.Now(), m.CurrentFrame());
    throw;
  }
  run.scenes.back().endNs = m.Now();
  if (m.observer) m.observer->SceneEnds(name, m.Now(), m.CurrentFrame());
}

// Locate inside each loop puts the cursor back, so a line is printed over itself 1000 or 2500
// times instead of moving on. The float counters count exactly, as whole numbers this small have
// exact float values.
void OpeningNotice() {
  ClearScreen();
  SetScreenMode(7);
  SetForeground(9);
  for (float i = 1; i <= 1000; i += 1) {
    Locate(10, 3);
    PrintLine("This is our first demo ever and we have");
  }
  for (float i = 1; i <= 1000; i += 1) {
    Locate(12, 2);
    PrintLine("programed it in frobul so we beg you");
  }
  for (float i = 1; i <= 2500; i += 1) {
    Locate(14, 9);
    PrintLine("be nice to us  /Plinkvex");
  }
  Pause(2);
}

struct Scene {
  std::string_view name;
  void (*run)();
};

constexpr std::array kScenes = {
    Scene{"notice", OpeningNotice},     Scene{"loading", LoadingScene}, Scene{"title", TitleScene},
    Scene{"face", FaceScene},           Scene{"ring", RingPaletteScene}, Scene{"figure", FigureScene},
    Scene{"starfield", StarfieldScene}, Scene{"scroller", WaveScrollerScene},
};

// Built from kScenes at compile time, so the names cannot drift from the playing order. Static
// storage keeps the span from SceneNames valid for the whole program.
constexpr std::array<std::string_view, kScenes.size()> kSceneNames = [] {
  std::array<std::string_view, kScenes.size()> names{};
  for (size_t i = 0; i < kScenes.size(); ++i) names[i] = kScenes[i].name;
  return names;
}();

}  // namespace

std::span<const std::string_view> SceneNames() { return kSceneNames; }

void RunDemo() { RunDemoFrom(nullptr, nullptr); }

void RunDemoFrom(const Checkpoint* from, CheckpointKeeper* keeper) {
  Machine& m = CurrentMachine();
  DemoRun run(m, keeper);
  bool resumed = false;
  if (from) {
    m.Restore(from->machine);
    run.scene = from->scene;
    run.scenes = from->scenes;
    m.resumeLoop = from->loop;
    resumed = from->loop.has_value();
    if (m.observer) m.observer->Resumed(run.scenes);
  }
  struct Installed {
    Machine& m;
    ~Installed() { m.loopKeeper = nullptr; }
  } installed{m};  // NOLINT(clang-analyzer-deadcode.DeadStores): a guard, its destructor is its use
  m.loopKeeper = &run;
  for (; run.scene < kScenes.size(); ++run.scene) {
    RunScene(run, kScenes[run.scene].name, kScenes[run.scene].run, std::exchange(resumed, false));
  }
  EndProgram();
}

}  // namespace gw
