// SPDX-License-Identifier: GPL-2.0-or-later
// Records every scene's start, end and final picture of a run.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "headless/HeadlessDisplay.h"
#include "screen/Machine.h"

namespace gw::test {

// Builds a list of scenes from a run's callbacks. SceneEnds ignores the name and completes the
// newest entry, so a start must come before its end and scenes cannot nest. Until then endNs
// equals startNs.
class SceneRecorder : public RunObserver {
 public:
  struct Scene {
    std::string name;
    int64_t startNs = 0, endNs = 0;
    OwnedFrame screen;
  };
  std::vector<Scene> scenes;

  void SceneStarts(std::string_view name, int64_t atNs) override {
    scenes.push_back({std::string(name), atNs, atNs, {}});
  }
  void SceneEnds(std::string_view, int64_t atNs, const Frame& screen) override {
    scenes.back().endNs = atNs;
    scenes.back().screen = OwnedFrame::Of(screen);
  }
  // The first of several equal names wins; a later SceneStarts may invalidate the pointer.
  const Scene* Find(std::string_view name) const {
    for (const Scene& s : scenes) {
      if (s.name == name) return &s;
    }
    return nullptr;
  }
};

}  // namespace gw::test
