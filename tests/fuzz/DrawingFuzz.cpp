// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing on random screens: circles, fills, lines and boxes, captures and pastes through
// scene arrays, in every mode, with points in all four forms and any colours. Each call's
// changes must stay inside its shape, fills must be exact, captures must hold the screen.
#include <cmath>
#include <memory>
#include <optional>

#include "FuzzMachine.h"
#include "screen/Services.h"

namespace gw::fuzz {
namespace {

// Draws on random screens and judges each call against an answer worked out beforehand.
// DrawingCalls copies the shown pixels, builds arguments from the fuzz input, predicts from the
// current cursor and mode whether the service must refuse, makes the call through ServiceCall and
// compares the screen with the copy. The cursor, the mode and two scene arrays live on between
// calls, so a later paste can use an earlier capture. A refusal leaves as ProgramEnd and ends the
// input, so checks behind a ServiceCall run only for accepted arguments.
struct Where {
  int64_t x, y;
};

// A point argument and where it lands from `cursor`; nothing when a coordinate would fall
// outside 16 bits (refused with "Overflow").
struct PointCase {
  Point point;
  // Rounds first, then adds the cursor, and tests the range at both stages: a relative step of
  // 40,000 from −10,000 is refused although the sum, 30,000, would fit. In the default rounding
  // mode ties go to even, so 2.5 lands on 2 and 3.5 on 4.
  std::optional<Where> Land(Where cursor) const {
    auto fits = [](long double v) { return v >= -32768 && v <= 32767; };
    long double x = point.single ? nearbyintl(static_cast<long double>(point.fx)) : point.ix;
    long double y = point.single ? nearbyintl(static_cast<long double>(point.fy)) : point.iy;
    if (!fits(x) || !fits(y)) return std::nullopt;  // NaN fits nowhere either
    if (point.relative) {
      x += cursor.x;
      y += cursor.y;
      if (!fits(x) || !fits(y)) return std::nullopt;
    }
    return Where{int64_t(x), int64_t(y)};
  }
};

// One point in three is relative. Absolute whole coordinates run slightly past each edge, since
// Near widens its range by 2: for a width of 320, x is usually −6 to 324.
PointCase MakePoint(Arguments& a, const ModeRecord& mode) {
  const bool relative = a.Choice(3) == 0;
  const bool single = a.Flag();
  const int w = mode.width, h = mode.height;
  if (single) {
    // Dividing by 4 shortens the steps and adds fractions to round: 5 becomes 1.25.
    const float fx = relative ? a.Single() / 4 : a.Single(), fy = relative ? a.Single() / 4 : a.Single();
    return {relative ? Step(fx, fy) : At(fx, fy)};
  }
  const int16_t x = relative ? a.Near(-40, 40) : a.Near(-4, w + 2);
  const int16_t y = relative ? a.Near(-40, 40) : a.Near(-4, h + 2);
  return {relative ? Step(x, y) : At(x, y)};
}

// One time in four any 16-bit value; otherwise Near keeps to the foreground request −1, the low
// attributes and values just past 15.
int16_t MakeColour(Arguments& a) {
  return a.Choice(4) == 0 ? a.Raw().ConsumeIntegral<int16_t>() : a.Near(-1, 17);
}

// Stops when the input runs out, after 60 calls, or when a refusal unwinds it. A mode is set
// before the loop because drawing in the start-up text mode counts as refusable and would end the
// input at once.
void DrawingCalls(Arguments& a) {
  Machine& m = CurrentMachine();
  ScreenState& s = m.screen;
  static constexpr int16_t kModes[] = {7, 12, 13};
  SetScreenMode(kModes[a.Choice(3)]);
  auto arrays = std::make_unique<std::array<SceneArray, 2>>();
  for (int calls = 0; a.More() && calls < 60; ++calls) {
    // Read anew on each pass, because case 0 can switch the mode and drawing moves the cursor.
    const ModeRecord& mode = *s.mode;
    const bool text = mode.isStartupText;
    const Where cursor{s.graphicsX, s.graphicsY};
    SceneArray& array = (*arrays)[size_t(a.Choice(2))];
    const int choice = a.Choice(10);
    const std::vector<uint8_t> before = ShownPixels(s);
    switch (choice) {
      case 0: {
        const int16_t number = a.Mode();
        ServiceCall(FindMode(number) == nullptr, [&] { SetScreenMode(number); });
        break;
      }
      case 1: {
        // Random bytes over the visible screen, the random screens the shapes are drawn on.
        const size_t shown = std::min<size_t>(before.size(), 65'536);
        // Makes 1 to 64 writes. Staying below the visible size matters: a nonzero byte further on
        // would fail CheckPicture, as nothing here calls MarkHiddenVideoWritten.
        for (int n = a.Choice(64); n >= 0; --n) {
          WriteVideoByte(uint16_t(a.Raw().ConsumeIntegralInRange<size_t>(0, shown - 1)), a.Raw().ConsumeIntegral<int16_t>());
        }
        break;
      }
      case 2: {
        const PointCase centre = MakePoint(a, mode);
        const float radius = a.Flag() ? float(a.Choice(130)) : a.Single();
        const int16_t colour = MakeColour(a);
        const std::optional<Where> c = centre.Land(cursor);
        const long double r = nearbyintl(static_cast<long double>(radius));
        // The test is !(r < 32768) because a NaN radius fails every comparison and must count as
        // refusable. A radius of −0.25 is refusable too, although it rounds to zero.
        ServiceCall(text || !c || colour < -1 || radius < 0 || !(r < 32768), [&] { DrawCircle(centre.point, radius, colour); });
        // Reading c is valid here: had it been empty, the call would have been refusable and
        // ServiceCall would not have returned.
        Check(s.graphicsX == c->x && s.graphicsY == c->y, "the circle left the cursor off its centre");
        const auto ri = int64_t(r);
        // The box uses the rounded radius: centre (100, 80) with radius 2.5 allows x 98 to 102 and
        // y 78 to 82.
        CheckChangesWithin(s, before, c->x - ri, c->y - ri, c->x + ri, c->y + ri, "a circle drew outside its box");
        break;
      }
      case 3: {
        const PointCase start = MakePoint(a, mode);
        const int16_t paint = MakeColour(a);
        const int16_t border = a.Flag() ? int16_t(-1) : MakeColour(a);
        const std::optional<Where> p = start.Land(cursor);
        // Neither colour can cause a refusal, unlike in DrawCircle, where a colour below −1 does.
        ServiceCall(text || !p, [&] { FloodFill(start.point, paint, border); });
        Check(s.graphicsX == p->x && s.graphicsY == p->y, "the fill left the cursor off its start");
        if (!s.OnScreen(int(p->x), int(p->y))) {
          CheckChangesWithin(s, before, 0, 0, -1, -1, "a fill from off the screen changed pixels");
        } else {
          const int paintColour = DrawnColour(s, paint);
          // A border of −1 means that the paint colour itself bounds the fill.
          CheckFill(s, before, int(p->x), int(p->y), paintColour, border == -1 ? paintColour : DrawnColour(s, border));
        }
        break;
      }
      case 4: {
        const PointCase first = MakePoint(a, mode), second = MakePoint(a, mode);
        const int16_t colour = MakeColour(a);
        const int16_t style = a.Flag() ? int16_t(-1) : a.Raw().ConsumeIntegral<int16_t>();
        const int16_t shape = a.Near(0, 2);
        const std::optional<Where> p = first.Land(cursor);
        // A relative second point counts from the first point, not from the old cursor: from (10,
        // 10), steps (5, 0) and (0, 3) land on (15, 10) and (15, 13).
        const std::optional<Where> q = p ? second.Land(*p) : std::nullopt;
        ServiceCall(text || !p || !q || shape < 0 || shape > 2,
                [&] { DrawLine(first.point, second.point, colour, style, shape); });
        Check(s.graphicsX == q->x && s.graphicsY == q->y, "the line left the cursor off its second point");
        CheckChangesWithin(s, before, std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x),
                           std::max(p->y, q->y), "a line or box drew outside its rectangle");
        const int drawn = DrawnColour(s, colour);
        // Ends are checked only for the solid style −1, as another pattern may leave a gap there.
        if (style == -1 && shape != 1) {
          for (const Where& end : {*p, *q}) {
            if (s.OnScreen(int(end.x), int(end.y))) Check(s.At(int(end.x), int(end.y)) == drawn, "a solid line missed its end");
          }
        }
        break;
      }
      case 5: {
        const PointCase first = MakePoint(a, mode), second = MakePoint(a, mode);
        // Without an array the range shrinks to 0, and the call is refusable whatever the element.
        const int16_t element = a.Near(array.Exists() ? array.Lower() : 0, array.Exists() ? array.Upper() : 0);
        const std::optional<Where> p = first.Land(cursor);
        const std::optional<Where> q = p ? second.Land(*p) : std::nullopt;
        bool refusable = text || !p || !q || !array.Exists() || element < array.Lower() || element > array.Upper();
        int64_t x0 = 0, y0 = 0, w = 0, h = 0;
        // The points and the element can be used only once the first conditions hold, so the size
        // test waits until here.
        if (!refusable) {
          x0 = std::min(p->x, q->x);
          y0 = std::min(p->y, q->y);
          // Both corners belong to the block: x from 10 to 12 is 3 pixels wide.
          w = std::abs(p->x - q->x) + 1;
          h = std::abs(p->y - q->y) + 1;
          // Two opposite corners on the screen put the whole block on it. The array needs four
          // header bytes and one byte per pixel, so 10 by 5 pixels take 54.
          refusable = !s.OnScreen(int(x0), int(y0)) || !s.OnScreen(int(x0 + w - 1), int(y0 + h - 1)) ||
                      array.BytesLeftFrom(element) < 4 + w * h;
        }
        ServiceCall(refusable, [&] { CaptureBlock(first.point, second.point, array, element); });
        CheckChangesWithin(s, before, 0, 0, -1, -1, "a capture changed the screen");
        const uint8_t* block = array.BytesFrom(element);
        // The header is two little-endian 16-bit words, the width times 8 and the height: 10 by 5
        // is stored as 80, 0, 5, 0.
        Check((block[0] | block[1] << 8) == w * 8 && (block[2] | block[3] << 8) == h, "a capture wrote a wrong header");
        for (int64_t y = 0; y < h; ++y) {
          Check(std::equal(block + 4 + y * w, block + 4 + (y + 1) * w, &s.At(int(x0), int(y0 + y))),
                "a capture holds other pixels than the screen");
        }
        break;
      }
      case 6: {
        const PointCase topLeft = MakePoint(a, mode);
        const int16_t element = a.Near(array.Exists() ? array.Lower() : 0, array.Exists() ? array.Upper() : 0);
        const int16_t action = a.Near(0, 4);
        const std::optional<Where> p = topLeft.Land(cursor);
        bool refusable = text || !p || !array.Exists() || element < array.Lower() || element > array.Upper() ||
                         action < 0 || action > 4;
        int64_t w = 0, h = 0;
        if (!refusable) {
          const int64_t available = array.BytesLeftFrom(element);
          const uint8_t* block = array.BytesFrom(element);
          // The size is read before the call, from whatever bytes the array holds. The division
          // drops a remainder, so a width word of 87 still means 10 pixels, and one below 8 means
          // none and is refusable.
          if (available >= 4) {
            w = (block[0] | block[1] << 8) / 8;
            h = block[2] | block[3] << 8;
          }
          refusable = available < 4 || w == 0 || h == 0 || 4 + w * h > available || !s.OnScreen(int(p->x), int(p->y)) ||
                      !s.OnScreen(int(p->x + w - 1), int(p->y + h - 1));
        }
        ServiceCall(refusable, [&] { PasteBlock(topLeft.point, array, element, action); });
        Check(s.graphicsX == p->x && s.graphicsY == p->y, "the paste left the cursor off its corner");
        CheckChangesWithin(s, before, p->x, p->y, p->x + w - 1, p->y + h - 1, "a paste drew outside its block");
        if (action == 3) {
          const uint8_t* stored = array.BytesFrom(element) + 4;
          for (int64_t i = 0; i < w * h; ++i) {
            // Pixels follow row by row without padding: for w = 10, i = 12 is column 2 of row 1.
            // The mask cuts stored bytes to the mode, so 31 becomes 15 where 15 is the highest
            // attribute.
            Check(s.At(int(p->x + i % w), int(p->y + i / w)) == (stored[i] & mode.highestAttribute),
                  "a paste with action 3 did not put the stored pixels");
          }
        }
        break;
      }
      case 7: {
        // Freed first, so that the refusal predicted below depends on the requested size alone.
        if (array.Exists()) FreeArray(array);
        const int16_t upper = a.Flag() ? int16_t(a.Choice(2000)) : a.Near(0, 32'767);
        const int size = 2 << a.Choice(3);
        // Computed in 64 bits from upper + 1 elements of 2, 4 or 8 bytes: upper 1999 with size 8
        // asks for 16,000 bytes.
        const bool refusable = upper < 0 || (int64_t(upper) + 1) * size > kMaxArrayBytes;
        ServiceCall(refusable, [&] { AllocateArray(array, 0, upper, size); });
        break;
      }
      case 8: {
        // Any bytes into a buffer: headers that describe nothing sensible included.
        if (!array.Exists()) break;
        const auto index = int16_t(a.Raw().ConsumeIntegralInRange<int>(array.Lower(), array.Upper()));
        // Half the values are multiples of 8 up to 632, which make sensible width words when they
        // land on a header.
        array.Set<uint16_t>(index, a.Flag() ? uint16_t(8 * a.Choice(80)) : a.Raw().ConsumeIntegral<uint16_t>());
        break;
      }
      default: {
        const int16_t attribute = a.Near(0, mode.highestAttribute);
        ServiceCall(attribute < 0 || attribute > mode.highestAttribute, [&] { SetForeground(attribute); });
        break;
      }
    }
    CheckScreenState(s);
  }
}

}  // namespace
}  // namespace gw::fuzz

// The exit status is dropped: 0 and 1 are both normal ends, and RunOnFreshMachine aborts on any
// other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gw::fuzz::Arguments arguments(data, size);
  gw::fuzz::RunOnFreshMachine(arguments, gw::fuzz::DrawingCalls);
  return 0;
}
