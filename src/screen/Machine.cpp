// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen/Machine.h"

namespace gw {

namespace {

// number, width, height, colours, columns, rows, cell height, highest attribute, aspect, start-up
constexpr ModeRecord kStartupText{kStartupTextMode, 640, 400, 16, 80, 25, 16, 15, 256, true};
// Fields follow the order given above kStartupText. That record is kept out of this table, so
// FindMode never returns it. Each mode has a single static record, which lets ScreenState compare
// modes by pointer.
constexpr ModeRecord kModes[] = {
    {kMode320x200x16, 320, 200, 16, 40, 25, 8, 15, 213, false},
    {kMode640x480x16, 640, 480, 16, 80, 30, 16, 15, 256, false},
    {kMode320x200x256, 320, 200, 256, 40, 25, 8, 255, 213, false},
};

// Fills the table in three runs: 16 standard colours, 16 greys from entry 16, then 9 × 24 = 216
// hue entries from entry 32, which ends at 247.
std::array<Rgb6, 256> MakeDefaultPalette() {
  std::array<Rgb6, 256> p{};
  const uint8_t standard[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                   {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                   {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                   {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) p[size_t(i)] = {standard[i][0], standard[i][1], standard[i][2]};
  const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[size_t(16 + i)] = {greys[i], greys[i], greys[i]};
  // Nine hue cycles of 24 entries, each from five levels a0 < a1 < a2 < a3 < a4.
  const uint8_t levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // Each cycle as level indices (R, G, B).
  const uint8_t cycle[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  for (int c = 0; c < 9; ++c) {
    for (int e = 0; e < 24; ++e) {
      // For c = 0 and e = 1 the cycle row {1, 0, 4} picks levels 16, 0 and 63, so entry 33 is a
      // blue with a little red.
      p[size_t(32 + 24 * c + e)] = {levels[c][cycle[e][0]], levels[c][cycle[e][1]], levels[c][cycle[e][2]]};
    }
  }
  return p;  // 248 to 255 stay black
}

}  // namespace

const ModeRecord& StartupTextMode() { return kStartupText; }

const ModeRecord* FindMode(int number) {
  for (const ModeRecord& m : kModes) {
    if (m.number == number) return &m;
  }
  return nullptr;
}

const std::array<Rgb6, 256>& DefaultPalette() {
  static const std::array<Rgb6, 256> palette = MakeDefaultPalette();
  return palette;
}

Machine::Machine(Display& display, MachineSettings settings) : display_(display), settings_(settings) {
  screen.mode = &kStartupText;
  screen.palette = DefaultPalette();
  // 640 × 400 gives 256,000 bytes, well over the 65,536 that ScreenState asks for.
  screen.pixels.assign(size_t(kStartupText.width) * size_t(kStartupText.height), 0);
  screen.viewportBottom = kStartupText.rows - 1;
  screen.graphicsX = kStartupText.width / 2;
  screen.graphicsY = kStartupText.height / 2;
  // When this leaves stdin_ empty, PollKey takes its keys from the display instead.
  if (settings_.standardInputFd && StandardInput::IsRedirected(*settings_.standardInputFd)) {
    stdin_.emplace(*settings_.standardInputFd);
  }
}

// The initialisers must stay in the field order of MachineState, and a field added there needs a
// line in Restore too. Settings, observer, loopKeeper and resumeLoop are not part of the state.
MachineState Machine::Keep() const {
  return MachineState{screen, keys,        randomState,  arrayBytesInUse, stdin_,
                      nowNs_, frameIndex_, nextFrameNs_, callStartNs_,    clockReads};
}

void Machine::Restore(const MachineState& state) {
  screen = state.screen;
  keys = state.keys;
  randomState = state.randomState;
  arrayBytesInUse = state.arrayBytesInUse;
  stdin_ = state.standardInput;
  nowNs_ = state.nowNs;
  frameIndex_ = state.frameIndex;
  nextFrameNs_ = state.nextFrameNs;
  callStartNs_ = state.callStartNs;
  clockReads = state.clockReads;
}

void Machine::CollectKeys(int64_t untilNs) {
  while (std::optional<KeyEvent> key = display_.NextKeyEvent(untilNs)) keys.Push(key->code);
}

// Catches up on every boundary passed since the last call. At 70 frames a second, a clock moved
// from 0 to 50 ms makes frames 1, 2 and 3 due (about 14, 29 and 43 ms), all with the same picture.
void Machine::PresentDueFrames() {
  const int64_t fps = settings_.framesPerSecond;
  callStartNs_ = nowNs_;
  // Frame k belongs to the moment k / fps s; it shows every call that started before it.
  while (FrameMomentNs(frameIndex_, fps) <= nowNs_) {
    Frame frame = CurrentFrame();
    // Stamps the frame with its own boundary, replacing the current time that CurrentFrame put
    // there.
    frame.atNs = nextFrameNs_;
    display_.Present(frame);
    ++frameIndex_;
    nextFrameNs_ = FrameMomentNs(frameIndex_, fps);
  }
  // Keys of this very moment are left for the call about to start: a pause starting now ends on them.
  CollectKeys(nowNs_ - 1);
  // Checked only after the due frames are out; the exception unwinds through the calling service
  // to RunProgram.
  if (display_.QuitRequested()) throw ProgramEnd{0};
}

// The pixels and palette are borrowed from the screen, not copied, so the frame shows later
// drawing and must not outlive a resize of the pixel buffer.
Frame Machine::CurrentFrame() const {
  Frame f;
  f.atNs = nowNs_;
  f.mode = screen.mode->number;
  f.width = screen.mode->width;
  f.height = screen.mode->height;
  f.pixels = screen.pixels.data();
  f.palette = &screen.palette;
  f.paletteSize = screen.mode->colours;
  return f;
}

// Remembers the machine installed before, so scopes can nest as long as they end in reverse order.
MachineScope::MachineScope(Machine& machine) : previous_(detail::currentMachine) { detail::currentMachine = &machine; }
MachineScope::~MachineScope() { detail::currentMachine = previous_; }

}  // namespace gw
