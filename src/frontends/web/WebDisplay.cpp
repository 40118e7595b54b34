// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/web/WebDisplay.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "frontends/presentation/Colours.h"
#include "frontends/presentation/PictureLayout.h"

namespace gw {

namespace {

// The page's side (page.js) of the display.
EM_JS(double, PageNowMs, (), { return GwPage.now(); });
EM_JS(int, PageCanvasWidth, (), { return GwPage.canvasWidth(); });
EM_JS(int, PageCanvasHeight, (), { return GwPage.canvasHeight(); });
EM_JS(int, PageTakeResize, (), { return GwPage.takeResize() ? 1 : 0; });
// The largest picture the canvas is asked to hold on a side, before its one linear step.
EM_JS(int, PageLargestUpscale, (), { return GwPage.largestUpscale(); });
EM_JS(void, PageDraw, (const uint8_t* rgba, int width, int height, int x, int y, int rectWidth, int rectHeight,
                       int upWidth, int upHeight),
      { GwPage.draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight); });
// Resolves at the first refresh at or after `untilMs` on the page's clock, or, with `onKey`,
// at the next key-down.
EM_JS(void, PageSetTitle, (const char* text), { document.title = UTF8ToString(text); });
EM_ASYNC_JS(void, PageWait, (double untilMs, int onKey), { await GwPage.wait(untilMs, onKey !== 0); });

}  // namespace

int64_t PageClock::NowNs() { return int64_t(PageNowMs() * 1e6); }

namespace {

PageClock& ThePageClock() {
  static PageClock clock;
  return clock;
}

}  // namespace

WebDisplay::WebDisplay() : LivePlayer(ThePageClock()) { AlwaysShowPosition(); }

void WebDisplay::PositionChanged() {
  // What the page shows first, the page's name last, as browsers' tabs cut titles at the end.
  std::string title = PositionText();
  if (const std::string paused = PausedText(); !paused.empty()) title += " (" + paused + ")";
  title = title.empty() ? "Gnarfelwump" : title + " \u00b7 Gnarfelwump";
  PageSetTitle(title.c_str());
}

void WebDisplay::Show(const Frame& frame, bool afterMove) {
  ++framesShown_;
  leftOut_.reset();
  if (!afterMove && shownAny_ && shown_.SamePicture(frame)) return;
  shown_ = OwnedFrame::Of(frame);
  shownAny_ = true;
  dirty_ = true;
}

void WebDisplay::Given(const KeyEvent& key) {
  keysReceived_ += std::to_string(key.atNs) + (key.code.empty() ? " 0\n" : " 1\n");
}

void WebDisplay::Flush() {
  if (dirty_ || PageTakeResize()) Draw();
}

void WebDisplay::Finish() {
  if (leftOut_ && !(shownAny_ && shown_.SamePicture(leftOut_->View()))) {
    shown_ = std::move(*leftOut_);
    shownAny_ = true;
    dirty_ = true;
  }
  leftOut_.reset();
  Flush();
}

void WebDisplay::GoLiveAt(int64_t atNs, bool paused) {
  lastMoveNs_ = Clock().RealNow() - moveStartNs_;
  LivePlayer::GoLiveAt(atNs, paused);
}

std::optional<TimeCommand> WebDisplay::TakeTimeCommand() {
  std::optional<TimeCommand> command = LivePlayer::TakeTimeCommand();
  if (command) moveStartNs_ = Clock().RealNow();
  return command;
}

void WebDisplay::Restart() {
  LivePlayer::Restart();
  keysReceived_.clear();
}

void WebDisplay::TakeEvents() {
  // The page's keys, commands and the timeline's moves came in through its hooks.
}

void WebDisplay::SleepUntil(std::optional<int64_t> realNs, bool wakeOnKey) {
  // Each refresh shows the latest picture. Paused, the page looks again a while later.
  Flush();
  const int64_t until = realNs ? *realNs : Clock().RealNow() + 100'000'000;
  PageWait(double(until) / 1e6, wakeOnKey ? 1 : 0);
}

void WebDisplay::Draw() {
  dirty_ = false;
  if (!shownAny_) return;
  std::array<uint32_t, 256> colour{};
  for (size_t i = 0; i < colour.size(); ++i) {
    const Rgb6 c = shown_.palette[i];
    // The canvas takes bytes R, G, B, A; in a little-endian word that is A B G R.
    colour[i] = 0xFF000000u | uint32_t(Expand6(c.b)) << 16 | uint32_t(Expand6(c.g)) << 8 | Expand6(c.r);
  }
  rgba_.resize(shown_.pixels.size() * 4);
  for (size_t i = 0; i < shown_.pixels.size(); ++i) {
    const uint32_t c = colour[shown_.pixels[i]];
    std::memcpy(&rgba_[i * 4], &c, 4);
  }
  const PictureLayout layout =
      PictureLayout::For(shown_.width, shown_.height, PageCanvasWidth(), PageCanvasHeight(),
                         PageLargestUpscale());
  PageDraw(rgba_.data(), shown_.width, shown_.height, layout.x, layout.y, layout.width, layout.height,
           shown_.width * layout.scaleX, shown_.height * layout.scaleY);
}

}  // namespace gw
