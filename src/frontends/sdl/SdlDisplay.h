// SPDX-License-Identifier: GPL-2.0-or-later
// The demo's screen as a real window: full-screen desktop at start (or a window), Alt+Enter to
// switch; the picture at 4:3 with sharp pixels and black around it. Virtual time is held in step
// with real time here: Present waits for a frame's moment, NextKeyEvent for a moment or a key.
// The player's own keys are served here too: Alt+Pause stops the clock, Ctrl+F5 hands the
// picture to the screenshot sink, Ctrl+Q quits.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/Pacing.h"
#include "frontends/host/Seeking.h"
#include "frontends/sdl/KeyTranslator.h"
#include "frontends/presentation/PictureLayout.h"
#include "frontends/presentation/SharpScaling.h"
#include "frontends/sdl/PlayerWindow.h"
#include "platform/OwnedFrame.h"

namespace gw {

class SdlDisplay : public PlayerWindow {
 public:
  // Opens the window; throws NoDisplayError when no display can be reached, NoSuchMonitorError
  // for a monitor that is not there, and std::runtime_error when the window cannot be drawn in.
  explicit SdlDisplay(SdlDisplayOptions options = {});
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  // Waits until real time reaches the frame's moment, then shows it if it changed; a frame
  // whose successor is already due is skipped.
  void Present(const Frame& frame) override;
  // Waits until real time reaches `untilNs` or a key goes down; a key is stamped with the
  // virtual moment it went down at.
  std::optional<KeyEvent> NextKeyEvent(int64_t untilNs) override;
  bool KeysMayStillCome() override { return !QuitRequested(); }
  // The window was closed, Ctrl+Q or Ctrl+C typed in it, or SIGINT or SIGTERM came.
  bool QuitRequested() override;

  void SetScreenshotSink(ScreenshotSink sink) override { screenshotSink_ = std::move(sink); }

  // Moving in time: the player's time keys come out as commands, and the title shows where
  // the run stands once one was used.
  void GoLiveAt(int64_t atNs, bool paused) override;
  std::optional<TimeCommand> TakeTimeCommand() override;
  bool Paused() override { return pacing_.Paused(); }
  void ShowPosition(std::string_view scene, int64_t atNs) override;

 private:
  // Handles events as they come until virtual moment `untilNs` has come (with none, only what
  // has come in); with `untilKey`, returns as soon as a key that went down by then is settled.
  // While the player is paused it only handles events.
  void WaitUntil(std::optional<int64_t> untilNs, bool untilKey);
  void TogglePause();
  // One step slower (-1) or faster (+1).
  void ChangeSpeed(int step);
  void UpdateTitle();
  static constexpr uint8_t kPausedGrey = 170;
  // Where the paused mark goes in an output of that width; zero-sized rectangles for nowhere.
  static std::array<SDL_Rect, 2> PausedMark(const PictureLayout& layout, int outputWidth);
  void DrawPausedMarkOnCpu();
  void TakeScreenshot();
  std::array<uint32_t, 256> ShownColours() const;
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void Keep(const Frame& frame);
  void Draw();
  void DrawBlack();
  // The texture to copy into the picture's rectangle.
  SDL_Texture* ScaledOnGpu(const PictureLayout& layout, const std::array<uint32_t, 256>& colour);
  // Straight into the window's framebuffer.
  void DrawOnCpu(const std::array<uint32_t, 256>& colour);
  // `texture` made anew when it has not this size.
  SDL_Texture* Fit(SDL_Texture*& texture, int access, int width, int height, SDL_ScaleMode scaleMode);
  void ToggleFullscreen();
  // The window needs the last picture again, black around it.
  void WholeWindowAgain();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;   // the frame's colours, one texel per pixel
  SDL_Texture* upscaled_ = nullptr;  // the picture repeated by whole factors
  // Without a renderer: the picture scaled here into the window's framebuffer.
  bool scaleOnCpu_ = false;
  FramebufferScaler scaler_;
  SDL_Surface* cpuSurface_ = nullptr;  // where the last picture went
  SDL_Rect cpuRect_{};
  std::vector<uint32_t> cpuScratch_;
  int maxTexture_ = 4096;

  bool fullscreen_ = true;
  int windowedWidth_ = 960, windowedHeight_ = 720;
  bool closed_ = false;
  bool redraw_ = false;  // the window needs the last picture again

  SteadyClock clock_;
  Pacing pacing_{clock_};
  KeyTranslator keys_;
  std::deque<TimeCommand> timeCommands_;
  bool showAtOnce_ = false;    // the next frame is the first after a move in time
  bool showPosition_ = false;  // the title shows the scene, the moment and the speed
  std::string_view scene_;
  int64_t positionNs_ = 0;
  std::string title_ = "Gnarfelwump";

  ScreenshotSink screenshotSink_;

  // The picture on screen.
  bool shownAny_ = false;
  OwnedFrame shown_;
};

}  // namespace gw
