// SPDX-License-Identifier: GPL-2.0-or-later
// What a front end must provide to show the demo: the whole boundary between the library and
// the host. Six displays implement it: the headless one (headless/: the render and every
// test), the window (frontends/sdl), the page (frontends/web), and three that wrap another
// display: moving in time in a live run (frontends/host/Seeking's SeekingDisplay), recording a
// run (frontends/runfile/RecordingDisplay) or replaying one (ReplayDisplay).
//
// What every display may assume: the run calls it from one thread, the one RunProgram runs on,
// and never from two places at once. Virtual moments start at 0 and the run's own clock never
// goes back; frames come in order, one for each frame boundary the run passes, and between two
// frames the run asks for the keys up to the moment it has reached. What no display may do:
// change what the run computes (a display shows pictures and hands over keys, nothing more);
// keep a Frame past the call it came with; call back into the run. A display may throw to end the run (a quit that
// cannot wait, a file that cannot be written): the exception leaves RunProgram to its caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/Keys.h"

namespace gw {

// The screen modes by number.
constexpr int kStartupTextMode = 3;   // the text mode found at start and restored at the end: 80x25
constexpr int kMode320x200x16 = 7;    // 40x25 text cells of 8x8
constexpr int kMode640x480x16 = 12;   // 80x30 text cells of 8x16
constexpr int kMode320x200x256 = 13;  // the byte-per-pixel frame buffer at A000h

// A palette entry: red, green and blue, 6 bits each (0 to 63).
struct Rgb6 {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// The screen at one virtual moment. Valid only during the call it is passed to.
struct Frame {
  int64_t atNs = 0;          // the virtual moment this picture belongs to
  int mode = 0;              // one of the modes above
  int width = 0, height = 0; // in pixels
  const uint8_t* pixels = nullptr;  // width * height colour attributes, top row first
  const std::array<Rgb6, 256>* palette = nullptr;
  int paletteSize = 16;      // entries in use: 256 in mode 13, 16 otherwise
};

// Frame k of a run at `framesPerSecond` belongs to the moment k / framesPerSecond s, and is shown
// at the first whole nanosecond at or after it; a moment's frame is the last one at or before it.
constexpr int64_t FrameMomentNs(int64_t index, int64_t framesPerSecond) {
  return (index * 1'000'000'000 + framesPerSecond - 1) / framesPerSecond;
}
constexpr int64_t FrameIndexAt(int64_t atNs, int64_t framesPerSecond) { return atNs * framesPerSecond / 1'000'000'000; }

class Display {
 public:
  virtual ~Display() = default;

  // The picture of a virtual frame boundary: frame.atNs is that boundary's moment, later than
  // the one before. A display that keeps pace with real time (a pacing display) may block here
  // until real time reaches frame.atNs, and may leave out a frame whose successor is already
  // due; a display that does not must return at once. The picture is valid only during the call
  // (copy it to keep it, see OwnedFrame).
  virtual void Present(const Frame& frame) = 0;

  // The oldest key event not yet returned, if its moment is at or before `untilNs`; nothing
  // otherwise. Each key is returned once; the moments returned never go back, and none falls
  // at or before a moment for which this returned nothing earlier. `untilNs` may be earlier
  // than an earlier call's (after a key the run goes on from that key's moment). A pacing
  // display returns nothing before real time reaches `untilNs`, unless a key goes down first:
  // then it returns that key, at the virtual moment it went down (or the earliest one the rules
  // above allow). A display without a keyboard answers at once from its planned keys.
  virtual std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) = 0;

  // False once no key can come any more (the headless display when its planned keys are all
  // delivered): the run then ends a wait without a time limit at once instead of blocking
  // forever. A display that can still get a key says true.
  virtual bool KeysMayStillCome() = 0;

  // True once the user asked to quit (window closed, Ctrl+Q, SIGINT, SIGTERM); then true for
  // good. The run asks after every batch of frames and keys and ends with status 0. Must return
  // at once.
  virtual bool QuitRequested() = 0;
};

}  // namespace gw
