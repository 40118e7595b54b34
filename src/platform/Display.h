// SPDX-License-Identifier: GPL-2.0-or-later
// What a front end must provide to show the demo: the whole boundary between the library and
// the host. The headless display (headless/) and the SDL window (frontends/sdl) are the
// two implementations.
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

class Display {
 public:
  virtual ~Display() = default;

  // Show the picture of a virtual frame boundary. Called once per boundary, in order; the
  // player may wait here until real time reaches frame.atNs, the headless display never waits.
  virtual void Present(const Frame& frame) = 0;

  // The oldest key event not yet returned whose moment is at or before `untilNs`, or nothing.
  // The player waits in real time until `untilNs` unless a key comes sooner; the headless
  // display answers at once from its planned keys.
  virtual std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) = 0;

  // False once no key can arrive any more (the headless display when its planned keys are all
  // delivered): a wait without a time limit is then over at once.
  virtual bool KeysMayStillCome() = 0;

  // True once the user asked to quit (window closed, SIGINT, SIGTERM).
  virtual bool QuitRequested() = 0;
};

}  // namespace gw
