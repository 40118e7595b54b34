// SPDX-License-Identifier: GPL-2.0-or-later
// Where the window goes and how large it is: its sizes at start, full screen and back, the whole
// scales of Alt+= and Alt+-, and keeping it on its monitor with its title bar in sight.
#include "frontends/sdl/SdlDisplay.h"

#include <algorithm>
#include <string>

namespace gw {

namespace {

constexpr int kScaleWidth = 320, kScaleHeight = 240;  // a window of scale 1

// A 4:3 window of whole multiples of 320x240 that leaves some of the desktop free.
void WindowedSize(int desktopWidth, int desktopHeight, int& width, int& height) {
  int k = 1;
  while (kScaleWidth * (k + 1) * 10 <= desktopWidth * 8 && kScaleHeight * (k + 1) * 10 <= desktopHeight * 8) ++k;
  width = kScaleWidth * k;
  height = kScaleHeight * k;
}

// The largest whole scale of 320x240 whose window fits in `room`, at least 1.
int LargestScale(int roomWidth, int roomHeight) {
  return std::max(1, std::min(roomWidth / kScaleWidth, roomHeight / kScaleHeight));
}

constexpr int64_t kWindowSizeNs = 2'000'000'000;  // the new size after Alt+= or Alt+-

}  // namespace

// The desktop's bounds on the chosen monitor, and the size of the window out of full screen.
SDL_Rect SdlDisplay::ChooseSizes(const SdlDisplayOptions& options) {
  // Full screen, the window starts as large as the desktop, so that it covers it even where no
  // window manager is there to carry out the full-screen request.
  SDL_Rect desktop{0, 0, windowed_.w, windowed_.h};
  if (SDL_GetDisplayBounds(options.monitor, &desktop) == 0) {
    WindowedSize(desktop.w, desktop.h, windowed_.w, windowed_.h);
  }
  SDL_Rect usable = desktop;
  if (SDL_GetDisplayUsableBounds(options.monitor, &usable) != 0) usable = desktop;
  if (options.windowScale > 0) {
    const int k = std::min(options.windowScale, LargestScale(usable.w, usable.h));
    windowed_.w = kScaleWidth * k;
    windowed_.h = kScaleHeight * k;
  } else if (options.windowSize) {
    // Shrunk to the monitor's room, keeping its shape.
    auto [w, h] = *options.windowSize;
    if (w > usable.w || h > usable.h) {
      const double shrink = std::min(double(usable.w) / w, double(usable.h) / h);
      w = std::max(1, int(w * shrink));
      h = std::max(1, int(h * shrink));
    }
    windowed_.w = w;
    windowed_.h = h;
  }
  windowed_.x = windowed_.y = int(SDL_WINDOWPOS_CENTERED_DISPLAY(options.monitor));
  return desktop;
}

void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& event) {
  windowChangedAtNs_ = Clock().RealNow();
  switch (event.event) {
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_MOVED:
      // Any size the user or the window manager gives: the picture is laid out in it. A plain
      // window's size and place are kept for coming back from full screen.
      if (!fullscreen_ &&
          (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0) {
        SDL_Rect now{};
        SDL_GetWindowPosition(window_, &now.x, &now.y);
        SDL_GetWindowSize(window_, &now.w, &now.h);
        const SDL_Rect wanted = placing_ ? OnMonitor(*placing_) : now;
        if (SDL_RectEquals(&now, &wanted) || ++placingTries_ > 3) {
          placing_.reset();
          windowed_ = now;
        } else {
          // Asked again, a few times at most, now that the frame counts.
          SDL_SetWindowSize(window_, wanted.w, wanted.h);
          SDL_SetWindowPosition(window_, wanted.x, wanted.y);
        }
      }
      if (event.event == SDL_WINDOWEVENT_RESIZED) WholeWindowAgain();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED: WholeWindowAgain(); break;
    case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
    default: break;
  }
}

void SdlDisplay::WholeWindowAgain() {
  redraw_ = true;
  cpuSurface_ = nullptr;  // the black around the picture too
}

void SdlDisplay::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    // The window as it is now is the one to come back to.
    windowedMaximized_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
    if (!windowedMaximized_) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
      SDL_SetWindowPosition(window_, desktop.x, desktop.y);
      SDL_SetWindowSize(window_, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    if (windowedMaximized_) {
      SDL_MaximizeWindow(window_);
    } else {
      PlaceWindow(windowed_);
    }
    SDL_ShowCursor(SDL_ENABLE);
  }
  WholeWindowAgain();
}

SDL_Rect SdlDisplay::UsableArea() const {
  const int monitor = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect area{0, 0, windowed_.w, windowed_.h};
  if (SDL_GetDisplayUsableBounds(monitor, &area) != 0) SDL_GetDisplayBounds(monitor, &area);
  return area;
}

void SdlDisplay::Borders(int& top, int& left, int& bottom, int& right) const {
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
}

SDL_Rect SdlDisplay::OnMonitor(SDL_Rect place) const {
  const SDL_Rect area = UsableArea();
  int top = 0, left = 0, bottom = 0, right = 0;
  Borders(top, left, bottom, right);
  const int roomWidth = std::max(1, area.w - left - right), roomHeight = std::max(1, area.h - top - bottom);
  const int w = std::clamp(place.w, 1, roomWidth), h = std::clamp(place.h, 1, roomHeight);
  const int lowestX = area.x + left, lowestY = area.y + top;
  int x = SDL_WINDOWPOS_ISCENTERED(place.x) ? lowestX + (roomWidth - w) / 2 : place.x;
  int y = SDL_WINDOWPOS_ISCENTERED(place.y) ? lowestY + (roomHeight - h) / 2 : place.y;
  // The whole window on the monitor, title bar included.
  x = std::clamp(x, lowestX, lowestX + roomWidth - w);
  y = std::clamp(y, lowestY, lowestY + roomHeight - h);
  return {x, y, w, h};
}

void SdlDisplay::PlaceWindow(SDL_Rect place) {
  const SDL_Rect at = OnMonitor(place);
  SDL_SetWindowSize(window_, at.w, at.h);
  SDL_SetWindowPosition(window_, at.x, at.y);
  placing_ = place;
  placingTries_ = 0;
}

void SdlDisplay::StepWindowScale(int step) {
  const SDL_Rect area = UsableArea();
  int top = 0, left = 0, bottom = 0, right = 0;
  Borders(top, left, bottom, right);
  const int most = LargestScale(area.w - left - right, area.h - top - bottom);
  // From the window's size out of full screen and maximised.
  const Uint32 flags = SDL_GetWindowFlags(window_);
  SDL_Rect from = windowed_;
  if (!fullscreen_ && (flags & SDL_WINDOW_MAXIMIZED) == 0) {
    SDL_GetWindowPosition(window_, &from.x, &from.y);
    SDL_GetWindowSize(window_, &from.w, &from.h);
  }
  int k = 0;
  if (step > 0) {
    // The smallest scale larger than the window, or 1 after the largest.
    k = 1;
    while (kScaleWidth * k <= from.w && kScaleHeight * k <= from.h) ++k;
    if (k > most) k = 1;
  } else {
    // The largest scale smaller than the window, or the largest after 1.
    k = most;
    while (k >= 1 && !(kScaleWidth * k < from.w && kScaleHeight * k < from.h)) --k;
    if (k < 1) k = most;
  }
  if (fullscreen_) {
    fullscreen_ = false;
    SDL_SetWindowFullscreen(window_, 0);
    SDL_ShowCursor(SDL_ENABLE);
  } else if ((flags & SDL_WINDOW_MAXIMIZED) != 0) {
    SDL_RestoreWindow(window_);
  }
  windowedMaximized_ = false;
  // Around the same middle, where it was placed; in the middle of the monitor otherwise.
  SDL_Rect place{from.x, from.y, kScaleWidth * k, kScaleHeight * k};
  if (!SDL_WINDOWPOS_ISCENTERED(from.x)) {
    place.x = from.x + (from.w - place.w) / 2;
    place.y = from.y + (from.h - place.h) / 2;
  }
  PlaceWindow(place);
  ShowText(Overlay::Slot::Hint,
           {"Window " + std::to_string(place.w) + "x" + std::to_string(place.h) + " (" + std::to_string(k) + "x)"},
           kWindowSizeNs);
  WholeWindowAgain();
}

}  // namespace gw
