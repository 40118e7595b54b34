// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/RunControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/Timer.h"
#include "screen/Machine.h"
#include "screen/Modes.h"
#include "screen/TextOutput.h"

namespace gw {

namespace {
// How long the failure report stands before it starts waiting for a key.
constexpr int64_t kReportDelayTicks = 9;
}  // namespace

std::string_view FailureAddress(Service service) {
  // One fixed code address per refusing service, so that reports are reproducible.
  switch (service) {
    case Service::SetScreenMode: return "1A3F:0062";
    case Service::SetForeground: return "1A3F:00A4";
    case Service::Locate: return "1A3F:00E9";
    case Service::DrawCircle: return "1A3F:0151";
    case Service::FloodFill: return "1A3F:01B8";
    case Service::DrawLine: return "1A3F:0214";
    case Service::CaptureBlock: return "1A3F:026D";
    case Service::PasteBlock: return "1A3F:02C7";
    case Service::SetPaletteEntry: return "1A3F:0330";
    case Service::SelectVideoSegment: return "1A3F:0372";
    case Service::RoundToInteger: return "1A3F:03C5";
    case Service::RoundToLong: return "1A3F:0409";
    case Service::Arithmetic: return "1A3F:044E";
    case Service::RemainderLong: return "1A3F:0493";
    case Service::Substring: return "1A3F:04E0";
    case Service::ConcatStrings: return "1A3F:0527";
    case Service::AllocateArray: return "1A3F:0588";
  }
  return "1A3F:0000";
}

namespace {

// Waits until virtual moment `end` (INT64_MAX: no limit) or the first key-down event, frame by
// frame so that the display keeps showing the picture as it stands. Returns the key, if any.
std::optional<KeyEvent> WaitForKeyUntil(Machine& m, int64_t end) {
  Display& display = m.GetDisplay();
  for (;;) {
    if (end == std::numeric_limits<int64_t>::max() && !display.KeysMayStillCome()) return std::nullopt;
    const int64_t step = std::min(end, m.NextFrameNs());
    if (std::optional<KeyEvent> key = display.NextKeyEvent(step)) {
      m.AdvanceTo(key->atNs);
      return key;
    }
    m.AdvanceTo(step);
    if (step == end) return std::nullopt;
    m.PresentDueFrames();
  }
}

}  // namespace

void Pause(int32_t seconds) {
  Machine& m = BeginCall();
  m.clockReads += 1;  // a pause ends on the timer's ticks
  const int64_t start = m.Now();
  // Keys that went down before the pause only reach the buffer; they do not end it.
  m.CollectKeys(start - 1);
  const int64_t ticks = PauseTicks(seconds);
  const int64_t end = ticks > 0 ? TickNs(FirstTickAfter(start) + ticks - 1) : std::numeric_limits<int64_t>::max();
  // The key that ends the pause is not consumed: it stays in the buffer.
  if (std::optional<KeyEvent> key = WaitForKeyUntil(m, end)) m.keys.Push(key->code);
}

void EndProgram() {
  CurrentMachine().BeginCall();
  throw ProgramEnd{0};
}

void Refuse(Service service, std::string_view message) {
  Machine& m = CurrentMachine();
  std::string line(message);
  line += " in module INTRO_NY at address ";
  line += FailureAddress(service);
  std::fprintf(stderr, "gnarfelwump: %s\n", line.c_str());
  // A quit request while the report stands still ends the program as the failure it is.
  try {
    PrintLine("");
    PrintText(line);
    PrintLine("");
    PrintLine("");
    PrintText("Hit any key to return to system");
    // A short delay, then every waiting key is discarded and one new key is awaited.
    m.BeginCall();
    m.clockReads += 1;
    const int64_t delayEnd = TickNs(FirstTickAfter(m.Now()) + kReportDelayTicks - 1);
    while (m.Now() < delayEnd) {
      m.AdvanceTo(std::min(delayEnd, m.NextFrameNs()));
      m.PresentDueFrames();
    }
    m.CollectKeys(m.Now());
    m.keys.Clear();
    WaitForKeyUntil(m, std::numeric_limits<int64_t>::max());
    PrintLine("");
  } catch (const ProgramEnd&) {
    // fall through to the failure's own end
  }
  throw ProgramEnd{1};
}

int RunProgram(Machine& machine, const std::function<void()>& program) {
  MachineScope scope(machine);
  int status = 0;
  try {
    program();
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  // The end: the start-up text mode comes back, then the last frames are shown.
  RestoreStartupTextMode();
  machine.Charge(cost::kEndProgram);
  try {
    machine.PresentDueFrames();
  } catch (const ProgramEnd&) {
    // A quit request at the very end changes nothing.
  }
  return status;
}

}  // namespace gw
