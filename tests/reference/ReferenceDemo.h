// SPDX-License-Identifier: GPL-2.0-or-later
// A second, independent computation of the picture every scene leaves on the screen. It shares
// no code with the library (only the glyph table, which is font data), so that comparing the two
// catches a fault in either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/RunDemo.h"
#include "platform/Timer.h"

namespace gw::reference {

struct Colour {
  uint8_t r = 0, g = 0, b = 0;  // 6 bits each
  friend bool operator==(const Colour&, const Colour&) = default;
};

// A screen as a scene leaves it.
struct Picture {
  std::string scene;
  int mode = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // colour attributes, top row first
  std::vector<Colour> palette;  // 16 entries in modes 7 and 12, 256 in mode 13

  uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct RunSettings {
  int64_t clockAtStartHundredths = kDefaultClockHundredths;
  int scrollerFrames = kScrollerFramesPerPass;  // frames the closing scroller draws before its key
};

// The eight scene-end pictures of a whole run without keys before the scroller, in order:
// notice, loading, title, face, ring, figure, starfield, scroller.
std::vector<Picture> ReferenceRun(const RunSettings& settings);

// The screen of modes 7, 12 and 13 with the text and drawing operations the scenes use.
class Screen {
 public:
  Screen();

  void SetMode(int mode);  // the current mode again changes nothing
  void Clear();
  void SetForeground(int attribute) { foreground_ = attribute; }
  void Locate(int row, int column);
  void PrintText(std::string_view text);
  void PrintLine(std::string_view text);
  // Outline with the mode's aspect; the graphics cursor moves to the centre.
  void Circle(int cx, int cy, int radius, int colour);
  // Fills from (x, y) up to pixels of `colour` (the border is the paint colour).
  void Fill(int x, int y, int colour);
  // Sets a pixel when it is on the screen; only the low 8 bits of the colour are stored.
  void Plot(int64_t x, int64_t y, int colour);
  void SetPaletteEntry(int attribute, Colour colour) { palette_[size_t(attribute)] = colour; }

  int Mode() const { return mode_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Foreground() const { return foreground_; }
  int GraphicsX() const { return graphicsX_; }
  int GraphicsY() const { return graphicsY_; }
  uint8_t& At(int x, int y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  uint8_t At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }
  Picture Snapshot(std::string_view scene) const;

 private:
  void LineEnd();
  void DrawCell(int row, int column, uint8_t code);

  int mode_ = 3;  // the start-up text mode until the first SetMode
  int width_ = 0, height_ = 0, columns_ = 0, rows_ = 0, cellHeight_ = 8, aspect_ = 256;
  int foreground_ = 15;
  int row_ = 1, column_ = 1;
  int graphicsX_ = 0, graphicsY_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<Colour> palette_;
};

// The 256 colours mode 13 starts with; the first 16 are also those of modes 7 and 12.
const std::vector<Colour>& DefaultColours();

// The 24-bit random sequence and its seeding.
class RandomSequence {
 public:
  uint32_t state = 0x50000;
  float Next();
  void Seed(double x);
};

// Seconds since midnight as the clock service gives them (single precision).
float ClockSecondsAt(int64_t hundredths);
// The time of day at which the ring effect reads the clock.
int64_t RingClockHundredths(int64_t clockAtStartHundredths);

// A star's projected pixel and its colour by depth.
struct StarPoint {
  int64_t x = 0, y = 0;
};
StarPoint ProjectStar(double starX, double starY, double starZ, double spreadX, double spreadY);
int StarColour(double starZ);
double SpreadX(double frameNo);
double SpreadY(double frameNo);

// The scroller's strength for a frame and the row at which column x is pasted.
double WaveAmp(double scrollPos);
int64_t WaveRow(int32_t x, double scrollPos, double waveAmp);

}  // namespace gw::reference
