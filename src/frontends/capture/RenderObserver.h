// SPDX-License-Identifier: GPL-2.0-or-later
// What the render does as the run passes its scenes: snapshots at each scene's end, the
// timeline, and the key that ends the closing scroller after a given number of frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/HeadlessDisplay.h"
#include "frontends/capture/Progress.h"
#include "frontends/capture/Render.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"
#include "headless/ScrollerKey.h"
#include "headless/Timeline.h"
#include "screen/Machine.h"

namespace gw {

struct SceneSpan {
  std::string name;
  int64_t startNs = 0, endNs = 0;
};

class RenderObserver : public RunObserver {
 public:
  struct Settings {
    std::optional<std::filesystem::path> snapshots;  // DIR for NN-name.png
    std::FILE* timeline = nullptr;                   // "name start end" lines go here
    int64_t scrollerFrames = kScrollerFramesPerPass;  // negative: no such key
    Progress* progress = nullptr;                    // cleared before a timeline line
    std::optional<FrameSize> snapshotSize = {};      // scaled as the video is; nothing: native
  };

  // Throws CaptureError when the snapshot directory cannot be written.
  RenderObserver(HeadlessDisplay& display, Settings settings);

  void SceneStarts(std::string_view name, int64_t atNs) override;
  void SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) override;
  // Plans the key that ends the scroller after Settings::scrollerFrames frames.
  void KeyPolled(int64_t atNs) override;

  const std::string& Scene() const { return scene_; }
  // The scenes that have ended so far.
  const std::vector<SceneSpan>& Scenes() const { return scenes_; }
  // Moves the snapshots under their names and makes sure the timeline was written; when it was
  // not, the error says which pictures were written all the same (`written`: outputs already
  // complete, as they are named).
  void Finish(const std::vector<std::string>& written = {});

 private:
  Settings settings_;
  ScrollerKey scrollerKey_;
  std::optional<StagedDirectory> snapshots_;
  std::optional<SharpScaler> snapshotScaler_;
  std::string scene_;
  std::vector<SceneSpan> scenes_;
  int index_ = 0;
  int64_t startNs_ = 0;
};

}  // namespace gw
