// SPDX-License-Identifier: GPL-2.0-or-later
#include "driver/RunDemo.h"

#include <array>
#include <string_view>

#include "scenes/Scenes.h"
#include "screen/Machine.h"
#include "screen/Services.h"

namespace gw {

namespace {

// Tells the run's observer (snapshots, timeline) where a scene starts and ends; a scene cut
// short by the end of the program ends where the program does.
void RunScene(std::string_view name, void (*scene)()) {
  Machine& m = CurrentMachine();
  if (m.observer) m.observer->SceneStarts(name, m.Now());
  try {
    scene();
  } catch (const ProgramEnd&) {
    // Told before the rethrow, which then leaves RunDemo's loop as well, so no later scene starts.
    if (m.observer) m.observer->SceneEnds(name, m.Now(), m.CurrentFrame());
    throw;
  }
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

void RunDemo() {
  for (const Scene& scene : kScenes) RunScene(scene.name, scene.run);
  // Reached when the last scene returns by itself; a scene that throws ProgramEnd skips it.
  EndProgram();
}

}  // namespace gw
