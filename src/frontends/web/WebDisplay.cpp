// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/web/WebDisplay.h"

#include <emscripten.h>

#include <array>
#include <cstring>

#include "frontends/presentation/Colours.h"
#include "frontends/presentation/PictureLayout.h"

namespace gw {

namespace {

// The largest picture the canvas is asked to hold on a side, before its one linear step.
constexpr int kMaxUpscaled = 8192;

// The page's side (page.js) of the display.
EM_JS(double, PageNowMs, (), { return GwPage.now(); });
EM_JS(int, PageCanvasWidth, (), { return GwPage.canvasWidth(); });
EM_JS(int, PageCanvasHeight, (), { return GwPage.canvasHeight(); });
EM_JS(int, PageTakeResize, (), { return GwPage.takeResize() ? 1 : 0; });
EM_JS(void, PageDraw, (const uint8_t* rgba, int width, int height, int x, int y, int rectWidth, int rectHeight,
                       int upWidth, int upHeight),
      { GwPage.draw(rgba, width, height, x, y, rectWidth, rectHeight, upWidth, upHeight); });
// Resolves at the first refresh at or after `untilMs` on the page's clock, or, with `onKey`,
// at the next key-down.
EM_ASYNC_JS(void, PageWait, (double untilMs, int onKey), { await GwPage.wait(untilMs, onKey !== 0); });

}  // namespace

WebDisplay::WebDisplay() = default;

int64_t WebDisplay::RealNow() { return int64_t(PageNowMs() * 1e6); }

void WebDisplay::Present(const Frame& frame) {
  const FramePacer::Plan plan = pacer_.PlanFrame(frame.atNs, RealNow());
  WaitUntilReal(plan.showAtRealNs, false);
  if (!plan.show) return;
  if (shownAny_ && shown_.SamePicture(frame)) return;
  shown_ = OwnedFrame::Of(frame);
  shownAny_ = true;
  dirty_ = true;
}

std::optional<KeyEvent> WebDisplay::NextKeyEvent(int64_t untilNs) {
  if (!pacer_.Started()) pacer_.Start(untilNs, RealNow());
  const int64_t realUntil = pacer_.RealFor(untilNs);
  WaitUntilReal(realUntil, true);
  std::deque<PageKeyboard::Key>& keys = keyboard_.Keys();
  if (keys.empty() || keys.front().realNs > realUntil) return std::nullopt;
  KeyEvent key{pacer_.VirtualFor(keys.front().realNs), std::move(keys.front().code)};
  keys.pop_front();
  keysReceived_ += std::to_string(key.atNs) + (key.code.empty() ? " 0\n" : " 1\n");
  return key;
}

void WebDisplay::Flush() {
  if (dirty_ || PageTakeResize()) Draw();
}

void WebDisplay::Restart() {
  pacer_ = FramePacer();
  keyboard_.Clear();
  keysReceived_.clear();
}

void WebDisplay::WaitUntilReal(int64_t realNs, bool untilKey) {
  for (;;) {
    const std::deque<PageKeyboard::Key>& keys = keyboard_.Keys();
    if (untilKey && !keys.empty() && keys.front().realNs <= realNs) return;
    if (RealNow() >= realNs) return;
    Flush();
    PageWait(double(realNs) / 1e6, untilKey ? 1 : 0);
  }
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
      PictureLayout::For(shown_.width, shown_.height, PageCanvasWidth(), PageCanvasHeight(), kMaxUpscaled);
  PageDraw(rgba_.data(), shown_.width, shown_.height, layout.x, layout.y, layout.width, layout.height,
           shown_.width * layout.scaleX, shown_.height * layout.scaleY);
}

}  // namespace gw
