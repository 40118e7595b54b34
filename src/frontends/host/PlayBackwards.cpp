// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/host/PlayBackwards.h"

#include <vector>

#include "platform/OwnedFrame.h"

namespace gw {

// Works from fromNs down to 0 one span at a time, handing each span's frames over in reverse. A
// refused frame, a SeekRequest or reaching the start each end it with a SeekTarget.
SeekTarget PlayBackwards(LiveDisplay& live, const RunModel& model, Checkpoints& checkpoints, int framesPerSecond,
                         int64_t fromNs) {
  live.BeginBackwards(fromNs);
  try {
    // Spans end on the spacing's whole steps, so most start right at a checkpoint.
    for (int64_t untilNs = fromNs; untilNs > 0;) {
      // The - 1 puts a boundary into the span before it: with span S, untilNs = 2S gives S, not
      // 2S, so each round moves back.
      const int64_t spanFromNs = (untilNs - 1) / kBackwardsSpanNs * kBackwardsSpanNs;
      const std::vector<OwnedFrame> frames = FramesOfSpan(model, checkpoints, framesPerSecond, spanFromNs, untilNs);
      for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
        if (!live.PresentBackwards(frame->View())) {
          SeekTarget here;
          here.atNs = live.ShownFrameNs().value_or(fromNs);
          here.paused = live.Paused();
          return here;
        }
      }
      untilNs = spanFromNs;
    }
  } catch (const SeekRequest& seek) {
    return seek.target;
  }
  SeekTarget start;
  start.paused = true;
  return start;
}

}  // namespace gw
