// SPDX-License-Identifier: GPL-2.0-or-later
// A move that plays the run on unseen for a while (a first visit far ahead): how far it has
// come, over the last picture and in the title, and Escape, which cancels it.
#include "frontends/sdl/SdlDisplay.h"

namespace gw {

namespace {

constexpr int kBarColumns = 32;

}  // namespace

void SdlDisplay::ShowProgress(const MoveProgress& progress) {
  const std::string text = progress.Text();
  std::vector<std::string> lines{text};
  if (const std::optional<double> share = progress.Share()) lines.push_back(ProgressBar(*share, kBarColumns));
  if (progress.cancellable) {
    lines.emplace_back(progress.shownBefore ? "Esc: stay where you were" : "Esc: play from the start");
  }
  ShowText(Overlay::Slot::Progress, std::move(lines));
  // Before the first picture, over a black one of the screen's first size, never shown as a
  // picture of the run (nor in a screenshot).
  if (!shownAny_ && shown_.pixels.empty()) {
    shown_.width = 320;
    shown_.height = 200;
    shown_.pixels.assign(size_t(shown_.width) * size_t(shown_.height), 0);
  }
  progressTitle_ = text + (progress.cancellable ? " (Esc cancels)" : "");
  UpdateTitle();
  if (overlay_.Expire(Clock().RealNow())) redraw_ = true;
  UpdateTimeline();
  if (redraw_) Draw();
}

void SdlDisplay::ProgressOver() {
  HideText(Overlay::Slot::Progress);
  progressTitle_.clear();
  UpdateTitle();
}

bool SdlDisplay::CancelKey(const SDL_KeyboardEvent& key) {
  constexpr uint16_t kModifiers = KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_GUI;
  if (!MovingUnseen() || key.keysym.sym != SDLK_ESCAPE || (key.keysym.mod & kModifiers) != 0) return false;
  if (key.repeat == 0) CancelMove();
  return true;
}

}  // namespace gw
