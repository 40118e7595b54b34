// SPDX-License-Identifier: GPL-2.0-or-later
// The demo's screen as a real window: full-screen desktop at start (or a window of any size the
// user or the window manager gives it), Alt+Enter to switch; the picture at 4:3 with sharp pixels
// and black around it. The live player (LivePlayer) keeps the run's time; the window gives it
// its events, its picture and its sleep. The player's own keys are served here too:
// Alt+Pause or Ctrl+P stops the clock, Ctrl+F5 hands the picture to the screenshot sink, Ctrl+F1
// shows the list of keys, Alt+= and Alt+- step through whole scales of the window, Ctrl+Q quits.
// Texts over the picture (the paused label, the hint at start, the key list) are drawn on the
// window only, never into what the screenshot sink gets.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/host/Overlay.h"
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
  // The texts the window shows over the picture: for three seconds at start, and while paused.
  static constexpr const char* kHintText = "Ctrl+F1: the player's keys";
  static constexpr const char* kPausedText = "Paused (Ctrl+P)";
  // The label after a frame step (Alt+Comma, Alt+Period) has paused the run, after the frame's name.
  static constexpr const char* kSteppedText = " (a frame step; Ctrl+P plays on)";

  // Opens the window; throws NoDisplayError when no display can be reached, NoSuchMonitorError
  // for a monitor that is not there, and std::runtime_error when the window cannot be drawn in.
  explicit SdlDisplay(SdlDisplayOptions options = {});
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  bool KeysMayStillCome() override { return !QuitRequested(); }
  // The window was closed, Ctrl+Q or Ctrl+C typed in it, or SIGINT or SIGTERM came.
  bool QuitRequested() override;

  void SetScreenshotSink(ScreenshotSink sink) override { screenshotSink_ = std::move(sink); }
  void ShowProblem(const std::string& problem) override;
  void SetLinkMaker(LinkMaker maker) override { linkMaker_ = std::move(maker); }

 protected:
  // What the window gives the live player (SdlDisplay.cpp).
  void TakeEvents() override;
  void SleepUntil(std::optional<int64_t> realNs, bool wakeOnKey) override;
  // Shows the frame if it changed (the first after a move, with the screenshots asked for it).
  void Show(const Frame& frame, bool afterMove) override;
  void BetweenWaits() override;
  void SettleKeys(int64_t realNs) override { keys_.Settle(realNs); }
  bool KeyUnsettled(int64_t realNs) override { return keys_.WaitingFor(realNs); }
  std::optional<int64_t> OwnDeadline() override;
  void ClearKeys() override { keys_.Clear(); }
  void PostponeKeys(int64_t fromNs, int64_t toNs) override { keys_.Postpone(fromNs, toNs); }
  void PositionChanged() override;

 private:
  void UpdateTitle();
  void TakeScreenshot();
  void TakeScreenshotsDue();  // those waiting for the picture after a move, once it is shown
  // Where the picture goes in an output of this size.
  PictureLayout Layout(int outputWidth, int outputHeight) const;
  // Shows a text over the picture (for `forNs` of real time if given) and draws it.
  void ShowText(Overlay::Slot slot, std::vector<std::string> lines, std::optional<int64_t> forNs = std::nullopt);
  void HideText(Overlay::Slot slot);
  // The overlay's boxes on the GPU: textures made anew when the texts or the picture's place change.
  void DrawOverlayOnGpu(const PictureLayout& layout);
  void DropOverlayTextures();
  std::array<uint32_t, 256> ShownColours() const;
  // The window's events (SdlEvents.cpp) and its own (SdlPlacement.cpp).
  void HandleEvent(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  // The desktop's bounds on the chosen monitor; sets the window's size out of full screen.
  SDL_Rect ChooseSizes(const SdlDisplayOptions& options);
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
  // The next (`step` 1) or previous (-1) whole scale of 320x240 for the window, round in a
  // circle from 1 to the largest that fits on its monitor.
  void StepWindowScale(int step);
  // Puts the window's inside at `place` (its size and top left corner), kept on its monitor with
  // the title bar in sight; asked again once the window manager has framed it.
  void PlaceWindow(SDL_Rect place);
  // `place` kept on the monitor as the window's frame is now.
  SDL_Rect OnMonitor(SDL_Rect place) const;
  // The monitor's area for windows, and what the window manager adds around a window.
  SDL_Rect UsableArea() const;
  void Borders(int& top, int& left, int& bottom, int& right) const;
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
  bool integerScale_ = false;
  // The window's last size and place out of full screen, to go back to; and whether it was
  // maximised.
  SDL_Rect windowed_{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720};
  bool windowedMaximized_ = false;
  // Where PlaceWindow put the window, until the window manager has it there: just out of full
  // screen the window has no frame yet, so the place it got leaves out the frame it gets.
  std::optional<SDL_Rect> placing_;
  int placingTries_ = 0;
  bool closed_ = false;
  bool redraw_ = false;  // the window needs the last picture again

  KeyTranslator keys_{Typed()};
  int screenshotsAfterMove_ = 0;  // Ctrl+F5 typed before the picture a move brings
  std::string pausedLabel_;       // the paused label shown
  bool labelPaused_ = false, labelStep_ = false;  // what the label was drawn for
  std::string title_ = "Gnarfelwump";
  std::string problem_;  // shown in the title after the rest

  ScreenshotSink screenshotSink_;
  LinkMaker linkMaker_;
  // The timeline over the picture: shown while the mouse moves over it or while paused; a click
  // or a drag seeks (SdlEvents.cpp).
  void MouseMoved(int x, int y);
  void MouseReleased(int x, int y);
  void UpdateTimeline();
  // The picture's place in the output, and a window point in output pixels.
  Rect PictureRect() const;
  std::pair<int, int> OutputPoint(int x, int y) const;
  std::vector<std::string> timelineLines_;
  int64_t timelineUntilNs_ = 0;
  int64_t timelineShownUntilNs_ = 0;
  bool timelineHeld_ = false;  // real time the timeline goes (while the run plays)
  bool dragging_ = false;
  // While dragging, the moment under the pointer is shown, paused there (Scrub).
  void Scrub(int outX, int outY);
  int TimelineColumnAt(int outX, int outY) const;
  bool pausedBeforeDrag_ = false;
  std::optional<int64_t> scrubbedNs_;  // the moment the drag last asked for
  bool keptByPause_ = false;       // the timeline was up when the run paused, or came while paused
  int64_t windowChangedAtNs_ = 0;  // real time of the window's last own event
  // Ctrl+L: the link to the moment shown, on the clipboard and standard error.
  void CopyLink();

  Overlay overlay_;
  bool hintShown_ = false;
  // The textures of the overlay's boxes and what they were made for.
  std::vector<std::pair<SDL_Texture*, SDL_Rect>> overlayTextures_;
  uint64_t overlayTexturesFor_ = ~uint64_t(0);
  SDL_Rect overlayPictureFor_{};
  uint64_t overlayOnCpuFor_ = ~uint64_t(0);  // the overlay the CPU framebuffer holds
  std::vector<OverlayBox> cpuBoxes_;

  // The picture on screen.
  bool shownAny_ = false;
  OwnedFrame shown_;

  // A long move's progress over the last picture, or over black before the first, and in the
  // title; Escape cancels the move (SdlProgress.cpp).
  void ShowProgress(const MoveProgress& progress) override;
  void ProgressOver() override;
  // Whether the key is the one that cancels the move under way, which it then does.
  bool CancelKey(const SDL_KeyboardEvent& key);
  std::string progressTitle_;  // in the title in place of the position while it lasts
};

}  // namespace gw
