// SPDX-License-Identifier: GPL-2.0-or-later
// What every capture output does with the run's frames.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Display.h"

namespace gw {

class FrameWriter {
 public:
  virtual ~FrameWriter() = default;  // an unfinished output is removed
  // Takes the picture of the next frame boundary (frames come in order, one per boundary).
  virtual void Write(const Frame& frame) = 0;
  // The run ended at virtual moment `endNs`: completes the output and moves it under its name.
  virtual void Finish(int64_t endNs) = 0;
  // Pictures encoded so far; -1 when each frame is done as Write returns.
  virtual int64_t WorkDone() const { return -1; }
  // Whether a frame that repeats the one before is encoded again (else it costs nothing).
  virtual bool EncodesRepeats() const { return true; }
  // Called now and then while Finish waits for the encoders (to keep a progress bar moving).
  void WhileWaiting(std::function<void()> waiting) { waiting_ = std::move(waiting); }

 protected:
  std::function<void()> waiting_;
};

}  // namespace gw
