// SPDX-License-Identifier: GPL-2.0-or-later
// The window's life: opening it on a real display, closing it, and what it gives the live player
// (its events, its picture, its sleep, its title).
#include "frontends/sdl/SdlDisplay.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "frontends/sdl/XErrorsWhileClosing.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

namespace {

// The host's steady clock, which every window shares.
SteadyClock& HostClock() {
  static SteadyClock clock;
  return clock;
}

// Whether an OpenGL renderer draws through a software rasterizer.
bool RasterizesInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

bool Named(const char* name, const char* wanted) { return name != nullptr && SDL_strcasecmp(name, wanted) == 0; }

// Why no display could be opened, in the user's terms (SDL only says "x11 not available").
std::string NoDisplayReason() {
  const char* x = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  std::string reason;
  if (x == nullptr || *x == '\0') {
    reason = "DISPLAY is not set";
  } else {
    reason = std::string("cannot open display ") + x;
  }
  if (wayland != nullptr && *wayland != '\0') reason += std::string("; cannot connect to Wayland display ") + wayland;
  return reason;
}

// Starts SDL's video on a real display. SDL falls back to drivers that draw nowhere (offscreen,
// dummy); the player would then play unseen, so those count as no display. A driver the user
// names in SDL_VIDEODRIVER is taken as it is; an empty one names none.
void InitVideo() {
  if (const char* chosen = SDL_getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw NoDisplayError(SDL_GetError());
    return;
  }
  const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || Named(driver, "offscreen") || Named(driver, "dummy") || Named(driver, "evdev")) continue;
    // Without a runtime folder there is no Wayland socket, and the attempt only prints noise.
    if (Named(driver, "wayland") && (runtimeDir == nullptr || *runtimeDir == '\0')) continue;
    // Above the environment, where an empty SDL_VIDEODRIVER would let SDL pick any driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
  }
  throw NoDisplayError(NoDisplayReason());
}

}  // namespace

SdlDisplay::SdlDisplay(SdlDisplayOptions options)
    : PlayerWindow(HostClock()), fullscreen_(options.fullscreen), integerScale_(options.integerScale) {
  // SIGINT and SIGTERM are ours (StopSignals); a demo keeps its full screen when focus goes.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  CatchXErrors();
  InitVideo();
  const int monitors = SDL_GetNumVideoDisplays();
  if (options.monitor >= monitors) {
    SDL_Quit();
    throw NoSuchMonitorError("--display " + std::to_string(options.monitor) + ": " +
                             (monitors == 1 ? std::string("there is only one monitor, 0")
                                            : "there are " + std::to_string(monitors) + " monitors, 0 to " +
                                                  std::to_string(monitors - 1)));
  }
  const SDL_Rect desktop = ChooseSizes(options);
  if (fullscreen_) {
    window_ = SDL_CreateWindow("Gnarfelwump", desktop.x, desktop.y, desktop.w, desktop.h,
                               SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  } else {
    window_ = SDL_CreateWindow("Gnarfelwump", windowed_.x, windowed_.y, windowed_.w, windowed_.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  }
  if (window_ == nullptr) {
    std::string error = SDL_GetError();
    SDL_Quit();
    throw NoDisplayError(error);
  }
  // The graphics card scales the picture where there is one. Where its rasterizer is software
  // (virtual machines, remote or virtual displays), the picture is scaled here in one pass and
  // written straight into the window's framebuffer: many times cheaper than rasterizing it.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ && (SDL_RenderTargetSupported(renderer_) != SDL_TRUE || RasterizesInSoftware(renderer_))) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (renderer_ == nullptr) {
    scaleOnCpu_ = true;
    // The window system's own framebuffer, not a texture that a rasterizer draws again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(window_) == nullptr) {
      std::string error = SDL_GetError();
      SDL_DestroyWindow(window_);
      SDL_Quit();
      throw std::runtime_error("cannot draw in the window (" + error + ")");
    }
  } else {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0 && info.max_texture_height > 0) {
      maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    }
  }
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  DrawBlack();
}

SdlDisplay::~SdlDisplay() {
  ClosingWindow();
  DropOverlayTextures();
  if (upscaled_) SDL_DestroyTexture(upscaled_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
  RestoreXErrors();
}

bool SdlDisplay::QuitRequested() { return closed_ || StopSignal() != 0; }

void SdlDisplay::TakeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

void SdlDisplay::SleepUntil(std::optional<int64_t> realNs, bool) {
  SDL_Event event;
  // Paused, the window waits for its events; a while at most, for the signals.
  const int64_t rest = realNs ? *realNs - Clock().RealNow() : 100'000'000;
  if (rest >= 1'000'000) {
    // Sleeps in the event queue: a key or a window event wakes it at once.
    if (SDL_WaitEventTimeout(&event, int(std::min<int64_t>(rest / 1'000'000, 1000)))) HandleEvent(event);
  } else if (rest > 0) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(rest));
  }
}

void SdlDisplay::Show(const Frame& frame, bool afterMove) {
  if (afterMove) {
    // On screen now, with the screenshots asked for before it came.
    Keep(frame);
    Draw();
    TakeScreenshotsDue();
    return;
  }
  if (!redraw_ && shownAny_ && shown_.SamePicture(frame)) return;
  Keep(frame);
  Draw();
}

void SdlDisplay::BetweenWaits() {
  TakeScreenshotsDue();
  UpdateTimeline();
  // The window and the texts over the picture are kept up while the demo waits, too.
  if (overlay_.Expire(Clock().RealNow())) redraw_ = true;
  if (redraw_) Draw();
}

std::optional<int64_t> SdlDisplay::OwnDeadline() {
  std::optional<int64_t> at = keys_.SettleDeadline();
  if (std::optional<int64_t> textGoes = overlay_.NextExpiry()) at = at ? std::min(*at, *textGoes) : *textGoes;
  return at;
}

void SdlDisplay::PositionChanged() {
  UpdateTitle();
  // With or without the paused label, which says what paused the run.
  if (Paused() != labelPaused_ || PausedByStep() != labelStep_) WholeWindowAgain();
  labelPaused_ = Paused();
  labelStep_ = PausedByStep();
}

void SdlDisplay::ShowProblem(const std::string& problem) {
  problem_ = problem;
  UpdateTitle();
}

void SdlDisplay::UpdateTitle() {
  std::string title = "Gnarfelwump";
  if (!progressTitle_.empty()) {
    title += ": " + progressTitle_;
  } else if (const std::string position = PositionText(); !position.empty()) {
    title += ": " + position;
  }
  if (PausedByStep()) {
    title += " (paused by a frame step: Ctrl+P or Alt+Pause plays on)";
  } else if (Paused()) {
    title += " (paused: Ctrl+P or Alt+Pause resumes)";
  }
  if (!problem_.empty()) title += " - " + problem_;
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlDisplay::ShowText(Overlay::Slot slot, std::vector<std::string> lines, std::optional<int64_t> forNs) {
  overlay_.Show(slot, std::move(lines), forNs ? std::optional<int64_t>(Clock().RealNow() + *forNs) : std::nullopt);
  redraw_ = true;
}

void SdlDisplay::HideText(Overlay::Slot slot) {
  if (!overlay_.Showing(slot)) return;
  overlay_.Hide(slot);
  redraw_ = true;
}

std::unique_ptr<PlayerWindow> OpenPlayerWindow(SdlDisplayOptions options) {
  return std::make_unique<SdlDisplay>(options);
}

}  // namespace gw
