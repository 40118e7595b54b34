// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump.html: the demo in a browser page. Wires the web display to the demo, runs it again
// when asked, and reads ?clock=HH:MM:SS.cc from the page's address.
#include <emscripten.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ClockOption.h"
#include "common/MomentOption.h"
#include "driver/RunDemo.h"
#include "frontends/host/Seeking.h"
#include "frontends/runfile/RunFile.h"
#include "frontends/web/MessageText.h"
#include "frontends/web/WebDisplay.h"
#include "screen/Machine.h"
#include "screen/RunControl.h"

namespace {

// Each scene's start and end, for the page's test hook: "name start-ns end-ns" lines.
class SceneTimes : public gw::RunObserver {
 public:
  void SceneStarts(std::string_view, int64_t atNs) override { startNs_ = atNs; }
  void SceneEnds(std::string_view name, int64_t atNs, const gw::Frame&) override {
    text += std::string(name) + " " + std::to_string(startNs_) + " " + std::to_string(atNs) + "\n";
  }
  std::string text;

 private:
  int64_t startNs_ = 0;
};

gw::WebDisplay* gDisplay = nullptr;
SceneTimes gSceneTimes;
gw::Machine* gMachine = nullptr;
int64_t gLastVirtualNs = 0;
int gRunsEnded = 0;
int64_t gSeekStartNs = 0;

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
EM_ASYNC_JS(void, OfferPlayAgain, (), { await GwPage.offerPlayAgain(); });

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

gw::BrowserModifiers Modifiers(int bits) {
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

}  // namespace

extern "C" {

// Called by the page for every key-down: 1 when a key went to the demo, 2 for the page's own
// full-screen key, 3 for the browser's own keys (the page leaves them to the browser), 0 when
// nothing did (yet).
EMSCRIPTEN_KEEPALIVE int gw_key_down(const char* key, int modifiers, int repeat, double atMs) {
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
  gw::PageKeyboard& keyboard = gDisplay->Keyboard();
  const size_t before = keyboard.Keys().size();
  keyboard.KeyUp(key);
  return keyboard.Keys().size() > before ? 1 : 0;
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
  // A link to a moment: ?clock=...&keys=...&t=SECONDS|SCENE, the run up to there and where.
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

  for (;;) {
    gw::MachineSettings settings;
    settings.clockAtStartHundredths = fixedClock ? *fixedClock : gw::LocalTimeHundredths();
    gw::RunModel model;
    model.clockHundredths = settings.clockAtStartHundredths;
    model.keys = linkKeys;
    for (;;) {
      gSeekStartNs = gw::PageClock().NowNs();
      gw::SeekingDisplay seeking(display, display, model, nullptr, target, settings.framesPerSecond);
      gw::Machine machine(seeking, settings);
      gSceneTimes.text.clear();
      BothObservers observers(gSceneTimes, seeking);
      machine.observer = &observers;
      gMachine = &machine;
      try {
        gw::RunProgram(machine, gw::RunDemo);
      } catch (const gw::SeekRequest& seek) {
        target = seek.target;
        continue;
      }
      gLastVirtualNs = machine.Now();
      gMachine = nullptr;
      break;
    }
    display.Finish();
    ++gRunsEnded;
    OfferPlayAgain();
    display.Restart();
    // Playing again starts at the start, with no keys.
    target.reset();
    linkKeys.clear();
  }
}
