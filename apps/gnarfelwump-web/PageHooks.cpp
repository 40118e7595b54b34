// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's script calls: the keys, the controls, the timeline and the test hook, and
// what they look at of the run playing.
#include "PageHooks.h"
#include "PageRun.h"

#include <emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/MomentLink.h"
#include "driver/RunDemo.h"
#include "frontends/host/Seeking.h"
#include "frontends/web/WebDisplay.h"
#include "screen/Machine.h"

namespace gw::page {

namespace {

// Each scene's start and end, for the page's timeline and test hook: "name start-ns end-ns"
// lines, the scene playing now last with "-" for its end.
class SceneTimes : public gw::RunObserver {
 public:
  void SceneStarts(std::string_view name, int64_t atNs) override {
    startNs_ = atNs;
    current_ = name;
  }
  void SceneEnds(std::string_view name, int64_t atNs, const gw::Frame&) override {
    text += std::string(name) + " " + std::to_string(startNs_) + " " + std::to_string(atNs) + "\n";
    current_ = {};
  }
  void Clear() {
    text.clear();
    current_ = {};
  }
  // A pass that starts from a checkpoint: the scenes played before it.
  void Resumed(std::span<const gw::ScenePlayed> scenes) override {
    Clear();
    for (size_t i = 0; i < scenes.size(); ++i) {
      SceneStarts(gw::SceneNames()[i], scenes[i].startNs);
      if (scenes[i].endNs >= 0) SceneEnds(gw::SceneNames()[i], scenes[i].endNs, gw::Frame{});
    }
  }
  std::string WithCurrent() const {
    return current_.empty() ? text : text + std::string(current_) + " " + std::to_string(startNs_) + " -\n";
  }
  std::string text;

 private:
  int64_t startNs_ = 0;
  std::string_view current_;
};

gw::WebDisplay* gDisplay = nullptr;
SceneTimes gSceneTimes;
gw::Machine* gMachine = nullptr;
int64_t gLastVirtualNs = 0;
int gRunsEnded = 0;
const gw::RunModel* gModel = nullptr;
const gw::SeekingDisplay* gSeeking = nullptr;
std::string gReply;                    // the text last handed to the page
int64_t gEndShownNs = 0;               // the moment of the last frame of the run that ended
std::optional<gw::RunModel> gNextRun;  // a run the page opened: the next move plays it instead

// Copies `text` into the reply, whose buffer stays (the heap in use then does not change with
// the lengths of the texts the page asked for).
void Reply(const std::string& text) {
  if (gReply.capacity() < 4096) gReply.reserve(4096);
  gReply.assign(text);
}

// Resolves with -1 to play again, or with a moment of the run just ended to go to (the timeline).
EM_ASYNC_JS(double, OfferPlayAgain, (), { return await GwPage.offerPlayAgain(); });

gw::BrowserModifiers Modifiers(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

// What the page's own keys and controls do with the run's time.
enum class PageCommand {
  Back,
  Forward,
  PreviousScene,
  NextScene,
  ToStart,
  StepBack,
  StepForward,
  Pause,
  Slower,
  Faster,
  Backwards
};

// The page's time keys: Shift with a cursor key, the space bar, Backspace, or < and > (Shift with
// comma and period on most keyboards). The browser keeps every Ctrl, Alt and system key chord (Alt+arrows
// are back and forward), and the demo never wants Shift with one of these.
std::optional<PageCommand> TimeKey(std::string_view key, gw::BrowserModifiers mods) {
  if (!mods.shift || mods.ctrl || mods.alt || mods.meta) return std::nullopt;
  if (key == "ArrowLeft") return PageCommand::Back;
  if (key == "ArrowRight") return PageCommand::Forward;
  if (key == "PageUp") return PageCommand::PreviousScene;
  if (key == "PageDown") return PageCommand::NextScene;
  if (key == "Home") return PageCommand::ToStart;
  if (key == "<") return PageCommand::StepBack;
  if (key == ">") return PageCommand::StepForward;
  if (key == " ") return PageCommand::Pause;
  if (key == "ArrowDown") return PageCommand::Slower;
  if (key == "ArrowUp") return PageCommand::Faster;
  if (key == "Backspace") return PageCommand::Backwards;
  return std::nullopt;
}

// Whether a run plays now, forward or backwards (none between runs).
bool RunPlaying() { return gSeeking != nullptr || gDisplay->PlayingBackwards(); }

// Carries out a page command on the run playing.
void Carry(PageCommand command) {
  if (!RunPlaying()) return;
  switch (command) {
    case PageCommand::Pause: gDisplay->TogglePause(); return;
    case PageCommand::Slower: gDisplay->ChangeSpeed(-1); return;
    case PageCommand::Faster: gDisplay->ChangeSpeed(+1); return;
    case PageCommand::Back: gDisplay->AddTimeCommand(gw::TimeCommand::Back); return;
    case PageCommand::Forward: gDisplay->AddTimeCommand(gw::TimeCommand::Forward); return;
    case PageCommand::PreviousScene: gDisplay->AddTimeCommand(gw::TimeCommand::PreviousScene); return;
    case PageCommand::NextScene: gDisplay->AddTimeCommand(gw::TimeCommand::NextScene); return;
    case PageCommand::ToStart: gDisplay->AddTimeCommand(gw::TimeCommand::ToStart); return;
    case PageCommand::StepBack: gDisplay->AddTimeCommand(gw::TimeCommand::StepBack); return;
    case PageCommand::StepForward: gDisplay->AddTimeCommand(gw::TimeCommand::StepForward); return;
    case PageCommand::Backwards: gDisplay->ToggleBackwards(); return;
  }
}

// Where a move to `atNs` goes from the page: 1 when the run takes it (a move still on its way is
// replaced), 0 when no run plays. A drag's move (`scrub`) only looks: the run stands still there
// and keeps every key; the drop decides.
int MoveTo(int64_t atNs, bool scrub) {
  if (!RunPlaying()) return 0;
  gw::SeekTarget target;
  target.atNs = std::max<int64_t>(0, atNs);
  target.paused = scrub;
  target.keepKeys = scrub;
  gDisplay->SeekTo(target);
  return 1;
}

}  // namespace

PagePass::PagePass(gw::RunModel& model, bool aimedByLink) : model_(model), aimedByLink_(aimedByLink) {}

gw::Display& PagePass::Chain(const std::optional<gw::SeekTarget>& target) {
  ++passes_;
  if (passes_ == 1) target_ = target;
  // A run file the page opened plays from here on, with its own clock and keys.
  if (gNextRun) model_ = std::move(*std::exchange(gNextRun, std::nullopt));
  gDisplay->PassStarts();
  return *gDisplay;
}

gw::RunObserver* PagePass::Observer() { return &gSceneTimes; }

void PagePass::Begins(gw::Machine& machine, gw::SeekingDisplay& seeking) {
  gSceneTimes.Clear();
  gMachine = &machine;
  gModel = &model_;
  gSeeking = &seeking;
}

void PagePass::Over() {
  // The machine goes with the pass (playing backwards comes between passes).
  if (gMachine) gLastVirtualNs = gMachine->Now();
  gMachine = nullptr;
  gSeeking = nullptr;
}

int PagePass::Ended(gw::Machine& machine, gw::SeekingDisplay& seeking, int status, std::exception_ptr error) {
  // The first pass never went live: the link's moment lies past the run's end.
  if (passes_ == 1 && aimedByLink_ && target_ && !seeking.WasLive()) pastTheEndAtNs_ = machine.Now();
  gEndShownNs = seeking.ShownNs();
  gLastVirtualNs = machine.Now();
  gMachine = nullptr;
  if (error) std::rethrow_exception(error);
  return status;
}

void Serve(gw::WebDisplay& display) { gDisplay = &display; }

const RunModel* Run() { return gModel; }
std::optional<int64_t> ShownNs() {
  if (gModel == nullptr || (gSeeking != nullptr && !gSeeking->Live())) return std::nullopt;
  if (gDisplay->PlayingBackwards()) return gDisplay->ShownFrameNs();
  return gSeeking ? gSeeking->ShownNs() : gEndShownNs;
}
std::optional<int64_t> EndedNs() {
  return gModel != nullptr && !RunPlaying() ? std::optional(gLastVirtualNs) : std::nullopt;
}
const WebDisplay& Display() { return *gDisplay; }
void PlayNext(RunModel run) { gNextRun = std::move(run); }

double EndOfRun() {
  gDisplay->Finish();
  ++gRunsEnded;
  const double goTo = OfferPlayAgain();
  gModel = nullptr;
  gDisplay->Restart();
  return goTo;
}

}  // namespace gw::page

using namespace gw::page;

extern "C" {

// Called by the page for every key-down: 1 when a key went to the demo, 2 for the page's own
// full-screen key, 3 for the browser's own keys (the page leaves them to the browser), 4 for a
// time key, 0 when nothing did (yet).
EMSCRIPTEN_KEEPALIVE int gw_key_down(const char* key, int modifiers, int repeat, double atMs) {
  // While a move plays the run on unseen, Escape alone cancels it, as the page's button does.
  if (gDisplay->MovingUnseen() && std::string_view(key) == "Escape" && modifiers == 0) {
    if (repeat == 0) gDisplay->CancelMove();
    return 4;
  }
  if (const std::optional<PageCommand> command = TimeKey(key, Modifiers(modifiers))) {
    // Held down, a time key acts once: each move plays the run again. Its Shift is its own.
    gDisplay->Keyboard().Chord();
    if (repeat == 0) Carry(*command);
    return 4;
  }
  gw::PageKeyboard& keyboard = gDisplay->Keyboard();
  switch (keyboard.KeyDown(key, Modifiers(modifiers), repeat != 0, int64_t(atMs * 1e6))) {
    case gw::BrowserKey::Command::None: return 1;
    case gw::BrowserKey::Command::ToggleFullscreen: return 2;
    case gw::BrowserKey::Command::Ignore: return 0;
    case gw::BrowserKey::Command::Browser: return 3;
  }
  return 0;
}

// Called by the page for every key-up: 1 when that let a held key go to the demo.
EMSCRIPTEN_KEEPALIVE int gw_key_up(const char* key) {
  const bool before = gDisplay->KeyWaiting(std::numeric_limits<int64_t>::max());
  gDisplay->Keyboard().KeyUp(key);
  return !before && gDisplay->KeyWaiting(std::numeric_limits<int64_t>::max()) ? 1 : 0;
}

// The controls under the picture: 0 pause or resume, 1 a frame back, 2 a frame on, 3 slower,
// 4 faster, 5 play backwards or forward.
EMSCRIPTEN_KEEPALIVE void gw_control(int which) {
  constexpr PageCommand kControls[] = {PageCommand::Pause,  PageCommand::StepBack, PageCommand::StepForward,
                                       PageCommand::Slower, PageCommand::Faster,   PageCommand::Backwards};
  if (which >= 0 && which < int(std::size(kControls))) Carry(kControls[which]);
}
EMSCRIPTEN_KEEPALIVE int gw_paused() { return gDisplay->Paused() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE int gw_backwards() { return gDisplay->PlayingBackwards() ? 1 : 0; }

// Called by the page when it loses the keyboard.
EMSCRIPTEN_KEEPALIVE void gw_blur() { gDisplay->Keyboard().Blur(); }

// The test hook's view of the run.
EMSCRIPTEN_KEEPALIVE int gw_started() { return gDisplay != nullptr ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE double gw_virtual_ns() { return double(gMachine ? gMachine->Now() : gLastVirtualNs); }
EMSCRIPTEN_KEEPALIVE int gw_runs_ended() { return gRunsEnded; }
// The module's heap bytes in use: what runs leave behind shows here.
EMSCRIPTEN_KEEPALIVE double gw_heap_in_use() { return double(mallinfo().uordblks); }
EMSCRIPTEN_KEEPALIVE const char* gw_scene_times() { return gSceneTimes.text.c_str(); }
// The scenes so far with the one playing now (its end "-"), for the timeline.
EMSCRIPTEN_KEEPALIVE const char* gw_scenes_now() {
  Reply(gSceneTimes.WithCurrent());
  return gReply.c_str();
}
// The query of a link to the moment shown now ("clock=...&keys=...&t=..."), or "" before the
// run has a picture there.
EMSCRIPTEN_KEEPALIVE const char* gw_moment_query() {
  if (gModel == nullptr || (gSeeking != nullptr && !gSeeking->Live())) {
    gReply.clear();
  } else {
    Reply(gw::MomentQuery(gModel->clockHundredths, gModel->keys, ShownNs().value_or(gEndShownNs)));
  }
  return gReply.c_str();
}
// The timeline: the run goes to virtual moment `atNs` (its first frame there) as a link to it
// would, in place, and plays on (MoveTo tells what the answer means).
EMSCRIPTEN_KEEPALIVE int gw_seek_to(double atNs) { return MoveTo(int64_t(atNs), false); }
// A drag over the timeline: the frame at `atNs`, the run standing still there, its keys kept.
EMSCRIPTEN_KEEPALIVE int gw_scrub_to(double atNs) { return MoveTo(int64_t(atNs), true); }
// The page's button beside a long move's progress: the run stays where it was (Escape).
EMSCRIPTEN_KEEPALIVE void gw_cancel_move() { gDisplay->CancelMove(); }
EMSCRIPTEN_KEEPALIVE const char* gw_keys_received() { return gDisplay->KeysReceived().c_str(); }
// How long the last move in time took to go live, in milliseconds (the seek benchmark's).
EMSCRIPTEN_KEEPALIVE double gw_last_seek_ms() { return double(gDisplay->LastMoveNs()) / 1e6; }
EMSCRIPTEN_KEEPALIVE double gw_picture_ns() { return double(gDisplay->Shown().atNs); }
EMSCRIPTEN_KEEPALIVE double gw_frames_shown() { return double(gDisplay->FramesShown()); }
EMSCRIPTEN_KEEPALIVE int gw_picture_mode() { return gDisplay->Shown().mode; }
EMSCRIPTEN_KEEPALIVE int gw_picture_width() { return gDisplay->Shown().width; }
EMSCRIPTEN_KEEPALIVE int gw_picture_height() { return gDisplay->Shown().height; }
EMSCRIPTEN_KEEPALIVE const uint8_t* gw_picture_pixels() { return gDisplay->Shown().pixels.data(); }
// Red, green and blue of each of the 256 entries, one byte each.
EMSCRIPTEN_KEEPALIVE const uint8_t* gw_picture_palette() {
  static_assert(sizeof(gw::Rgb6) == 3);
  return reinterpret_cast<const uint8_t*>(gDisplay->Shown().palette.data());
}

}  // extern "C"
