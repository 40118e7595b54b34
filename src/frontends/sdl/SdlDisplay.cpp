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

#include "frontends/host/FrameMoments.h"
#include "frontends/presentation/Colours.h"
#include "frontends/sdl/XErrorsWhileClosing.h"
#include "frontends/signals/StopSignals.h"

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

constexpr int64_t kHintNs = 3'000'000'000;       // the hint at start
constexpr int64_t kWindowSizeNs = 2'000'000'000;  // the new size after Alt+= or Alt+-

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
    : fullscreen_(options.fullscreen), integerScale_(options.integerScale) {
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

void SdlDisplay::Restart() {
  pacing_.Reset();
  keys_.Clear();
}

void SdlDisplay::Present(const Frame& frame) {
  if (showAtOnce_) {
    // The first frame after a move in time, paused or not: on screen now, the clock set by it.
    showAtOnce_ = false;
    pacing_.PlanFrame(frame.atNs);
    Keep(frame);
    Draw();
    TakeScreenshotsDue();
    return;
  }
  WaitUntil(std::nullopt, false);  // takes what has come in
  if (QuitRequested() || !timeCommands_.empty() || typed_.Late()) return;
  const bool show = pacing_.PlanFrame(frame.atNs);
  WaitUntil(frame.atNs, false);
  if (QuitRequested() || !timeCommands_.empty() || typed_.Late() || !show) return;
  if (!redraw_ && shownAny_ && shown_.SamePicture(frame)) return;
  Keep(frame);
  Draw();
}

std::optional<KeyEvent> SdlDisplay::NextKeyEvent(int64_t untilNs) {
  WaitUntil(untilNs, true);
  if (!timeCommands_.empty()) {
    // No key up to untilNs, as the run now knows: a key kept for it comes later.
    pacing_.KeyBy(std::nullopt, untilNs);
    return std::nullopt;
  }
  return typed_.KeyBy(untilNs);
}

void SdlDisplay::WaitUntil(std::optional<int64_t> untilNs, bool untilKey) {
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    // A key late for the run: it is played again with the key, in place.
    if (QuitRequested() || !timeCommands_.empty() || typed_.Late()) return;
    TakeScreenshotsDue();
    // The window and the texts over the picture are kept up while the demo waits, too.
    if (overlay_.Expire(pacing_.RealNow())) redraw_ = true;
    if (redraw_) Draw();
    if (pacing_.Paused()) {
      // Nothing moves: only the window and the player's own keys are served.
      if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
      continue;
    }
    if (!untilNs) return;
    const int64_t realNs = pacing_.RealFor(*untilNs);
    const int64_t now = pacing_.RealNow();
    keys_.Settle(now);
    if (QuitRequested()) return;
    if (untilKey && typed_.ReadyBy(*untilNs)) return;
    // A key that went down in time but waits for its text is worth the few milliseconds.
    const bool keyUnsettled = untilKey && keys_.WaitingFor(realNs);
    if (now >= realNs && !keyUnsettled) return;
    // Both moments lie ahead: a key past its wait has just been settled.
    int64_t wakeAt = keyUnsettled ? std::numeric_limits<int64_t>::max() : realNs;
    if (std::optional<int64_t> settle = keys_.SettleDeadline()) wakeAt = std::min(wakeAt, *settle);
    if (std::optional<int64_t> textGoes = overlay_.NextExpiry()) wakeAt = std::min(wakeAt, *textGoes);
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
        case KeyTranslator::Command::Screenshot:
          // After a move in time still to be made or not yet shown, the picture it brings; before
          // the first picture, that one.
          if (timeCommands_.empty() && !showAtOnce_ && shownAny_) {
            TakeScreenshot();
          } else {
            ++screenshotsAfterMove_;
          }
          break;
        case KeyTranslator::Command::Back: timeCommands_.push_back(TimeCommand::Back); break;
        case KeyTranslator::Command::Forward: timeCommands_.push_back(TimeCommand::Forward); break;
        case KeyTranslator::Command::PreviousScene: timeCommands_.push_back(TimeCommand::PreviousScene); break;
        case KeyTranslator::Command::NextScene: timeCommands_.push_back(TimeCommand::NextScene); break;
        case KeyTranslator::Command::ToStart: timeCommands_.push_back(TimeCommand::ToStart); break;
        case KeyTranslator::Command::StepBack:
          timeCommands_.push_back(TimeCommand::StepBack);
          stepAsked_ = true;
          break;
        case KeyTranslator::Command::StepForward:
          timeCommands_.push_back(TimeCommand::StepForward);
          stepAsked_ = true;
          break;
        case KeyTranslator::Command::Slower: ChangeSpeed(-1); break;
        case KeyTranslator::Command::Faster: ChangeSpeed(+1); break;
        case KeyTranslator::Command::ShowKeys:
          if (overlay_.Showing(Overlay::Slot::Keys)) {
            HideText(Overlay::Slot::Keys);
          } else {
            HideText(Overlay::Slot::Hint);
            ShowText(Overlay::Slot::Keys, KeyTranslator::HostKeyList());
          }
          break;
        case KeyTranslator::Command::LargerWindow: StepWindowScale(1); break;
        case KeyTranslator::Command::SmallerWindow: StepWindowScale(-1); break;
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
      DropOverlayTextures();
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
  pausedByStep_ = false;
  if (!pacing_.Paused()) {
    pacing_.Pause();
  } else {
    // The clock goes on from where it stood; keys typed meanwhile count from now.
    const int64_t pausedSince = pacing_.Resume();
    keys_.Postpone(pausedSince, pacing_.RealNow());
  }
  UpdateTitle();
  WholeWindowAgain();  // with or without the paused label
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
  // A step pauses the run; a move made while a step's pause lasts keeps it the step's.
  pausedByStep_ = paused && (stepAsked_ || (pausedByStep_ && pacing_.Paused()));
  stepAsked_ = false;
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

std::vector<KeyEvent> SdlDisplay::TakeKeysBeforeMove() { return typed_.TakeAll(); }

std::vector<KeyEvent> SdlDisplay::TakeLateKeys() { return typed_.Late() ? typed_.TakeAll() : std::vector<KeyEvent>{}; }

void SdlDisplay::ShowPosition(std::string_view scene, int64_t atNs) {
  scene_ = scene;
  positionNs_ = atNs;
  // Playing, the moment in the title changes every frame: told ten times a second.
  if (showPosition_ && (pacing_.Paused() || pacing_.RealNow() - titleShownAtNs_ >= 100'000'000)) UpdateTitle();
}

void SdlDisplay::UpdateTitle() {
  std::string title = "Gnarfelwump";
  if (showPosition_) {
    // The moment as --from and the render read it back.
    title += ": " + std::string(scene_.empty() ? "start" : scene_) + " " + MomentText(positionNs_);
    titleShownAtNs_ = pacing_.RealNow();
    const Pacing::Speed speed = pacing_.GetSpeed();
    if (speed.num != speed.den) {
      title += speed.den == 1 ? ", " + std::to_string(speed.num) + "x" : ", 1/" + std::to_string(speed.den) + "x";
    }
  }
  if (pacing_.Paused()) {
    title += pausedByStep_ ? " (paused by a frame step: Ctrl+P or Alt+Pause plays on)"
                           : " (paused: Ctrl+P or Alt+Pause resumes)";
  }
  if (title == title_) return;
  title_ = title;
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlDisplay::ShowText(Overlay::Slot slot, std::vector<std::string> lines, std::optional<int64_t> forNs) {
  overlay_.Show(slot, std::move(lines), forNs ? std::optional<int64_t>(pacing_.RealNow() + *forNs) : std::nullopt);
  redraw_ = true;
}

void SdlDisplay::HideText(Overlay::Slot slot) {
  if (!overlay_.Showing(slot)) return;
  overlay_.Hide(slot);
  redraw_ = true;
}

PictureLayout SdlDisplay::Layout(int outputWidth, int outputHeight) const {
  const int largest = scaleOnCpu_ ? kCpuLargestRepeat : maxTexture_;
  return integerScale_ ? PictureLayout::Whole(shown_.width, shown_.height, outputWidth, outputHeight, largest)
                       : PictureLayout::For(shown_.width, shown_.height, outputWidth, outputHeight, largest);
}

void SdlDisplay::TakeScreenshotsDue() {
  if (showAtOnce_ || !shownAny_) return;
  for (; screenshotsAfterMove_ > 0; --screenshotsAfterMove_) TakeScreenshot();
}

void SdlDisplay::TakeScreenshot() {
  if (!shownAny_ || !screenshotSink_) return;
  const Frame native = shown_.View();
  // The 4:3 picture at the size the window shows it, scaled as the window scales it; the texts
  // over it are the window's, not the picture's.
  int outputWidth = 0, outputHeight = 0;
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      outputWidth = surface->w;
      outputHeight = surface->h;
    }
  } else {
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  }
  const PictureLayout layout = Layout(outputWidth, outputHeight);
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

void SdlDisplay::Keep(const Frame& frame) {
  shownAny_ = true;
  shown_ = OwnedFrame::Of(frame);
  // Every start, for a few seconds: a demo plays full screen with nothing that says how to
  // leave it or what else its player can do.
  if (!hintShown_) {
    hintShown_ = true;
    overlay_.Show(Overlay::Slot::Hint, {kHintText}, pacing_.RealNow() + kHintNs);
  }
}

void SdlDisplay::Draw() {
  redraw_ = false;
  if (!shownAny_) return;
  // The paused label goes with the pause and says what made it: the pause keys or a step in time.
  if (pacing_.Paused()) {
    const std::string label = pausedByStep_ ? FrameName(shown_.atNs).value_or(SecondsCut(shown_.atNs)) + kSteppedText
                                            : std::string(kPausedText);
    if (!overlay_.Showing(Overlay::Slot::Paused) || label != pausedLabel_) overlay_.Show(Overlay::Slot::Paused, {label});
    pausedLabel_ = label;
  } else {
    overlay_.Hide(Overlay::Slot::Paused);
  }
  const std::array<uint32_t, 256> colour = ShownColours();
  if (scaleOnCpu_) {
    DrawOnCpu(colour);
    return;
  }
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const PictureLayout layout = Layout(outputWidth, outputHeight);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  SDL_Texture* shown = ScaledOnGpu(layout, colour);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (shown) SDL_RenderCopy(renderer_, shown, nullptr, &rect);
  DrawOverlayOnGpu(layout);
  SDL_RenderPresent(renderer_);
}

void SdlDisplay::DrawOverlayOnGpu(const PictureLayout& layout) {
  const SDL_Rect picture{layout.x, layout.y, layout.width, layout.height};
  if (overlayTexturesFor_ != overlay_.Changes() || !SDL_RectEquals(&picture, &overlayPictureFor_)) {
    DropOverlayTextures();
    for (const OverlayBox& box : overlay_.Boxes({picture.x, picture.y, picture.w, picture.h})) {
      SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                               box.area.width, box.area.height);
      if (texture == nullptr) continue;
      SDL_UpdateTexture(texture, nullptr, box.argb.data(), box.area.width * 4);
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      overlayTextures_.push_back({texture, SDL_Rect{box.area.x, box.area.y, box.area.width, box.area.height}});
    }
    overlayTexturesFor_ = overlay_.Changes();
    overlayPictureFor_ = picture;
  }
  for (const auto& [texture, place] : overlayTextures_) SDL_RenderCopy(renderer_, texture, nullptr, &place);
}

void SdlDisplay::DropOverlayTextures() {
  for (const auto& [texture, place] : overlayTextures_) SDL_DestroyTexture(texture);
  overlayTextures_.clear();
  overlayTexturesFor_ = ~uint64_t(0);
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
  const PictureLayout layout = Layout(surface->w, surface->h);
  const SDL_Rect rect{layout.x, layout.y, layout.width, layout.height};
  // The black around the picture is drawn only when the picture moves, and all of it when the
  // texts over it change: the framebuffer keeps them blended into the rows not written again.
  const bool moved = surface != cpuSurface_ || !SDL_RectEquals(&rect, &cpuRect_) || overlayOnCpuFor_ != overlay_.Changes();
  if (moved) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  cpuSurface_ = surface;
  cpuRect_ = rect;
  if (moved) {
    cpuBoxes_ = overlay_.Boxes({rect.x, rect.y, rect.w, rect.h});
    overlayOnCpuFor_ = overlay_.Changes();
  }
  const Uint32 format = surface->format->format;
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  auto* target = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(rect.y) * surface->pitch + ptrdiff_t(rect.x) * 4;
  // The framebuffer keeps the last picture: only rows whose source rows changed are written.
  std::vector<FramebufferScaler::Band> bands;
  if (direct) {
    bands = scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX,
                          layout.scaleY, rect.w, rect.h, reinterpret_cast<uint32_t*>(target), surface->pitch / 4, !moved);
    for (const FramebufferScaler::Band& b : bands) {
      for (const OverlayBox& box : cpuBoxes_) {
        BlendBox(box, reinterpret_cast<uint32_t*>(target), surface->pitch / 4, rect.x, rect.y, rect.y + b.begin,
                 rect.y + b.end);
      }
    }
  } else {
    // Another pixel format (a 16-bit screen): scaled aside, then converted.
    cpuScratch_.resize(size_t(rect.w) * size_t(rect.h));
    scaler_.Scale(shown_.pixels.data(), shown_.width, shown_.height, colour.data(), layout.scaleX, layout.scaleY,
                  rect.w, rect.h, cpuScratch_.data(), rect.w);
    for (const OverlayBox& box : cpuBoxes_) BlendBox(box, cpuScratch_.data(), rect.w, rect.x, rect.y, rect.y, rect.y + rect.h);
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
