// SPDX-License-Identifier: GPL-2.0-or-later
// What every capture output does with the run's frames.
#pragma once

#include <cstdint>

#include "platform/Display.h"

namespace gw {

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;  // an unfinished output is removed
  // Takes the picture of the next frame boundary (frames come in order, one per boundary).
  virtual void Write(const Frame& frame) = 0;
  // The run ended at virtual moment `endNs`: completes the output and moves it under its name.
  virtual void Finish(int64_t endNs) = 0;
  // Frames of the output done so far (encoded, or left to a repeat); -1 when every frame is done
  // as Write returns.
  virtual int64_t FramesDone() const { return -1; }
};

}  // namespace gw
