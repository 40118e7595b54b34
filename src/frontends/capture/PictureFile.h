// SPDX-License-Identifier: GPL-2.0-or-later
// One picture of the run as a PNG file (--at): the first frame it is given, scaled as the PNG
// frames are (RGB at a size, or indexed at the screen's own size), written atomically.
#pragma once

#include <filesystem>
#include <optional>

#include "frontends/capture/FrameWriter.h"
#include "frontends/capture/Scaling.h"
#include "frontends/capture/Staging.h"
#include "platform/OwnedFrame.h"

namespace gw {

class PictureFile : public FrameWriter {
 public:
  // `width` 0: native, indexed. Throws CaptureError when the file cannot be written.
  PictureFile(const std::filesystem::path& target, int width, int height);

  void Write(const Frame& frame) override;
  // Writes the picture and moves it under its name; a run that gave no frame writes nothing.
  void Finish(int64_t endNs) override;

 private:
  StagedFile staged_;
  std::optional<SharpScaler> scaler_;
  std::optional<OwnedFrame> picture_;
};

}  // namespace gw
