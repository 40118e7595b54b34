// SPDX-License-Identifier: GPL-2.0-or-later
// One PNG per frame in a directory: frame-000001.png, ... Frames are encoded on one thread
// a core (the frame pipeline's workers).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "frontends/capture/FramePipeline.h"
#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/PngWriter.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"

namespace gw {

// "frame-000001.png" for frame 1.
std::string FrameFileName(int64_t number);
// Whether a file name is one of ours (frame- and at least six digits, .png).
bool IsFrameFileName(const std::string& name);

class PngFrames : public FrameWriter {
 public:
  // Native size, indexed, with each mode's pixel aspect in pHYs; or `width` x `height` RGB
  // scaled as the video is (the same pictures, square pixels).
  PngFrames(const std::filesystem::path& directory, int width = 0, int height = 0, int threads = 0);
  ~PngFrames() override;

  void Write(const Frame& frame) override;
  void Finish(int64_t endNs) override;
  int64_t WorkDone() const override { return pipeline_->JobsDone(); }
  bool EncodesRepeats() const override { return false; }  // a repeat is a copy of its file

 private:
  void Encode(FrameJob& job);

  StagedDirectory staged_;
  std::optional<SharpScaler> scaler_;
  PixelAspect aspect_;
  int64_t written_ = 0;
  std::optional<FrameJob> held_;  // the last picture, queued once the next one differs
  std::optional<FramePipeline> pipeline_;
};

}  // namespace gw
