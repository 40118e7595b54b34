// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "frontends/presentation/Colours.h"
#include "frontends/sdl/XErrorsWhileClosing.h"
#include "frontends/signals/StopSignals.h"

namespace gw {

namespace {

// A 4:3 window of whole multiples of 320x240 that leaves some of the desktop free.
void WindowedSize(int desktopWidth, int desktopHeight, int& width, int& height) {
  int k = 1;
  while (320 * (k + 1) * 10 <= desktopWidth * 8 && 240 * (k + 1) * 10 <= desktopHeight * 8) ++k;
  width = 320 * k;
  height = 240 * k;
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

SdlDisplay::SdlDisplay(SdlDisplayOptions options) : fullscreen_(options.fullscreen) {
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
  // Full screen, the window starts as large as the desktop, so that it covers it even where no
  // window manager is there to carry out the full-screen request.
  SDL_Rect desktop{0, 0, windowedWidth_, windowedHeight_};
  if (SDL_GetDisplayBounds(options.monitor, &desktop) == 0) {
    WindowedSize(desktop.w, desktop.h, windowedWidth_, windowedHeight_);
  }
  if (fullscreen_) {
    window_ = SDL_CreateWindow("Gnarfelwump", desktop.x, desktop.y, desktop.w, desktop.h,
                               SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  } else {
    window_ = SDL_CreateWindow("Gnarfelwump", SDL_WINDOWPOS_CENTERED_DISPLAY(options.monitor),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(options.monitor), windowedWidth_, windowedHeight_,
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
  if (upscaled_) SDL_DestroyTexture(upscaled_);
  if (picture_) SDL_DestroyTexture(picture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
  RestoreXErrors();
}

bool SdlDisplay::QuitRequested() { return closed_ || StopSignal() != 0; }

void SdlDisplay::Present(const Frame& frame) {
  if (showAtOnce_) {
    // The first frame after a move in time, paused or not.
    showAtOnce_ = false;
    pacing_.PlanFrame(frame.atNs);
    Keep(frame);
    Draw();
  }
  WaitUntil(std::nullopt, false);  // takes what has come in
  if (QuitRequested() || !timeCommands_.empty()) return;
  const bool show = pacing_.PlanFrame(frame.atNs);
  WaitUntil(frame.atNs, false);
  if (QuitRequested() || !timeCommands_.empty() || !show) return;
  if (!redraw_ && shownAny_ && shown_.SamePicture(frame)) return;
  Keep(frame);
  Draw();
}

std::optional<KeyEvent> SdlDisplay::NextKeyEvent(int64_t untilNs) {
  WaitUntil(untilNs, true);
  if (!timeCommands_.empty()) return std::nullopt;
  std::deque<HostKey>& settled = keys_.Keys();
  const std::optional<int64_t> atNs =
      pacing_.KeyBy(settled.empty() ? std::nullopt : std::optional<int64_t>(settled.front().realNs), untilNs);
  if (!atNs) return std::nullopt;
  KeyEvent key{*atNs, std::move(settled.front().code)};
  settled.pop_front();
  return key;
}

void SdlDisplay::WaitUntil(std::optional<int64_t> untilNs, bool untilKey) {
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    if (QuitRequested() || !timeCommands_.empty()) return;
    if (pacing_.Paused()) {
      // Nothing moves: only the window and the player's own keys are served.
      if (redraw_) Draw();
      if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
      continue;
    }
    if (!untilNs) return;
    const int64_t realNs = pacing_.RealFor(*untilNs);
    const int64_t now = pacing_.RealNow();
    keys_.Settle(now);
    if (QuitRequested()) return;
    if (untilKey && !keys_.Keys().empty() && pacing_.KeyMoment(keys_.Keys().front().realNs) <= *untilNs) return;
    // A key that went down in time but waits for its text is worth the few milliseconds.
    const bool keyUnsettled = untilKey && keys_.WaitingFor(realNs);
    if (now >= realNs && !keyUnsettled) return;
    // Both moments lie ahead: a key past its wait has just been settled.
    int64_t wakeAt = keyUnsettled ? std::numeric_limits<int64_t>::max() : realNs;
    if (std::optional<int64_t> settle = keys_.SettleDeadline()) wakeAt = std::min(wakeAt, *settle);
    const int64_t rest = wakeAt - now;
    if (rest >= 1'000'000) {
      // Sleeps in the event queue: a key or a window event wakes it at once.
      if (SDL_WaitEventTimeout(&event, int(std::min<int64_t>(rest / 1'000'000, 1000)))) HandleEvent(event);
    } else if (rest > 0) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(rest));
    }
  }
}

void SdlDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_KEYDOWN:
      switch (keys_.KeyDown(event.key.keysym, event.key.repeat != 0, pacing_.RealNow())) {
        case KeyTranslator::Command::ToggleFullscreen: ToggleFullscreen(); break;
        case KeyTranslator::Command::Quit: closed_ = true; break;
        case KeyTranslator::Command::Pause: TogglePause(); break;
        case KeyTranslator::Command::Screenshot: TakeScreenshot(); break;
        case KeyTranslator::Command::Back: timeCommands_.push_back(TimeCommand::Back); break;
        case KeyTranslator::Command::Forward: timeCommands_.push_back(TimeCommand::Forward); break;
        case KeyTranslator::Command::PreviousScene: timeCommands_.push_back(TimeCommand::PreviousScene); break;
        case KeyTranslator::Command::NextScene: timeCommands_.push_back(TimeCommand::NextScene); break;
        case KeyTranslator::Command::ToStart: timeCommands_.push_back(TimeCommand::ToStart); break;
        case KeyTranslator::Command::StepBack: timeCommands_.push_back(TimeCommand::StepBack); break;
        case KeyTranslator::Command::StepForward: timeCommands_.push_back(TimeCommand::StepForward); break;
        case KeyTranslator::Command::Slower: ChangeSpeed(-1); break;
        case KeyTranslator::Command::Faster: ChangeSpeed(+1); break;
        case KeyTranslator::Command::None: break;
      }
      return;
    case SDL_KEYUP:
      keys_.KeyUp(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      keys_.TextInput(event.text.text, pacing_.RealNow());
      return;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures' contents are gone; they are made anew from the kept picture.
      if (upscaled_) SDL_DestroyTexture(upscaled_);
      if (picture_) SDL_DestroyTexture(picture_);
      upscaled_ = picture_ = nullptr;
      WholeWindowAgain();
      break;
    default:
      break;
  }
  keys_.OtherEvent();
}

void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_RESIZED:
      if (!fullscreen_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
        // A window keeps 4:3: the side the user moved more decides.
        int w = event.data1, h = event.data2;
        if (std::abs(w - windowedWidth_) >= std::abs(h - windowedHeight_)) {
          h = (w * 3 + 2) / 4;
        } else {
          w = (h * 4 + 1) / 3;
        }
        windowedWidth_ = w;
        windowedHeight_ = h;
        if (w != event.data1 || h != event.data2) SDL_SetWindowSize(window_, w, h);
      }
      WholeWindowAgain();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      WholeWindowAgain();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
    default:
      break;
  }
}

void SdlDisplay::TogglePause() {
  if (!pacing_.Paused()) {
    pacing_.Pause();
  } else {
    // The clock goes on from where it stood; keys typed meanwhile count from now.
    const int64_t pausedSince = pacing_.Resume();
    keys_.Postpone(pausedSince, pacing_.RealNow());
  }
  UpdateTitle();
  WholeWindowAgain();  // with or without the paused mark
}

namespace {

// The speeds Alt+Down and Alt+Up step through.
constexpr Pacing::Speed kSpeeds[] = {{1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}};

}  // namespace

void SdlDisplay::ChangeSpeed(int step) {
  int at = 3;
  for (int i = 0; i < int(std::size(kSpeeds)); ++i) {
    if (kSpeeds[i] == pacing_.GetSpeed()) at = i;
  }
  at = std::clamp(at + step, 0, int(std::size(kSpeeds)) - 1);
  pacing_.SetSpeed(kSpeeds[at]);
  showPosition_ = true;
  UpdateTitle();
}

void SdlDisplay::GoLiveAt(int64_t atNs, bool paused) {
  const Pacing::Speed speed = pacing_.GetSpeed();
  pacing_.Reset();
  pacing_.SetSpeed(speed);
  // Keys typed before the move belong to the run left behind.
  keys_.Clear();
  if (paused) {
    pacing_.Start(atNs);
    pacing_.Pause();
  }
  showAtOnce_ = true;
  showPosition_ = true;
  UpdateTitle();
}

std::optional<TimeCommand> SdlDisplay::TakeTimeCommand() {
  if (timeCommands_.empty()) return std::nullopt;
  const TimeCommand command = timeCommands_.front();
  timeCommands_.pop_front();
  return command;
}

void SdlDisplay::ShowPosition(std::string_view scene, int64_t atNs) {
  scene_ = scene;
  positionNs_ = atNs;
  if (showPosition_) UpdateTitle();
}

void SdlDisplay::UpdateTitle() {
  std::string title = "Gnarfelwump";
  if (showPosition_) {
    char moment[32];
    std::snprintf(moment, sizeof moment, " %.1f s", double(positionNs_ / 100'000'000) / 10);
    title += ": " + std::string(scene_.empty() ? "start" : scene_) + moment;
    const Pacing::Speed speed = pacing_.GetSpeed();
    if (speed.num != speed.den) {
      title += speed.den == 1 ? ", " + std::to_string(speed.num) + "x" : ", 1/" + std::to_string(speed.den) + "x";
    }
  }
  if (pacing_.Paused()) title += " (paused: Alt+Pause resumes)";
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlDisplay::TakeScreenshot() {
  if (!shownAny_ || !screenshotSink_) return;
  Frame native;
  native.atNs = shown_.atNs;
  native.mode = shown_.mode;
  native.width = shown_.width;
  native.height = shown_.height;
  native.pixels = shown_.pixels.data();
  native.palette = &shown_.palette;
  native.paletteSize = shown_.paletteSize;
  // The 4:3 picture at the size the window shows it, scaled as the window scales it.
  int outputWidth = 0, outputHeight = 0;
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      outputWidth = surface->w;
      outputHeight = surface->h;
    }
  } else {
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  }
  const PictureLayout layout =
      PictureLayout::For(shown_.width, shown_.height, outputWidth, outputHeight, scaleOnCpu_ ? kCpuLargestRepeat : maxTexture_);
  ShownPicture shown;
  shown.width = layout.width;
  shown.height = layout.height;
  shown.argb.resize(size_t(shown.width) * size_t(shown.height));
  const std::array<uint32_t, 256> colour = ShownColours();
  FramebufferScaler scaler;
  scaler.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
               shown.width, shown.height, shown.argb.data(), shown.width);
  screenshotSink_(native, shown);
}

void SdlDisplay::WholeWindowAgain() {
  redraw_ = true;
  cpuSurface_ = nullptr;  // the black around the picture too
}

void SdlDisplay::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  if (fullscreen_) {
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &desktop) == 0) {
      SDL_SetWindowPosition(window_, desktop.x, desktop.y);
      SDL_SetWindowSize(window_, desktop.w, desktop.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(SDL_DISABLE);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_ShowCursor(SDL_ENABLE);
  }
  WholeWindowAgain();
}

void SdlDisplay::Keep(const Frame& frame) {
  shownAny_ = true;
  shown_ = OwnedFrame::Of(frame);
}

void SdlDisplay::Draw() {
  redraw_ = false;
  if (!shownAny_) return;
  const std::array<uint32_t, 256> colour = ShownColours();
  if (scaleOnCpu_) {
    DrawOnCpu(colour);
    if (pacing_.Paused()) DrawPausedMarkOnCpu();
    return;
  }
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureLayout layout = PictureLayout::For(shown_.width, shown_.height, outputWidth, outputHeight, maxTexture_);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  SDL_Texture* shown = ScaledOnGpu(layout, colour);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (shown) SDL_RenderCopy(renderer_, shown, nullptr, &rect);
  if (pacing_.Paused()) {
    const std::array<SDL_Rect, 2> bars = PausedMark(layout, outputWidth);
    SDL_SetRenderDrawColor(renderer_, kPausedGrey, kPausedGrey, kPausedGrey, 255);
    SDL_RenderFillRects(renderer_, bars.data(), int(bars.size()));
  }
  SDL_RenderPresent(renderer_);
}

std::array<SDL_Rect, 2> SdlDisplay::PausedMark(const PictureLayout& layout, int outputWidth) {
  // Two upright bars in the black to the left of the picture, or above it in a tall window;
  // none where there is no room (the title still says so).
  constexpr int kBar = 6, kGap = 6, kHeight = 20, kRoom = 2 * kBar + kGap + 8;
  int x = 0, y = 0;
  if (layout.x >= kRoom) {
    x = (layout.x - 2 * kBar - kGap) / 2;
    y = layout.y + 12;
  } else if (layout.y >= kHeight + 8) {
    x = (outputWidth - 2 * kBar - kGap) / 2;
    y = (layout.y - kHeight) / 2;
  } else {
    return {};
  }
  return {SDL_Rect{x, y, kBar, kHeight}, SDL_Rect{x + kBar + kGap, y, kBar, kHeight}};
}

void SdlDisplay::DrawPausedMarkOnCpu() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const std::array<SDL_Rect, 2> bars =
      PausedMark(PictureLayout::For(shown_.width, shown_.height, surface->w, surface->h, kCpuLargestRepeat), surface->w);
  if (bars[0].w == 0) return;
  SDL_FillRects(surface, bars.data(), int(bars.size()), SDL_MapRGB(surface->format, kPausedGrey, kPausedGrey, kPausedGrey));
  SDL_UpdateWindowSurfaceRects(window_, bars.data(), int(bars.size()));
}

std::array<uint32_t, 256> SdlDisplay::ShownColours() const {
  std::array<uint32_t, 256> colour{};
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = Argb(shown_.palette[i]);
  return colour;
}

void SdlDisplay::DrawBlack() {
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      SDL_UpdateWindowSurface(window_);
    }
    return;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::DrawOnCpu(const std::array<uint32_t, 256>& colour) {
  // The surface is made anew when the window's size changes.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const PictureLayout layout = PictureLayout::For(shown_.width, shown_.height, surface->w, surface->h, kCpuLargestRepeat);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  // The black around the picture is drawn only when the picture moves.
  const bool moved = surface != cpuSurface_ || rect.x != cpuRect_.x || rect.y != cpuRect_.y ||
                     rect.w != cpuRect_.w || rect.h != cpuRect_.h;
  if (moved) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  cpuSurface_ = surface;
  cpuRect_ = rect;
  const Uint32 format = surface->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* target = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(rect.y) * surface->pitch + ptrdiff_t(rect.x) * 4;
  // The framebuffer keeps the last picture: only rows whose source rows changed are written.
  std::vector<FramebufferScaler::Band> bands;
  if (direct) {
    bands = scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX,
                          layout.scaleY, rect.w, rect.h, reinterpret_cast<uint32_t*>(target), surface->pitch / 4, !moved);
  } else {
    // Another pixel format (a 16-bit screen): scaled aside, then converted.
    cpuScratch_.resize(size_t(rect.w) * size_t(rect.h));
    scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
                  rect.w, rect.h, cpuScratch_.data(), rect.w);
    const int bpp = surface->format->BytesPerPixel;
    target = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(rect.y) * surface->pitch + ptrdiff_t(rect.x) * bpp;
    SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, cpuScratch_.data(), rect.w * 4, format, target,
                      surface->pitch);
    bands.push_back({0, rect.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (moved) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  std::vector<SDL_Rect> rects;
  for (const FramebufferScaler::Band& b : bands) rects.push_back({rect.x, rect.y + b.begin, rect.w, b.end - b.begin});
  if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

SDL_Texture* SdlDisplay::Fit(SDL_Texture*& texture, int access, int width, int height, SDL_ScaleMode scaleMode) {
  int haveWidth = 0, haveHeight = 0;
  if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &haveWidth, &haveHeight);
  if (texture && (haveWidth != width || haveHeight != height)) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  if (texture == nullptr) {
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, width, height);
    if (texture) SDL_SetTextureScaleMode(texture, scaleMode);
  }
  return texture;
}

SDL_Texture* SdlDisplay::ScaledOnGpu(const PictureLayout& layout, const std::array<uint32_t, 256>& colour) {
  if (!Fit(picture_, SDL_TEXTUREACCESS_STREAMING, shown_.width, shown_.height, SDL_ScaleModeNearest)) return nullptr;
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &texels, &pitch) != 0) return nullptr;
  for (int y = 0; y < shown_.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + ptrdiff_t(y) * pitch);
    const uint8_t* src = shown_.pixels.data() + size_t(y) * size_t(shown_.width);
    for (int x = 0; x < shown_.width; ++x) row[x] = colour[src[x]];
  }
  SDL_UnlockTexture(picture_);
  // Whole repeats first (sharp), then the one linear step to the rectangle.
  const int w = shown_.width * layout.scaleX, h = shown_.height * layout.scaleY;
  if (!Fit(upscaled_, SDL_TEXTUREACCESS_TARGET, w, h, SDL_ScaleModeLinear)) return picture_;
  if (SDL_SetRenderTarget(renderer_, upscaled_) != 0) return picture_;
  SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  return upscaled_;
}

std::unique_ptr<PlayerWindow> OpenPlayerWindow(SdlDisplayOptions options) {
  return std::make_unique<SdlDisplay>(options);
}

}  // namespace gw
