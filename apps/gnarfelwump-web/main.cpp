// SPDX-License-Identifier: GPL-2.0-or-later
// gnarfelwump.html: the demo in a browser page. Reads the page's address (?clock=, and a link's
// keys= and t=), plays the run, and plays again when asked.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PageHooks.h"
#include "common/ClockOption.h"
#include "common/MomentLink.h"
#include "common/MomentOption.h"
#include "driver/RunDemo.h"
#include "frontends/web/MessageText.h"

namespace {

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

std::optional<std::string> Parameter(const char* name) {
  int bytes = 0;
  char* text = AddressParameter(name, &bytes);
  if (text == nullptr) return std::nullopt;
  std::string value(text, size_t(bytes));
  std::free(text);
  return value;
}

std::string PageMessageText(std::string_view text) { return gw::MessageText(text); }

// A moment the run never reaches (it ends first, or never plays that scene).
std::string PastTheEnd(const gw::SeekTarget& target, int64_t endNs) {
  char text[96];
  if (target.scene) {
    std::snprintf(text, sizeof text, "%.*s", int(gw::SceneNames()[*target.scene].size()),
                  gw::SceneNames()[*target.scene].data());
  } else {
    std::snprintf(text, sizeof text, "%.3f s", double(target.atNs) / 1e9);
  }
  std::string moment = text;
  std::snprintf(text, sizeof text, "%.3f s", double(endNs) / 1e9);
  return "?t=: " + moment + " is past the end of this run, which ends at " + text +
         " (without t= it plays from the start)";
}

}  // namespace

int main() {
  static gw::WebDisplay display;
  gw::page::Serve(display);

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
    std::optional<std::vector<gw::KeyEvent>> keys = gw::LinkKeys(*keysText, problem, PageMessageText);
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
  bool aimedByLink = target.has_value();  // the run now playing is aimed at the link's t=
  for (;;) {
    gw::LiveRunSettings settings;
    settings.machine.clockAtStartHundredths = runClock ? *runClock : gw::LocalTimeHundredths();
    gw::RunModel model;
    model.clockHundredths = settings.machine.clockAtStartHundredths;
    model.keys = linkKeys;
    gw::page::PagePass pass(model, aimedByLink);
    gw::PlayLive(display, model, settings, target, pass);
    if (pass.PastTheEndAtNs()) {
      // The moment lies past the run's end: nothing was shown, and the page says why.
      ShowError(PastTheEnd(*pass.Target(), *pass.PastTheEndAtNs()).c_str());
      return 1;
    }
    aimedByLink = false;
    const double goTo = gw::page::EndOfRun();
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
