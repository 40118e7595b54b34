// SPDX-License-Identifier: GPL-2.0-or-later
// One indexed PNG per frame in a directory: frame-000001.png, ... Frames are encoded on
// several threads; only a few wait at any time, so memory stays flat however long the run.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

 private:
  struct Job {
    int64_t number = 0;
    OwnedFrame picture;  // native frames
    std::vector<uint8_t> rgb;  // scaled frames
  };
  void Work();
  void Stop();
  void RethrowWorkerError();

  StagedDirectory staged_;
  std::optional<SharpScaler> scaler_;
  PixelAspect aspect_;
  int64_t written_ = 0;
  size_t queueLimit_;
  std::mutex mutex_;
  std::condition_variable workAvailable_, roomAvailable_;
  std::deque<Job> queue_;
  std::vector<Job> spare_;  // pictures to reuse
  bool closing_ = false;
  std::string error_;
  std::vector<std::thread> workers_;
};

}  // namespace gw
