// SPDX-License-Identifier: GPL-2.0-or-later
#include "FuzzMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sanitizer/common_interface_defs.h>

#include "headless/HeadlessDisplay.h"
#include "screen/RunControl.h"

namespace gw::fuzz {

namespace {

// Runs a target's body as the program of a fresh machine and holds the checks that turn a wrong
// result into a finding. RunOnFreshMachine stores the arguments and the body in globals; Program,
// started by RunProgram, picks them up, runs the body and checks state and picture on both ways
// out. The two flags say whether a refusal is due and whether bytes past the visible screen may be
// set. Since every run overwrites these globals, only one run can be active at a time.
bool gRefusalExpected = false;
bool gHiddenWritten = false;
Arguments* gArguments = nullptr;
Body gBody = nullptr;

// The bitwise OR of all bytes of [begin, end), eight at a time (whole screens are scanned).
uint8_t OrOfBytes(const uint8_t* begin, const uint8_t* end) {
  // One OR answers for the whole range: 0 means that every byte is 0, and at most 15 means that no
  // byte has a bit above the low four. The copy through memcpy allows any alignment.
  uint64_t acc = 0;
  for (; end - begin >= 8; begin += 8) {
    uint64_t word;
    std::memcpy(&word, begin, 8);
    acc |= word;
  }
  for (; begin != end; ++begin) acc |= *begin;
  // Folds the eight bytes into the lowest one by shifts of 32, 16 and 8.
  for (int shift = 32; shift >= 8; shift /= 2) acc |= acc >> shift;
  return uint8_t(acc);
}

// The whole picture, once at the end: attributes fit the mode, palette components are 6-bit,
// and nothing drawing did reached past the visible screen into the rest of the video window.
void CheckPicture(const ScreenState& s) {
  const uint8_t* pixels = s.pixels.data();
  const size_t shown = size_t(s.mode->width) * size_t(s.mode->height);
  if (s.mode->colours == 16) {
    Check(OrOfBytes(pixels, pixels + shown) <= 15, "a pixel of a 16-colour mode holds an attribute above 15");
  }
  for (const Rgb6& c : s.palette) Check(c.r <= 63 && c.g <= 63 && c.b <= 63, "a palette component above 63");
  if (!gHiddenWritten) {
    Check(OrOfBytes(pixels + shown, pixels + s.pixels.size()) == 0, "a write landed past the visible screen");
  }
}

// Rethrows ProgramEnd after the checks, so that RunProgram still receives the end and its status.
void Program() {
  Machine& m = CurrentMachine();
  try {
    gBody(*gArguments);
  } catch (const ProgramEnd& end) {
    // ServiceCall clears the flag only after its call returns, so the flag is still set when a
    // refusable call throws.
    Check(end.status == 0 || gRefusalExpected, "a service refused arguments inside its limits");
    CheckScreenState(m.screen);
    CheckPicture(m.screen);
    throw;
  }
  CheckScreenState(m.screen);
  CheckPicture(m.screen);
}

}  // namespace

void Finding(const char* what) {
  // Through the sanitizers' report channel: libFuzzer keeps it open when it closes stderr.
  std::string summary = "fuzz finding: ";
  summary += what;
  __sanitizer_report_error_summary(summary.c_str());
  std::abort();
}

// Near(0, 2) usually gives −2 to 4, which tries both sides of each limit. The cast wraps values
// beyond 16 bits: 32,769 becomes −32,767.
int16_t Arguments::Near(int lo, int hi) {
  if (input_.ConsumeIntegralInRange(0, 3) < 3) return int16_t(input_.ConsumeIntegralInRange(lo - 2, hi + 2));
  return input_.ConsumeIntegral<int16_t>();
}

int16_t Arguments::Mode() {
  static constexpr int16_t kModes[] = {7, 12, 13};
  if (input_.ConsumeIntegralInRange(0, 7) < 7) return kModes[input_.ConsumeIntegralInRange(0, 2)];
  return input_.ConsumeIntegral<int16_t>();
}

float Arguments::Single() {
  switch (input_.ConsumeIntegralInRange(0, 3)) {
    case 0: return float(input_.ConsumeIntegralInRange(-400, 700));
    // Odd numerators give exact halves, such as 5 / 2 = 2.5, to test ties in rounding.
    case 1: return float(input_.ConsumeIntegralInRange(-800, 1400)) / 2;
    case 2: return float(input_.ConsumeIntegral<int16_t>());
    // Any bit pattern includes NaN, the infinities and denormals.
    default: {
      const auto bits = input_.ConsumeIntegral<uint32_t>();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
  }
}

void ExpectRefusal(bool expected) { gRefusalExpected = expected; }

void MarkHiddenVideoWritten() { gHiddenWritten = true; }

int RunOnFreshMachine(Arguments& arguments, Body body, RunOptions options) {
  gArguments = &arguments;
  gBody = body;
  // libFuzzer runs many inputs in one process, so flags left by the last input must be cleared.
  gRefusalExpected = false;
  gHiddenWritten = false;
  // Declared before the machine that uses it, so it is destroyed after it.
  HeadlessDisplay display;
  MachineSettings settings;
  settings.standardInputFd = options.standardInputFd;
  Machine machine(display, settings);
  const int status = RunProgram(machine, Program);
  Check(status == 0 || status == 1, "the program ended with a status other than 0 or 1");
  Check(machine.screen.mode == &StartupTextMode(), "the start-up text mode did not come back at the end");
  return status;
}

void CheckScreenState(const ScreenState& s) {
  const ModeRecord& mode = *s.mode;
  Check(&mode == &StartupTextMode() || FindMode(mode.number) == &mode, "the current mode is not a known mode");
  Check(s.textRow >= 1 && s.textRow <= mode.rows, "text cursor row outside the screen");
  // The column may stand one past the last, as after a character written at the right edge.
  Check(s.textColumn >= 1 && s.textColumn <= mode.columns + 1, "text cursor column outside the screen");
  Check(s.foreground >= 0 && s.foreground <= mode.highestAttribute, "foreground outside the mode's attributes");
  Check(s.viewportBottom == mode.rows - 1, "text viewport is not rows 1 to rows - 1");
  Check(s.pixels.size() >= size_t(mode.width) * size_t(mode.height), "screen buffer smaller than the screen");
  if (!mode.isStartupText) Check(s.pixels.size() >= 65'536, "video window smaller than 64 KiB");
}

// In a mode whose highest attribute is 15, colour 300 has the low byte 44 and draws with 15; −2
// has 254 and also draws with 15.
int DrawnColour(const ScreenState& s, int colour) {
  const int value = colour == -1 ? s.foreground : (colour & 0xFF);
  return std::min(value, s.mode->highestAttribute);
}

void CheckFill(const ScreenState& s, const std::vector<uint8_t>& before, int x, int y, int paint, int border) {
  const int w = s.mode->width, h = s.mode->height;
  const uint8_t* now = s.pixels.data();
  auto at = [w](int px, int py) { return size_t(py) * size_t(w) + size_t(px); };
  // A start pixel that already had the border colour may stay as it was.
  if (before[at(x, y)] != border) Check(now[at(x, y)] == paint, "the fill did not paint its start pixel");
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      const size_t i = at(px, py);
      // An unchanged pixel proves nothing, as it may have held the paint colour before.
      if (before[i] == now[i]) continue;
      Check(now[i] == paint && before[i] != border, "the fill changed a pixel it could not reach");
      // Every neighbour is painted now or is a border: the fill went as far as it could.
      const int nx[4] = {px - 1, px + 1, px, px};
      const int ny[4] = {py, py, py - 1, py + 1};
      for (int k = 0; k < 4; ++k) {
        // The screen edge bounds the fill like a border.
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h) continue;
        const uint8_t v = now[at(nx[k], ny[k])];
        Check(v == paint || v == border, "the fill stopped beside a pixel it could still reach");
      }
    }
  }
}

std::vector<uint8_t> ShownPixels(const ScreenState& s) {
  const size_t shown = size_t(s.mode->width) * size_t(s.mode->height);
  return {s.pixels.begin(), s.pixels.begin() + ptrdiff_t(shown)};
}

// An empty rectangle such as 0, 0, −1, −1 demands an unchanged screen.
void CheckChangesWithin(const ScreenState& s, const std::vector<uint8_t>& before, int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1, const char* what) {
  const int w = s.mode->width;
  Check(before.size() == size_t(w) * size_t(s.mode->height), "the mode changed under a drawing call");
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == s.pixels[i]) continue;
    // Pixels lie row by row: with w = 320, index 650 is x 10, y 2.
    const int64_t x = int64_t(i % size_t(w));
    const int64_t y = int64_t(i / size_t(w));
    if (x < x0 || x > x1 || y < y0 || y > y1) Finding(what);
  }
}

}  // namespace gw::fuzz
