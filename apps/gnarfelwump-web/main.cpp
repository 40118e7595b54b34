// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump.html: the demo in a browser page. Wires the web display to the demo, runs it again
// when asked, and reads ?clock=HH:MM:SS.cc from the page's address.
#include <emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ClockOption.h"
#include "common/MomentOption.h"
#include "driver/RunDemo.h"
#include "frontends/host/FrameMoments.h"
#include "frontends/host/Seeking.h"
#include "frontends/runfile/RunFile.h"
#include "frontends/web/MessageText.h"
#include "frontends/web/WebDisplay.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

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
int64_t gSeekStartNs = 0;
const gw::RunModel* gModel = nullptr;
const gw::SeekingDisplay* gSeeking = nullptr;
std::string gReply;  // the text last handed to the page
int64_t gEndShownNs = 0;  // the moment of the last frame of the run that ended

// Copies `text` into the reply, whose buffer stays (the heap in use then does not change with
// the lengths of the texts the page asked for).
void Reply(const std::string& text) {
  if (gReply.capacity() < 4096) gReply.reserve(4096);
  gReply.assign(text);
}

// A parameter of the page's address (malloc'ed UTF-8 of `*bytes` bytes, which may hold a
// zero), or null when there is none.
EM_JS(char*, AddressParameter, (const char* name, int* bytes), {
  var text = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (text === null) return 0;
  var size = lengthBytesUTF8(text) + 1;
  var p = _malloc(size);
  stringToUTF8(text, p, size);
  HEAP32[bytes >> 2] = size - 1;
  return p;
});
EM_JS(void, ShowError, (const char* text), { GwPage.showError(UTF8ToString(text)); });
// Resolves with -1 to play again, or with a moment of the run just ended to go to (the timeline).
EM_ASYNC_JS(double, OfferPlayAgain, (), { return await GwPage.offerPlayAgain(); });

std::optional<std::string> Parameter(const char* name) {
  int bytes = 0;
  char* text = AddressParameter(name, &bytes);
  if (text == nullptr) return std::nullopt;
  std::string value(text, size_t(bytes));
  std::free(text);
  return value;
}

// The machine's observer: the scene times of the test hook and the seeking display's scenes.
class BothObservers : public gw::RunObserver {
 public:
  BothObservers(gw::RunObserver& a, gw::RunObserver& b) : a_(a), b_(b) {}
  void SceneStarts(std::string_view name, int64_t atNs) override {
    a_.SceneStarts(name, atNs);
    b_.SceneStarts(name, atNs);
  }
  void SceneEnds(std::string_view name, int64_t atNs, const gw::Frame& screen) override {
    a_.SceneEnds(name, atNs, screen);
    b_.SceneEnds(name, atNs, screen);
  }

 private:
  gw::RunObserver &a_, &b_;
};

// A link's keys, "NANOSECONDS:BYTES" joined by commas (BYTES as a run file writes them), read
// as the key lines of a run file by the run files' own parser.
std::optional<std::vector<gw::KeyEvent>> LinkKeys(const std::string& text, std::string& problem) {
  std::string run = "gnarfelwump-run 1\nclock 00:00:00.00\n";
  size_t from = 0;
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(from, comma - from);
    const size_t colon = item.find(':');
    if (colon == std::string::npos || item.find_first_of("\n\r") != std::string::npos) {
      problem = "?keys= wants NANOSECONDS:BYTES items joined by commas, not '" + gw::MessageText(item) + "'";
      return std::nullopt;
    }
    item[colon] = ' ';
    run += "key " + item + "\n";
    from = comma + 1;
  }
  run += "end 86400000000000\n";
  try {
    return gw::ParseRunFile(run).keys;
  } catch (const gw::RunFileError& e) {
    problem = "?keys=: key " + std::to_string(e.line - 2) + ": " + gw::MessageText(e.what());
    return std::nullopt;
  }
}

// The page's address for the run `model` at `atNs`: clock, keys and moment, as a link to a
// moment reads them.
std::string MomentQuery(const gw::RunModel& model, int64_t atNs) {
  static const char kHex[] = "0123456789abcdef";
  const int64_t h = model.clockHundredths;
  char text[64];
  std::snprintf(text, sizeof text, "clock=%02d:%02d:%02d.%02d", int(h / 360'000 % 24), int(h / 6000 % 60),
                int(h / 100 % 60), int(h % 100));
  std::string query = text;
  query += "&keys=";
  for (size_t i = 0; i < model.keys.size(); ++i) {
    if (i > 0) query += ',';
    query += std::to_string(model.keys[i].atNs) + ':';
    if (model.keys[i].code.empty()) query += '-';
    for (unsigned char c : model.keys[i].code) {
      query += kHex[c >> 4];
      query += kHex[c & 15];
    }
  }
  // The frame's name, which gives that frame back wherever a moment is read.
  if (const std::optional<std::string> frame = gw::FrameName(atNs)) return query + "&t=" + *frame;
  std::snprintf(text, sizeof text, "&t=%lld.%09lld", static_cast<long long>(atNs / 1'000'000'000),
                static_cast<long long>(atNs % 1'000'000'000));
  return query + text;
}

gw::BrowserModifiers Modifiers(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

// The page's time keys: Shift with a cursor key. The browser keeps every Ctrl, Alt and system
// key chord (Alt+arrows are back and forward), and the demo only ever wants a key, never
// Shift with one.
std::optional<gw::TimeCommand> TimeKey(std::string_view key, gw::BrowserModifiers mods) {
  if (!mods.shift || mods.ctrl || mods.alt || mods.meta) return std::nullopt;
  if (key == "ArrowLeft") return gw::TimeCommand::Back;
  if (key == "ArrowRight") return gw::TimeCommand::Forward;
  if (key == "PageUp") return gw::TimeCommand::PreviousScene;
  if (key == "PageDown") return gw::TimeCommand::NextScene;
  if (key == "Home") return gw::TimeCommand::ToStart;
  return std::nullopt;
}

}  // namespace

extern "C" {

// Called by the page for every key-down: 1 when a key went to the demo, 2 for the page's own
// full-screen key, 3 for the browser's own keys (the page leaves them to the browser), 4 for a
// time key, 0 when nothing did (yet).
EMSCRIPTEN_KEEPALIVE int gw_key_down(const char* key, int modifiers, int repeat, double atMs) {
  if (const std::optional<gw::TimeCommand> command = TimeKey(key, Modifiers(modifiers))) {
    // Held down, a time key moves once: each move plays the run again. Its Shift is its own.
    gDisplay->Keyboard().Chord();
    if (repeat == 0 && gSeeking != nullptr) gDisplay->AddTimeCommand(*command);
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
    Reply(MomentQuery(*gModel, gSeeking ? gSeeking->ShownNs() : gEndShownNs));
  }
  return gReply.c_str();
}
// The timeline: the run goes to virtual moment `atNs` (its first frame there) as a link to it
// would, in place. 0 when no run is playing.
EMSCRIPTEN_KEEPALIVE int gw_seek_to(double atNs) {
  if (!gSeeking || !gSeeking->Live()) return 0;
  gw::SeekTarget target;
  target.atNs = std::max<int64_t>(0, int64_t(atNs));
  gDisplay->SeekTo(target);
  return 1;
}
EMSCRIPTEN_KEEPALIVE const char* gw_keys_received() { return gDisplay->KeysReceived().c_str(); }
// How long the last move in time took to go live, in milliseconds (the seek benchmark's).
EMSCRIPTEN_KEEPALIVE double gw_last_seek_ms() { return double(gDisplay->WentLiveNs() - gSeekStartNs) / 1e6; }
EMSCRIPTEN_KEEPALIVE double gw_picture_ns() { return double(gDisplay->Shown().atNs); }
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

int main() {
  static gw::WebDisplay display;
  gDisplay = &display;

  std::optional<int64_t> fixedClock;
  if (const std::optional<std::string> clockText = Parameter("clock")) {
    fixedClock = gw::ParseClock(*clockText);
    if (!fixedClock) {
      ShowError(gw::ClockProblem(gw::MessageText(*clockText), "?clock=").c_str());
      return 1;
    }
  }
  // A link to a moment: ?clock=...&keys=...&t=SECONDS|frame:N|SCENE, the run up to there and where.
  std::vector<gw::KeyEvent> linkKeys;
  if (const std::optional<std::string> keysText = Parameter("keys"); keysText && !keysText->empty()) {
    std::string problem;
    std::optional<std::vector<gw::KeyEvent>> keys = LinkKeys(*keysText, problem);
    if (!keys) {
      ShowError(problem.c_str());
      return 1;
    }
    linkKeys = std::move(*keys);
  }
  std::optional<gw::SeekTarget> target;
  if (const std::optional<std::string> momentText = Parameter("t")) {
    const std::optional<gw::Moment> moment = gw::ParseMoment(*momentText, gw::SceneNames());
    if (!moment) {
      ShowError(gw::MomentProblem("?t=", gw::MessageText(*momentText), gw::SceneNames()).c_str());
      return 1;
    }
    target.emplace();
    target->atNs = moment->ns.value_or(0);
    const auto scenes = gw::SceneNames();
    if (!moment->scene.empty()) target->scene = size_t(std::find(scenes.begin(), scenes.end(), moment->scene) - scenes.begin());
  }

  std::optional<int64_t> runClock = fixedClock;
  for (;;) {
    gw::MachineSettings settings;
    settings.clockAtStartHundredths = runClock ? *runClock : gw::LocalTimeHundredths();
    gw::RunModel model;
    model.clockHundredths = settings.clockAtStartHundredths;
    model.keys = linkKeys;
    for (;;) {
      gSeekStartNs = gw::PageClock().NowNs();
      gw::SeekingDisplay seeking(display, display, model, nullptr, target, settings.framesPerSecond);
      gw::Machine machine(seeking, settings);
      gSceneTimes.Clear();
      BothObservers observers(gSceneTimes, seeking);
      machine.observer = &observers;
      gMachine = &machine;
      gModel = &model;
      gSeeking = &seeking;
      try {
        gw::RunProgram(machine, gw::RunDemo);
      } catch (const gw::SeekRequest& seek) {
        gSeeking = nullptr;
        target = seek.target;
        continue;
      }
      gSeeking = nullptr;
      gEndShownNs = seeking.ShownNs();
      gLastVirtualNs = machine.Now();
      gMachine = nullptr;
      break;
    }
    display.Finish();
    ++gRunsEnded;
    const double goTo = OfferPlayAgain();
    gModel = nullptr;
    display.Restart();
    if (goTo >= 0) {
      // Back into the run just ended, from the timeline: the same clock and keys.
      runClock = model.clockHundredths;
      linkKeys = model.keys;
      target.emplace();
      target->atNs = int64_t(goTo);
      continue;
    }
    // Playing again starts at the start, with no keys.
    runClock = fixedClock;
    target.reset();
    linkKeys.clear();
  }
}
