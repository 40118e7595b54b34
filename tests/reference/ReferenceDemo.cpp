// SPDX-License-Identifier: GPL-2.0-or-later
#include "reference/ReferenceDemo.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Extended.h"
#include "platform/Glyphs.h"
#include "platform/SineCosine.h"

namespace gw::reference {

namespace {

// Single-precision constants keep their single-precision values in wider arithmetic.
const Extended kAngle = Extended(3.142f);
const Extended kSpread = Extended(0.4f);

// Storing into an integer rounds to nearest, ties to even.
int64_t RoundToWhole(Extended v) { return static_cast<int64_t>(double(RoundTiesToEven(v))); }

// The sine and cosine are the program's own (the same in every build): this model checks the
// scenes around them, not the functions.

}  // namespace

// ---------------------------------------------------------------------------------------------
// Palette

const std::vector<Colour>& DefaultColours() {
  // The table is built once, on the first call, and handed out by const reference. Screen copies
  // it into its own palette, so a scene that changes entries leaves the defaults as they were for
  // the next mode change.
  static const std::vector<Colour> colours = [] {
    std::vector<Colour> c(256);
    const uint8_t standard[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
        {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) c[size_t(i)] = {standard[i][0], standard[i][1], standard[i][2]};
    const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) c[size_t(16 + i)] = {greys[i], greys[i], greys[i]};
    // Rows 0 to 2 peak at 63, rows 3 to 5 at 28 and rows 6 to 8 at 16. Within each group of three
    // the lowest level rises, which makes the hues paler.
    const uint8_t levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // Each hue cycle as level indices (R, G, B).
    const int cycle[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                              {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                              {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                              {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    // Entry 32 + 24k + j takes its peak and paleness from row k and its hue from step j. For k =
    // 1, j = 8 that is entry 64: the cycle gives levels 4, 0, 0 of row 1, so (63, 31, 31). The
    // last one, k = 8, j = 23, is entry 247.
    for (int k = 0; k < 9; ++k) {
      for (int j = 0; j < 24; ++j) {
        c[size_t(32 + 24 * k + j)] = {levels[k][cycle[j][0]], levels[k][cycle[j][1]], levels[k][cycle[j][2]]};
      }
    }
    return c;  // 248 to 255 stay black
  }();
  return colours;
}

// ---------------------------------------------------------------------------------------------
// Screen

Screen::Screen() : palette_(DefaultColours()) {}

// Asking for the current mode changes nothing: pixels, palette, foreground and both cursors stay.
// A real change resets them all, so a scene must set its colours and palette entries after this
// call.
void Screen::SetMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // The aspect is in 256ths and shrinks vertical distances in Circle: 256 leaves them alone, while
  // 213 turns a radius of 60 into (213 × 60 + 128) / 256 = 50 rows.
  if (mode == 12) {
    width_ = 640, height_ = 480, columns_ = 80, rows_ = 30, cellHeight_ = 16, aspect_ = 256;
  } else {  // 7 and 13
    width_ = 320, height_ = 200, columns_ = 40, rows_ = 25, cellHeight_ = 8, aspect_ = 213;
  }
  foreground_ = 15;
  pixels_.assign(size_t(width_) * size_t(height_), 0);
  palette_ = DefaultColours();
  graphicsX_ = width_ / 2, graphicsY_ = height_ / 2;
  row_ = 1, column_ = 1;
}

// Blanks the pixels and puts both cursors back to their starting points, but keeps the mode, the
// palette and the foreground. Face relies on the graphics cursor being at the centre after this.
void Screen::Clear() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
  row_ = 1, column_ = 1;
  graphicsX_ = width_ / 2, graphicsY_ = height_ / 2;
}

void Screen::Locate(int row, int column) { row_ = row, column_ = column; }

// Moves to the start of the next row, or scrolls when the cursor is on the last row of the
// viewport. With 25 rows, a line ended on row 24 or 25 moves rows 2 to 24 up by one, blanks row 24
// and leaves the cursor there; row 25 keeps its pixels.
void Screen::LineEnd() {
  const int bottom = rows_ - 1;  // the last row lies outside the text viewport
  column_ = 1;
  if (row_ == rows_) row_ = bottom;
  if (row_ == bottom) {
    const size_t rowBytes = size_t(width_) * size_t(cellHeight_);
    std::memmove(pixels_.data(), pixels_.data() + rowBytes, rowBytes * size_t(bottom - 1));
    std::fill(pixels_.begin() + std::ptrdiff_t(rowBytes * size_t(bottom - 1)),
              pixels_.begin() + std::ptrdiff_t(rowBytes * size_t(bottom)), uint8_t(0));
  } else {
    ++row_;
  }
}

// Rows and columns count from 1, and the top bit of a glyph byte is the leftmost pixel. Clear bits
// are written as colour 0, so a printed space erases what was in its cell; Figure uses this to
// move the arms.
void Screen::DrawCell(int row, int column, uint8_t code) {
  for (int y = 0; y < cellHeight_; ++y) {
    const uint8_t bits = cellHeight_ == 16 ? kGlyphs8x16[code][size_t(y)] : kGlyphs8x8[code][size_t(y)];
    for (int x = 0; x < 8; ++x) {
      At(8 * (column - 1) + x, cellHeight_ * (row - 1) + y) = (bits & (0x80 >> x)) ? uint8_t(foreground_) : uint8_t(0);
    }
  }
}

void Screen::PrintText(std::string_view text) {
  const int remaining = columns_ - column_ + 1;
  // Text too long for the rest of the row starts on a fresh one, unless it is already at column 1,
  // where it wraps character by character instead. In 40 columns, 39 characters at column 3 have
  // 38 cells left and so go to column 1 of the next row.
  if (int(text.size()) > remaining && column_ != 1) LineEnd();
  for (char ch : text) {
    // The cursor may rest one past the last column; the wrap waits for another character. Thus
    // PrintLine with exactly 40 characters from column 1 of a 40-column row advances one row, not
    // two.
    if (column_ == columns_ + 1) LineEnd();
    DrawCell(row_, column_, static_cast<uint8_t>(ch));
    ++column_;
  }
}

void Screen::PrintLine(std::string_view text) {
  PrintText(text);
  LineEnd();
}

// Clips in 64 bits before narrowing to int, so a far-off coordinate cannot wrap round into the
// picture. Circle and Starfield both pass points outside the screen and count on this.
void Screen::Plot(int64_t x, int64_t y, int colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) At(int(x), int(y)) = uint8_t(colour & 0xFF);
}

// The centre becomes the new graphics cursor, even when it is off screen, which lets a caller
// place the next circle relative to this one.
void Screen::Circle(int cx, int cy, int radius, int colour) {
  graphicsX_ = cx, graphicsY_ = cy;
  auto scaled = [this](int v) { return (aspect_ * v + 128) / 256; };
  // The octant from the top point (0, radius) to the diagonal, walked one column at a time: each
  // column's point stays on the row of the one before or goes one row down, down when the point
  // half a row below lies outside the circle, that is when x² + (y - ½)² > radius². Doubled, so
  // that it stays in integers: 4x² + (2y - 1)² > 4·radius² (an odd sum against an even one, so it
  // is never a tie). Each point stands for the eight it gives by symmetry.
  const int64_t outer = 4 * int64_t(radius) * radius;
  int y = radius;
  for (int x = 0;; ++x) {
    const int64_t below = 2 * int64_t(y) - 1;
    // For radius 3, outer is 36: at x = 1, 4 + 25 = 29 keeps y at 3, and at x = 2, 16 + 25 = 41
    // lowers it to 2, where the walk ends. The x > 0 test matters for radius 0, where 1 > 0 would
    // otherwise take y to -1.
    if (x > 0 && 4 * int64_t(x) * x + below * below > outer) --y;
    for (int across : {1, -1}) {
      for (int down : {1, -1}) {
        Plot(cx + across * x, cy + down * scaled(y), colour);
        Plot(cx + across * y, cy + down * scaled(x), colour);
      }
    }
    // Tested after plotting, so that the point on or next to the diagonal is drawn and a circle of
    // radius 0 still gives its one pixel.
    if (x >= y) break;
  }
}

// Fills row by row from a stack of seeds: each seed is widened to a whole run, painted, and then
// used to find runs in the rows above and below. The border is any pixel already in the paint
// colour, so a start pixel of that colour ends the fill at once.
void Screen::Fill(int startX, int startY, int colour) {
  graphicsX_ = startX, graphicsY_ = startY;
  if (startX < 0 || startY < 0 || startX >= width_ || startY >= height_) return;
  const uint8_t paint = uint8_t(colour);
  // Painted pixels take the border colour, so each pixel is painted once and never revisited.
  std::vector<std::pair<int, int>> seeds{{startX, startY}};
  while (!seeds.empty()) {
    auto [sx, sy] = seeds.back();
    seeds.pop_back();
    // A seed can be painted through another run between being pushed and being popped.
    if (At(sx, sy) == paint) continue;
    int left = sx, right = sx;
    while (left > 0 && At(left - 1, sy) != paint) --left;
    while (right < width_ - 1 && At(right + 1, sy) != paint) ++right;
    for (int x = left; x <= right; ++x) At(x, sy) = paint;
    for (int ny : {sy - 1, sy + 1}) {
      if (ny < 0 || ny >= height_) continue;
      for (int x = left; x <= right; ++x) {
        // Pushes one seed for each unpainted stretch under the run, at its leftmost pixel. For a
        // run from 10 to 20 with only pixel 14 painted in the next row, the seeds are 10 and 15.
        if (At(x, ny) != paint && (x == left || At(x - 1, ny) == paint)) seeds.emplace_back(x, ny);
      }
    }
  }
}

Picture Screen::Snapshot(std::string_view scene) const {
  Picture p;
  p.scene = std::string(scene);
  p.mode = mode_;
  p.width = width_;
  p.height = height_;
  p.pixels = pixels_;
  // Modes other than 13 keep just their first 16 colours in the picture.
  p.palette.assign(palette_.begin(), palette_.begin() + (mode_ == 13 ? 256 : 16));
  return p;
}

// ---------------------------------------------------------------------------------------------
// Numbers

float RandomSequence::Next() {
  // Masking to 24 bits makes unsigned overflow in the product harmless, since only the low bits
  // count. A 24-bit state also fits a float exactly, so the result is at least 0 and below 1:
  // state 0 is followed by 12,820,163, which gives about 0.764.
  state = (state * 16'598'013u + 12'820'163u) & 0xFF'FFFFu;
  return static_cast<float>(state) / 16'777'216.0f;
}

void RandomSequence::Seed(double x) {
  // The bytes of the double as the PC stores it, lowest first, on any host.
  uint64_t bits = 0;
  std::memcpy(&bits, &x, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(bits >> (8 * i));
  // Only the upper four bytes of the double count, folded to 16 bits. For 1.0 they give 0x3FF0, so
  // the state becomes 0x3FF000 plus its old low byte. Because that byte survives, the same seed
  // repeats a sequence only from a state with the same low byte.
  const uint32_t w = (uint32_t(b[4]) | uint32_t(b[5]) << 8) ^ (uint32_t(b[6]) | uint32_t(b[7]) << 8);
  state = (w << 8) | (state & 0xFFu);
}

// Divides in extended and rounds once to float. Late in the day a float cannot hold hundredths
// exactly: 8,639,999 gives 86399.9921875, and the seed is made from that rounded value.
float ClockSecondsAt(int64_t hundredths) {
  return static_cast<float>(Extended(hundredths) / Extended(100.0));
}

// Wraps at midnight, as a day has 8,640,000 hundredths: a start of 8,639,000 gives 1669.
int64_t RingClockHundredths(int64_t clockAtStartHundredths) {
  // The ring effect reads the clock 26.693744961 s into the run: 2669 whole hundredths later.
  return (clockAtStartHundredths + 2669) % 8'640'000;
}

// Starfield keeps starZ from -100 to 100, so the divisor lies between 71 and 271 and is never
// zero. With starX 50 and a spread of 0.5, x is 230 at depth 100 and 178 at depth -100. Points may
// fall outside the screen; Plot drops those.
StarPoint ProjectStar(double starX, double starY, double starZ, double spreadX, double spreadY) {
  const Extended divisor = Extended(171.0) - Extended(starZ);
  StarPoint p;
  p.x = RoundToWhole(Extended(starX) / divisor * Extended(200.0) * Extended(spreadX) + Extended(160.0));
  p.y = RoundToWhole(Extended(starY) / divisor * Extended(200.0) * Extended(spreadY) + Extended(100.0));
  return p;
}

// Depths from -100 to 100 map to entries 19 to 31, inside the default grey ramp, brightest when
// nearest. The brightness is rounded to float before the final rounding to a whole number, and
// that order is part of the result.
int StarColour(double starZ) {
  const float brightness = static_cast<float>(Extended(15.0) - (Extended(100.0) - Extended(starZ)) / Extended(17.0));
  return int(RoundToWhole(Extended(brightness) + Extended(16.0)));
}

// Swings between about 0.1 and 0.9, starting at 0.5. As kAngle is close to pi, a full swing takes
// about 46 frames; SpreadY takes about 100 and starts at its widest, 0.9.
double SpreadX(double frameNo) {
  return static_cast<double>(SineOf(Extended(frameNo) * kAngle / Extended(23.0)) * kSpread + Extended(0.5));
}

double SpreadY(double frameNo) {
  return static_cast<double>(CosineOf(Extended(frameNo) * kAngle / Extended(50.0)) * kSpread + Extended(0.5));
}

double WaveAmp(double scrollPos) {
  return static_cast<double>(SineOf(Extended(scrollPos) * kAngle / Extended(300.0)));
}

// The three waves reach at most 20, 15 and 30 rows, so the result stays about 65 rows either side
// of 100 and the eight-row strip fits on a 200-row screen. Each term is rounded to double before
// the sum is taken in extended and floored; merging the steps could change a row.
int64_t WaveRow(int32_t x, double scrollPos, double waveAmp) {
  const Extended lx = x, pos = scrollPos, amp = waveAmp;
  const double t1 = static_cast<double>(SineOf(lx * kAngle / Extended(50.0)) * amp * Extended(20.0));
  const double t2 = static_cast<double>(CosineOf((lx - pos) * kAngle / Extended(130.0)) * amp * Extended(15.0));
  const double t3 = static_cast<double>(CosineOf((lx + pos * Extended(3.0)) * kAngle / Extended(250.0)) * amp * Extended(30.0));
  return RoundToWhole(Floor(Extended(100.0) + Extended(t1) + Extended(t2) +
                             Extended(t3)));
}

// ---------------------------------------------------------------------------------------------
// The scenes, each leaving its picture behind

namespace {

void Notice(Screen& s) {
  s.Clear();
  s.SetMode(7);
  s.SetForeground(9);
  // Every repetition of a hold loop repaints the same cells, so one print stands for all.
  s.Locate(10, 3);
  // These 39 characters do not fit from column 3, so PrintText puts them at column 1 of row 11.
  s.PrintLine("This is our first demo ever and we have");
  s.Locate(12, 2);
  s.PrintLine("programed it in frobul so we beg you");
  s.Locate(14, 9);
  s.PrintLine("be nice to us  /Plinkvex");
}

void Loading(Screen& s) {
  s.Clear();
  s.SetMode(7);
  s.SetForeground(1);
  for (int column = 13; column <= 25; ++column) {
    s.Locate(13, column);
    s.PrintLine("*");
  }
  for (int column = 13; column <= 25; ++column) {
    s.Locate(15, column);
    s.PrintLine("*");
  }
  s.Locate(14, 16);
  s.PrintLine("LOADING");
  const char* spinner[3] = {"-", "\\", "/"};
  for (int loop = 0; loop < 27; ++loop) {
    s.Locate(14, 13);
    s.PrintLine(spinner[loop % 3]);
    s.Locate(14, 25);
    s.PrintLine(spinner[loop % 3]);
  }
  // Wipes the box and the spinner, so the picture taken after this scene shows just the six
  // letters below.
  s.Clear();
  const struct {
    int colour, column;
    const char* letter;
  } ready[6] = {{10, 15, "R"}, {12, 17, "E"}, {10, 19, "A"}, {12, 21, "D"}, {10, 23, "Y"}, {12, 25, "!"}};
  for (const auto& l : ready) {
    s.SetForeground(l.colour);
    s.Locate(17, l.column);
    s.PrintLine(l.letter);
  }
}

void Title(Screen& s) {
  s.Clear();
  s.SetMode(7);
  s.SetForeground(9);
  s.Locate(1, 20);
  s.PrintLine("Plinkvex presents Gnarfelwump");
  s.Locate(2, 20);
  s.PrintText("-_-_-_-_-_-_-_-_-_-_-_-_-_-_-");
  s.PrintLine("");
  // The two lines above are gone from here on; the scene's picture holds the credits alone. The
  // SetMode below finds mode 7 already current and keeps the foreground just set.
  s.Clear();
  s.SetForeground(15);
  s.SetMode(7);
  s.Locate(5, 18);
  s.PrintLine("Coding");
  s.Locate(4, 11);
  s.PrintLine("---------------------");
  s.Locate(6, 10);
  s.PrintLine("-----------------------");
  s.SetForeground(10);
  s.Locate(8, 13);
  s.PrintLine("Vondo and Tuvbrek");
}

void Face(Screen& s) {
  s.Clear();
  s.SetMode(7);
  s.SetForeground(14);
  const struct {
    int dx, dy, radius;
  } circles[8] = {{1, 20, 60}, {20, -36, 6}, {-38, -2, 8}, {20, 40, 20},
                  {10, -1, 3}, {-20, 1, 3},  {27, -37, 1}, {-38, -2, 1}};
  // Each offset counts from the centre of the circle before, not from a fixed point: from (160,
  // 100) the centres run (161, 120), (181, 84), (143, 82) and so on. Reordering or dropping an
  // entry therefore shifts those after it.
  for (const auto& c : circles) s.Circle(s.GraphicsX() + c.dx, s.GraphicsY() + c.dy, c.radius, s.Foreground());
  s.Locate(20, 18);
  s.PrintLine("----");
  s.Locate(19, 18);
  s.PrintLine("----");
  s.SetForeground(10);
  s.Locate(5, 6);
  s.PrintLine("Tuvbrek's face operation failed");
  s.Locate(6, 6);
  s.PrintLine("-------------------------------");
  s.Locate(7, 14);
  s.PrintLine("Too bad (NOT)");
}

void Ring(Screen& s, RandomSequence& random, int64_t clockAtStart) {
  random.Seed(static_cast<double>(ClockSecondsAt(RingClockHundredths(clockAtStart))));
  s.SetMode(13);
  // Gives a whole number from 1 to n; 0.764 with n = 5 gives 3 + 1 = 4. Each call uses up one
  // random number, so the order of the calls below decides the picture.
  auto draw = [&random](int n) { return int(double(Floor(Extended(random.Next()) * n))) + 1; };
  for (int pass = 1; pass <= 13; ++pass) {
    float step[3], level[3];
    for (int c = 0; c < 3; ++c) {
      switch (draw(5)) {
        case 1: step[c] = 1.0f, level[c] = 0; break;
        case 2: step[c] = 0.5f, level[c] = 0; break;
        case 3: step[c] = 0.25f, level[c] = 0; break;
        case 4: step[c] = 0.75f, level[c] = 0; break;
        default: step[c] = 0.0f, level[c] = 1; break;
      }
    }
    // Fills 63 entries, adding the step before storing, so a step of 1 runs from 1 to 63, the top
    // of the colour range. Each pass rewrites the same entries, and rings from earlier passes
    // therefore end up in the last pass's colours.
    for (int a = 30; a <= 92; ++a) {
      for (int c = 0; c < 3; ++c) level[c] += step[c];
      s.SetPaletteEntry(a, {uint8_t(floorf(level[0])), uint8_t(floorf(level[1])), uint8_t(floorf(level[2]))});
    }
    // A draw of 320 or 200 puts the centre just past the edge; Fill then returns at once and only
    // the visible parts of the outlines are drawn.
    const int cx = draw(320);
    const int cy = draw(200);
    const int start = draw(pass == 1 ? 250 : 150);
    int colour = 32;
    bool up = true;
    // Circles shrink towards the centre, each painting over the inside of the one before, which
    // leaves the rings. The outline must come before the fill, as it is the border that stops it.
    for (int radius = start; radius >= 1; --radius) {
      s.Circle(cx, cy, radius, colour);
      s.Fill(cx, cy, colour);
      // The colour runs from 32 up to 92 and back without repeating either end: 91, 92, 91.
      if (up) {
        if (++colour == 92) up = false;
      } else {
        if (--colour == 32) up = true;
      }
    }
  }
}

void Figure(Screen& s) {
  struct Print {
    int row, column;
    const char* text;
  };
  std::vector<Print> figure = {{3, 28, "***********************"}};
  for (int row = 4; row <= 10; ++row) figure.push_back({row, 28, "*"});
  for (int row = 4; row <= 10; ++row) figure.push_back({row, 50, "*"});
  figure.push_back({10, 28, "***********************"});
  for (int row = 11; row <= 15; ++row) figure.push_back({row, 33, "*"});
  for (int row = 11; row <= 15; ++row) figure.push_back({row, 44, "*"});
  figure.push_back({15, 34, "**********"});
  for (int row = 16; row <= 18; ++row) figure.push_back({row, 34, "*"});
  figure.push_back({19, 30, "*****"});
  for (int row = 16; row <= 18; ++row) figure.push_back({row, 43, "*"});
  figure.push_back({19, 43, "*****"});
  for (Print eye : {Print{6, 33, "*"}, {5, 33, "*"}, {6, 34, "*"}, {5, 34, "*"}, {6, 43, "*"}, {5, 43, "*"},
                    {6, 44, "*"}, {5, 44, "*"}}) {
    figure.push_back(eye);
  }
  figure.push_back({8, 34, "__________"});
  figure.push_back({7, 38, "***"});
  figure.push_back({13, 20, "**************"});
  for (int row = 12; row >= 8; --row) figure.push_back({row, 20, "*"});
  figure.push_back({13, 44, "**************"});
  for (int row = 12; row >= 8; --row) figure.push_back({row, 57, "*"});

  // The spaces in these strings do work: "* " at column 19 draws the new arm and blanks the old
  // star at column 20, and " *" at column 57 does the same on the right. They must be printed
  // after the figure.
  const std::vector<Print> outward = {
      {13, 20, "**************"}, {12, 19, "* "},    {11, 18, "*        "}, {10, 17, "*      "},
      {9, 16, "*        "},      {8, 15, "*          "}, {13, 44, "**************"}, {12, 57, " *"},
      {11, 57, "  *"},           {10, 57, "   *"},   {9, 57, "     *"},     {8, 57, "      *"}};
  const Print caption[10] = {{23, 17, "Vondo "},
                             {23, 17, "Vondo tries "},
                             {23, 17, "Vondo tries to "},
                             {23, 17, "Vondo tries to show "},
                             {23, 17, "Vondo tries to show his "},
                             {23, 17, "Vondo tries to show his muscles "},
                             {23, 17, "Vondo tries to show his muscles to "},
                             {23, 17, "Vondo tries to show his muscles to Melka "},
                             {23, 17, "Vondo tries to show his muscles to Melka Brakvisst "},
                             {25, 16, "But Vondo doesn't have any muscles to show Melka :-("}};
  auto print = [&s](const std::vector<Print>& prints) {
    for (const Print& p : prints) {
      s.Locate(p.row, p.column);
      s.PrintLine(p.text);
    }
  };

  s.Clear();
  s.SetMode(12);
  s.SetForeground(2);
  print(figure);
  for (const Print& p : caption) {
    s.Locate(p.row, p.column);
    s.PrintLine(p.text);
  }
  print(outward);
  // Both cycles leave the same picture. Clearing removes the captions, so the final scene is the
  // figure with its arms moved outward, still in colour 2.
  for (int cycle = 0; cycle < 2; ++cycle) {
    s.Clear();
    print(figure);
    print(outward);
  }
}

void Starfield(Screen& s, RandomSequence& random) {
  // Figure left mode 12, so this is a real change: it starts from a black screen and the default
  // palette, without the entries Ring changed.
  s.SetMode(13);
  constexpr int kStars = 601;
  std::vector<double> starX(kStars), starY(kStars), starZ(kStars);
  std::vector<int64_t> lastX(kStars, 0), lastY(kStars, 0);
  // Whole numbers from -100 to 99. They continue the sequence Ring seeded and drew 78 numbers
  // from, so a change in the number of draws there moves every star.
  auto coordinate = [&random] { return static_cast<double>(Floor(Extended(random.Next()) * Extended(200.0)) - Extended(100.0)); };
  for (int i = 0; i < kStars; ++i) {
    starX[size_t(i)] = coordinate();
    starY[size_t(i)] = coordinate();
    starZ[size_t(i)] = coordinate();
  }
  double frameNo = 0;
  for (int frame = 0; frame <= 600; ++frame) {
    const double spreadX = SpreadX(frameNo);
    const double spreadY = SpreadY(frameNo);
    for (size_t i = 0; i < size_t(kStars); ++i) {
      starZ[i] = starZ[i] + 5;
      // After its first wrap a star repeats 41 depths, from -100 to 100 in steps of 5.
      if (starZ[i] > 100) starZ[i] = -100;
      const StarPoint p = ProjectStar(starX[i], starY[i], starZ[i], spreadX, spreadY);
      // Erasing and drawing go star by star, so one star's erase can blank a pixel that an earlier
      // star drew in the same frame. Two separate loops would give a different picture.
      s.Plot(lastX[i], lastY[i], 0);
      s.Plot(p.x, p.y, StarColour(starZ[i]));
      lastX[i] = p.x;
      lastY[i] = p.y;
    }
    frameNo = frameNo + 1;
  }
}

void Scroller(Screen& s, int frames) {
  s.SetMode(13);  // already current: the starfield's last picture stays
  const std::string scrollText =
      std::string(54, ' ') +
      "We like to thank Quarkwender and Mudlarken in vexgrub for Their little help in this SHIT demo...  "
      "Our last words is, frobul is for real idiotos, like US..." +
      std::string(48, ' ');
  // Entries 1 and 2 are both black, which hides the text printed in colour 2 along the top and the
  // field of colour 1. Where the strip is ORed into the field, 1 | 2 gives 3, and the text shows
  // in that colour.
  s.SetPaletteEntry(1, {0, 0, 0});
  s.SetPaletteEntry(2, {0, 0, 0});
  double scrollPos = 0;
  for (int frame = 0; frame < frames; ++frame) {
    const int charShift = int(RoundToWhole(scrollPos) % 8);
    s.SetForeground(2);
    s.Locate(1, 1);
    // The position counts pixels: whole characters pick the start, counted from 1, and the
    // remainder is the shift within a cell. At 437 the start is 55, the first letter after the 54
    // spaces, and the shift is 5.
    const size_t start = size_t(RoundToWhole(Floor(Extended(scrollPos) / Extended(8.0)) + Extended(1.0)));
    s.PrintLine(start > scrollText.size() ? std::string() : scrollText.substr(start - 1, 40));
    const double waveAmp = WaveAmp(scrollPos);
    // Stopping at 310 keeps x + charShift at 317 or less, inside the row. Columns 311 to 319,
    // apart from the text row, keep the starfield's pixels.
    for (int32_t x = 0; x <= 310; ++x) {
      const int64_t waveRow = WaveRow(x, scrollPos, waveAmp);
      for (int y = 10; y <= 199; ++y) s.At(x, y) = 1;
      uint8_t strip[8];
      for (int y = 0; y < 8; ++y) strip[y] = s.At(x + charShift, y);
      for (int y = 0; y < 8; ++y) s.At(x, int(waveRow) + y) |= strip[y];
    }
    scrollPos = scrollPos + 1;
    if (scrollPos > 8.0 * double(scrollText.size())) scrollPos = 0;
  }
}

}  // namespace

// Runs the scenes on one shared screen and one random sequence, copying the screen after each. The
// order matters: Ring seeds the numbers Starfield goes on using, and Scroller draws over the
// picture Starfield leaves.
std::vector<Picture> ReferenceRun(const RunSettings& settings) {
  Screen s;
  RandomSequence random;
  std::vector<Picture> pictures;
  Notice(s);
  pictures.push_back(s.Snapshot("notice"));
  Loading(s);
  pictures.push_back(s.Snapshot("loading"));
  Title(s);
  pictures.push_back(s.Snapshot("title"));
  Face(s);
  pictures.push_back(s.Snapshot("face"));
  Ring(s, random, settings.clockAtStartHundredths);
  pictures.push_back(s.Snapshot("ring"));
  Figure(s);
  pictures.push_back(s.Snapshot("figure"));
  Starfield(s, random);
  pictures.push_back(s.Snapshot("starfield"));
  Scroller(s, settings.scrollerFrames);
  pictures.push_back(s.Snapshot("scroller"));
  return pictures;
}

}  // namespace gw::reference
