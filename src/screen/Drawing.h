// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing: points and the graphics cursor, circles, flood fill, lines, block capture and paste.
#pragma once

#include <cstdint>

namespace gw {

class SceneArray;

// A point argument in one of its four forms. Relative points count from the graphics cursor at
// the moment they are used; single-precision coordinates are rounded ties-to-even. Integer
// coordinates are 16-bit values: one that is not (or a relative point landing outside 16 bits)
// is refused with "Overflow" when the point is resolved. The services take points by reference:
// a copy is made with one wide load of the fields just stored one by one, which must wait for
// every store before it (the scroller's columns) to reach the cache.
struct Point {
  bool relative = false;
  bool single = false;
  int32_t ix = 0, iy = 0;  // integer forms
  float fx = 0, fy = 0;    // single-precision forms
};
inline Point At(int x, int y) { return {false, false, x, y, 0, 0}; }
inline Point At(float x, float y) { return {false, true, 0, 0, x, y}; }
inline Point Step(int dx, int dy) { return {true, false, dx, dy, 0, 0}; }
inline Point Step(float dx, float dy) { return {true, true, 0, 0, dx, dy}; }

// Colour −1 is the foreground; of other values the low 8 bits (15 at most in modes 7 and 12).
void DrawCircle(const Point& centre, float radius, int16_t colour = -1);
// Border −1 is the paint colour.
void FloodFill(const Point& start, int16_t paint = -1, int16_t border = -1);
// Shape 0 line, 1 rectangle outline, 2 filled rectangle; style −1 is solid.
void DrawLine(const Point& first, const Point& second, int16_t colour = -1, int16_t style = -1, int16_t shape = 0);
// Copies the rectangle into the array from `element` on: header (width × 8, height), then pixels.
void CaptureBlock(const Point& first, const Point& second, SceneArray& buffer, int16_t element);
// Combine actions: 0 OR, 1 AND, 2 NOT stored, 3 stored, 4 XOR.
void PasteBlock(const Point& topLeft, SceneArray& buffer, int16_t element, int16_t action);

}  // namespace gw
