// SPDX-License-Identifier: GPL-2.0-or-later
// The one current machine: screen state, virtual clock, keyboard and random state. A program or
// a test installs a Machine for the length of a run with MachineScope; every service acts on it.
#pragma once

#include <any>
#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Costs.h"
#include "platform/Display.h"
#include "platform/Keys.h"
#include "platform/StandardInput.h"
#include "platform/Timer.h"

namespace gw {

// The constant description of a video mode.
struct ModeRecord {
  int number;           // 3 is the start-up text mode
  int width, height;    // pixels
  int colours;          // 16 or 256
  int columns, rows;    // text grid
  int cellHeight;       // 8 or 16; cells are 8 pixels wide
  int highestAttribute; // 15 or 255
  int aspect;           // circle aspect factor A, 8.8 fixed point
  bool isStartupText;
};

const ModeRecord& StartupTextMode();
// The record of mode 7, 12 or 13, or nullptr for a mode the screen services do not provide.
const ModeRecord* FindMode(int number);

// The 256-entry default palette of mode 13; entries 0 to 15 are also modes 7 and 12's colours.
const std::array<Rgb6, 256>& DefaultPalette();

// The one mutable screen state, changed only through the screen services.
struct ScreenState {
  const ModeRecord* mode = nullptr;
  int foreground = 15;
  int textRow = 1, textColumn = 1;  // column = columns + 1 is the pending wrap
  int viewportBottom = 24;          // text viewport is rows 1..viewportBottom
  int graphicsX = 0, graphicsY = 0;
  std::array<Rgb6, 256> palette{};
  // At least 65,536 bytes so that the mode-13 video window (64,000 bytes shown) is all there.
  std::vector<uint8_t> pixels;

  friend bool operator==(const ScreenState&, const ScreenState&) = default;

  uint8_t& At(int x, int y) { return pixels[size_t(y) * size_t(mode->width) + size_t(x)]; }
  bool OnScreen(int x, int y) const { return x >= 0 && y >= 0 && x < mode->width && y < mode->height; }
};

// Thrown by EndProgram and the failure report; caught by RunProgram, which restores the
// start-up text mode and returns the status.
struct ProgramEnd {
  int status = 0;
};

// A scene the run has started: its start and, once it has ended, its end.
struct ScenePlayed {
  int64_t startNs = 0;
  int64_t endNs = -1;  // still playing
  friend bool operator==(const ScenePlayed&, const ScenePlayed&) = default;
};

// Told when each scene starts and ends (snapshots, timeline, progress).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void SceneStarts(std::string_view name, int64_t atNs) = 0;
  virtual void SceneEnds(std::string_view name, int64_t atNs, const Frame& screen) = 0;
  // PollKey is about to look at the keyboard (the render plans --scroller-frames keys here).
  virtual void KeyPolled(int64_t atNs) { (void)atNs; }
  // The run goes on from a checkpoint, not from its start: these scenes, in the run's order,
  // had started before it (as SceneStarts and SceneEnds would have told), the last perhaps not ended.
  virtual void Resumed(std::span<const ScenePlayed> scenes) { (void)scenes; }
};

// Whether two values of one loop (of the same type, in std::any) are equal.
using SameLoop = bool (*)(const std::any&, const std::any&);

// Told where a long scene's loop goes round (see screen/SceneLoop.h), where a checkpoint can keep
// the loop's values and a resumed run can start.
class LoopKeeper {
 public:
  virtual ~LoopKeeper() = default;
  // Whether to keep the loop's values at this moment.
  virtual bool Due(int64_t atNs) = 0;
  virtual void Keep(std::any loop) = 0;
  // The loop has come round to its very start (kept every time): `same` compares its values
  // with another such moment's, so that the run can be seen to repeat.
  virtual void KeepRound(std::any loop, SameLoop same) = 0;
};

// Everything of the machine that the rest of a run depends on, as plain values: what a
// checkpoint keeps and a restore puts back. Standard input cannot be read again, so only its
// state comes back, never its bytes.
struct MachineState {
  ScreenState screen;
  KeyBuffer keys;
  uint32_t randomState = 0;
  int64_t arrayBytesInUse = 0;
  std::optional<StandardInput> standardInput;
  int64_t nowNs = 0;
  int64_t frameIndex = 0;  // the next frame boundary to present
  int64_t nextFrameNs = 0;
  int64_t callStartNs = 0;  // where the latest service call started: the frames due then are shown
  int64_t clockReads = 0;   // how often the run has looked at the time of day or the timer's ticks
};

struct MachineSettings {
  int64_t clockAtStartHundredths = kDefaultClockHundredths;  // the time of day the PC's clock shows at start
  int framesPerSecond = 70;                                  // virtual frame boundaries
  std::optional<int> standardInputFd;                        // feeds PollKey when it is redirected
};

class Machine {
 public:
  Machine(Display& display, MachineSettings settings = {});

  ScreenState screen;
  KeyBuffer keys;
  uint32_t randomState = 0x50000;
  RunObserver* observer = nullptr;

  int64_t Now() const { return nowNs_; }
  int64_t NextFrameNs() const { return nextFrameNs_; }
  const MachineSettings& Settings() const { return settings_; }
  Display& GetDisplay() { return display_; }
  std::optional<StandardInput>& Stdin() { return stdin_; }

  // Called at the start of every service: once a frame boundary is due, presents the frames up
  // to now, collects the keys that came, and ends the program when the user asked to quit.
  void BeginCall() {
    callStartNs_ = nowNs_;
    if (nowNs_ >= nextFrameNs_) PresentDueFrames();
  }
  // Charges a cost on the virtual clock (when a service returns).
  void Charge(cost::Ns ns) { nowNs_ += ns; }
  // Moves the virtual clock to a later moment (end of a pause).
  void AdvanceTo(int64_t ns) {
    if (ns > nowNs_) nowNs_ = ns;
  }
  // Moves key events up to `untilNs` from the display into the key buffer.
  void CollectKeys(int64_t untilNs);
  // Presents every frame boundary up to now; call when the run ends.
  void PresentDueFrames();
  // The current screen as a frame at the current moment.
  Frame CurrentFrame() const;
  // Allocation accounting for scene arrays ("Out of memory").
  int64_t arrayBytesInUse = 0;
  // Counts the services that look at the time of day or the timer's ticks. A stretch of the run
  // that looks at neither depends only on the machine and the keys, not on its moment.
  int64_t clockReads = 0;

  // Checkpoints: the machine as values, and the loop a resumed scene goes on with.
  MachineState Keep() const;
  void Restore(const MachineState& state);
  LoopKeeper* loopKeeper = nullptr;
  std::any resumeLoop;  // taken by the scene that resumes (ResumeLoop)

 private:
  Display& display_;
  MachineSettings settings_;
  std::optional<StandardInput> stdin_;
  int64_t nowNs_ = 0;
  int64_t frameIndex_ = 0;
  int64_t nextFrameNs_ = 0;
  int64_t callStartNs_ = 0;
};

namespace detail {
inline Machine* currentMachine = nullptr;  // set by MachineScope
}  // namespace detail

// The installed machine; only valid inside a MachineScope. Inline: every service starts here.
inline Machine& CurrentMachine() {
  assert(detail::currentMachine != nullptr && "no machine installed");
  return *detail::currentMachine;
}

class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

// Starts a service call on the current machine.
inline Machine& BeginCall() {
  Machine& m = CurrentMachine();
  m.BeginCall();
  return m;
}

}  // namespace gw
