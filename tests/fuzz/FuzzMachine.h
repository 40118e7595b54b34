// SPDX-License-Identifier: GPL-2.0-or-later
// What every fuzz target shares: a fresh machine on a headless display for each input, the
// input as a source of service arguments, and the checks made on the screen state. A refusal
// (the failure report, status 1) is an expected outcome; anything else that goes wrong aborts,
// which libFuzzer records as a finding.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screen/Machine.h"

namespace gw::fuzz {

// Aborts with a message: an invariant does not hold.
[[noreturn]] void Finding(const char* what);
inline void Check(bool holds, const char* what) {
  if (!holds) Finding(what);
}

// The fuzz input as service arguments: mostly values near the limits that matter, sometimes
// anything the argument's type can hold.
class Arguments {
 public:
  Arguments(const uint8_t* data, size_t size) : input_(data, size) {}
  bool More() { return input_.remaining_bytes() > 0; }
  FuzzedDataProvider& Raw() { return input_; }

  int Choice(int count) { return input_.ConsumeIntegralInRange(0, count - 1); }
  bool Flag() { return input_.ConsumeBool(); }
  // Three times in four a value from lo − 2 to hi + 2, else any 16-bit value.
  int16_t Near(int lo, int hi);
  // Mostly 7, 12 or 13; sometimes any 16-bit value.
  int16_t Mode();
  int32_t Int32() { return input_.ConsumeIntegral<int32_t>(); }
  float Single();  // mostly small whole and half values, sometimes any bit pattern
  std::string Bytes(size_t maxLength) { return input_.ConsumeRandomLengthString(maxLength); }

 private:
  FuzzedDataProvider input_;
};

using Body = void (*)(Arguments&);

struct RunOptions {
  std::optional<int> standardInputFd;
};

// Runs `body` as the whole program of a fresh machine and returns the exit status. The status
// must be 0 (the body returned, or the program ended) or 1 (a refusal of a ServiceCall that
// was refusable); the picture is checked once when the program ends.
int RunOnFreshMachine(Arguments& arguments, Body body, RunOptions options = {});

// Makes one service call whose arguments may be refused: `refusable` says whether they lie
// outside the service's limits. A call that returns although it was refusable, or a refusal of
// a call that was not, is a finding.
void ExpectRefusal(bool expected);
template <class Call>
void ServiceCall(bool refusable, Call call) {
  ExpectRefusal(refusable);
  call();
  Check(!refusable, "a service accepted an argument outside its limits");
  ExpectRefusal(false);
}

// The picture may show bytes written past the visible screen (WriteVideoByte offsets 64000 to
// 65535); without this mark, that part of the video window must stay zero.
void MarkHiddenVideoWritten();

// The attribute a colour argument draws with: −1 the foreground, else the low 8 bits, at most
// the mode's highest attribute.
int DrawnColour(const ScreenState& s, int colour);

// Structural checks, cheap enough for after every call: mode, cursor, foreground, buffer size.
void CheckScreenState(const ScreenState& s);

// A copy of the shown pixels, to find what a call changed.
std::vector<uint8_t> ShownPixels(const ScreenState& s);
// Every pixel that differs from `before` lies in the rectangle x0..x1, y0..y1 (inclusive).
void CheckChangesWithin(const ScreenState& s, const std::vector<uint8_t>& before, int64_t x0, int64_t y0,
                        int64_t x1, int64_t y1, const char* what);
// A fill from `start` with `paint` and `border` changed only fillable pixels to the paint
// colour, painted the start, and left no fillable pixel beside a painted one.
void CheckFill(const ScreenState& s, const std::vector<uint8_t>& before, int x, int y, int paint, int border);

}  // namespace gw::fuzz
