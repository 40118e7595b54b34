// SPDX-License-Identifier: GPL-2.0-or-later
// An animated GIF of the run: every pixel keeps its attribute's exact colour (nearest scaling
// only), each frame carries the palette of its moment, and the delays add up to the run's
// virtual length in hundredths of a second.
#pragma once

#include <filesystem>

#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"

struct GifFileType;

namespace gw {

// A virtual moment in whole hundredths, rounded to nearest: the GIF's clock.
inline int64_t Centiseconds(int64_t ns) { return (ns + 5'000'000) / 10'000'000; }

class GifWriter : public FrameWriter {
 public:
  // Throws CaptureError when the file cannot be written.
  GifWriter(const std::filesystem::path& target, int width, int height);
  ~GifWriter() override;

  void Write(const Frame& frame) override;
  void Finish(int64_t endNs) override;

 private:
  // Writes the waiting picture, shown for `delay` hundredths.
  void Flush(int64_t delay);
  // One GIF frame: the part that changed since the picture shown, or all of it when the
  // colour table changed.
  void Emit(const OwnedFrame& picture, int delay);
  [[noreturn]] void Fail(int error);

  StagedFile staged_;
  GifFileType* gif_ = nullptr;
  NearestScaler scaler_;
  OwnedFrame pending_;  // the picture waiting for its delay, from pendingNs_ on
  int64_t pendingNs_ = 0;
  bool hasPending_ = false;
  OwnedFrame shown_;  // what a viewer shows after the frames written so far
  bool hasShown_ = false;
};

}  // namespace gw
