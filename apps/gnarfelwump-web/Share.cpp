// SPDX-License-Identifier: GPL-2.0-or-later
// The page's saving and opening: the picture shown (4:3 as the render's frames, or the screen's
// own pixels), the run file of the run played, and a run file to play.
#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PageRun.h"
#include "frontends/capture/Scaling.h"
#include "frontends/runfile/RunFile.h"
#include "frontends/web/MessageText.h"

namespace {

std::string gText;  // the text last handed to the page
std::optional<gw::SharpScaler> gScaler;

const char* Hand(std::string text) {
  gText = std::move(text);
  return gText.c_str();
}

}  // namespace

extern "C" {

// The run file of the run shown: its keys up to the frame shown and `quit` there, or `end` where
// a run that ended by itself ended. "" while there is no picture of the run's own.
EMSCRIPTEN_KEEPALIVE const char* gw_run_file() {
  const gw::RunModel* model = gw::page::Run();
  const std::optional<int64_t> shownNs = gw::page::ShownNs();
  if (model == nullptr || !shownNs) return Hand("");
  gw::RunRecord run;
  run.clockHundredths = model->clockHundredths;
  if (const std::optional<int64_t> endNs = gw::page::EndedNs()) {
    run.keys = model->keys;
    run.endNs = *endNs;
  } else {
    // Keys after the frame shown changed nothing seen yet.
    for (const gw::KeyEvent& key : model->keys) {
      if (key.atNs <= *shownNs) run.keys.push_back(key);
    }
    run.quit = true;
    run.endNs = *shownNs;
  }
  return Hand(gw::RunFileText(run));
}

// Takes the text of a run file to play from its start at the next move in time, as a replay
// (its keys stay, wherever the timeline goes). "" when it is a run file, else what is wrong.
EMSCRIPTEN_KEEPALIVE const char* gw_open_run(const char* text, int bytes) {
  try {
    const gw::RunRecord run = gw::ParseRunFile(std::string_view(text, size_t(bytes)));
    gw::RunModel model;
    model.clockHundredths = run.clockHundredths;
    model.keys = run.keys;
    model.replay = true;
    gw::page::PlayNext(std::move(model));
    return Hand("");
  } catch (const gw::RunFileError& e) {
    const std::string where = e.line > 0 ? "line " + std::to_string(e.line) + ": " : "";
    return Hand("not a run file: " + where + gw::MessageText(e.what(), 200));
  }
}

// The moment of the frame shown (the link's), or -1 while there is none of the run's own.
EMSCRIPTEN_KEEPALIVE double gw_shown_ns() {
  const std::optional<int64_t> ns = gw::page::ShownNs();
  return ns ? double(*ns) : -1;
}

// 1 while a run file the page opened plays (the visitor's keys are not its own), else 0.
EMSCRIPTEN_KEEPALIVE int gw_replaying() {
  const gw::RunModel* model = gw::page::Run();
  return model != nullptr && model->replay && !gw::page::EndedNs() ? 1 : 0;
}

// The picture shown as the render's PNG frames have it: `width` x `height` RGB, sharply scaled
// to 4:3. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* gw_picture_sharp(int width, int height) {
  if (!gScaler || gScaler->Width() != width || gScaler->Height() != height) gScaler.emplace(width, height);
  return gScaler->Scale(gw::page::Display().Shown().View()).data();
}

// The entries of the shown picture's palette in use (16 or 256), as its indexed PNG holds them.
EMSCRIPTEN_KEEPALIVE int gw_picture_palette_size() { return gw::page::Display().Shown().paletteSize; }

}  // extern "C"
