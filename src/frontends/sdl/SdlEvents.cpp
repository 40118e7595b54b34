// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events: the keys (the demo's, the player's own commands) and the window's own.
#include "frontends/sdl/SdlDisplay.h"

#include <cstdio>

#include "frontends/host/FrameMoments.h"

namespace gw {

void SdlDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; break;
    case SDL_KEYDOWN:
      if (CancelKey(event.key)) return;
      switch (keys_.KeyDown(event.key.keysym, event.key.repeat != 0, Clock().RealNow())) {
        case KeyTranslator::Command::ToggleFullscreen: ToggleFullscreen(); break;
        case KeyTranslator::Command::Quit: closed_ = true; break;
        case KeyTranslator::Command::Pause: TogglePause(); break;
        case KeyTranslator::Command::Screenshot:
          // After a move in time still to be made or not yet shown, the picture it brings; before
          // the first picture, that one.
          if (!AwaitingMove() && shownAny_) {
            TakeScreenshot();
          } else {
            ++screenshotsAfterMove_;
          }
          break;
        case KeyTranslator::Command::Back: AddTimeCommand(TimeCommand::Back); break;
        case KeyTranslator::Command::Forward: AddTimeCommand(TimeCommand::Forward); break;
        case KeyTranslator::Command::PreviousScene: AddTimeCommand(TimeCommand::PreviousScene); break;
        case KeyTranslator::Command::NextScene: AddTimeCommand(TimeCommand::NextScene); break;
        case KeyTranslator::Command::ToStart: AddTimeCommand(TimeCommand::ToStart); break;
        case KeyTranslator::Command::StepBack: AddTimeCommand(TimeCommand::StepBack); break;
        case KeyTranslator::Command::StepForward: AddTimeCommand(TimeCommand::StepForward); break;
        case KeyTranslator::Command::Slower: ChangeSpeed(-1); break;
        case KeyTranslator::Command::Faster: ChangeSpeed(+1); break;
        case KeyTranslator::Command::Backwards: ToggleBackwards(); break;
        case KeyTranslator::Command::ShowKeys:
          if (overlay_.Showing(Overlay::Slot::Keys)) {
            HideText(Overlay::Slot::Keys);
          } else {
            HideText(Overlay::Slot::Hint);
            ShowText(Overlay::Slot::Keys, KeyTranslator::HostKeyList());
          }
          break;
        case KeyTranslator::Command::CopyLink: CopyLink(); break;
        case KeyTranslator::Command::LargerWindow: StepWindowScale(1); break;
        case KeyTranslator::Command::SmallerWindow: StepWindowScale(-1); break;
        case KeyTranslator::Command::None: break;
      }
      return;
    case SDL_MOUSEMOTION: MouseMoved(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
      // Before the first picture there is no timeline to press.
      if (event.button.button == SDL_BUTTON_LEFT && shownAny_) {
        const auto [x, y] = OutputPoint(event.button.x, event.button.y);
        const std::optional<Overlay::Cell> cell = overlay_.CellAt(Overlay::Slot::Timeline, PictureRect(), x, y);
        dragging_ = cell && cell->line == TimelineBar::kBarLine;
        // The release goes on from there as the run stood when the drag began.
        if (dragging_) pausedBeforeDrag_ = Paused();
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT) MouseReleased(event.button.x, event.button.y);
      break;
    case SDL_KEYUP: keys_.KeyUp(event.key.keysym); break;
    case SDL_TEXTINPUT: keys_.TextInput(event.text.text, Clock().RealNow()); return;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures' contents are gone; they are made anew from the kept picture.
      if (upscaled_) SDL_DestroyTexture(upscaled_);
      if (picture_) SDL_DestroyTexture(picture_);
      upscaled_ = picture_ = nullptr;
      DropOverlayTextures();
      WholeWindowAgain();
      break;
    default: break;
  }
  keys_.OtherEvent();
}

namespace {

constexpr int64_t kTimelineNs = 2'000'000'000;  // how long the timeline stays after the mouse stops

}  // namespace

Rect SdlDisplay::PictureRect() const {
  int width = 0, height = 0;
  if (scaleOnCpu_) {
    if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
      width = surface->w;
      height = surface->h;
    }
  } else {
    SDL_GetRendererOutputSize(renderer_, &width, &height);
  }
  const PictureLayout layout = Layout(width, height);
  return {layout.x, layout.y, layout.width, layout.height};
}

std::pair<int, int> SdlDisplay::OutputPoint(int x, int y) const {
  // A high-density screen has more output pixels than window points.
  int pointsWide = 0, pointsHigh = 0, width = 0, height = 0;
  SDL_GetWindowSize(window_, &pointsWide, &pointsHigh);
  if (scaleOnCpu_ || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0 || pointsWide <= 0 || pointsHigh <= 0) {
    return {x, y};
  }
  return {x * width / pointsWide, y * height / pointsHigh};
}

void SdlDisplay::MouseMoved(int x, int y) {
  // Only the mouse moving counts, not the window appearing, moving or changing size under it,
  // which SDL reports as motion too, right after the window's own event.
  const bool windowJustChanged = Clock().RealNow() - windowChangedAtNs_ < 500'000'000;
  if (!shownAny_ || (windowJustChanged && !dragging_)) return;  // without a picture, nowhere to be over
  const auto [outX, outY] = OutputPoint(x, y);
  const Rect picture = PictureRect();
  const bool over =
      outX >= picture.x && outX < picture.x + picture.width && outY >= picture.y && outY < picture.y + picture.height;
  if (over || dragging_) timelineUntilNs_ = Clock().RealNow() + kTimelineNs;
  if (dragging_) Scrub(outX, outY);
  UpdateTimeline();
}

int SdlDisplay::TimelineColumnAt(int outX, int outY) const {
  // Off the bar, its end on that side.
  const Rect picture = PictureRect();
  const std::optional<Overlay::Cell> cell = overlay_.CellAt(Overlay::Slot::Timeline, picture, outX, outY);
  return cell ? cell->column : (outX < picture.x + picture.width / 2 ? 0 : TimelineBar::kColumns - 1);
}

void SdlDisplay::Scrub(int outX, int outY) {
  // The frame under the pointer, standing still, of the run with all its keys (the drop decides
  // which stay); motions that come faster than moves are made replace the one waiting.
  const int64_t atNs = Timeline().MomentOf(TimelineColumnAt(outX, outY));
  if (scrubbedNs_ == atNs) return;
  scrubbedNs_ = atNs;
  SeekTarget target;
  target.atNs = atNs;
  target.paused = true;
  target.keepKeys = true;
  SeekTo(target);
}

void SdlDisplay::MouseReleased(int x, int y) {
  if (!dragging_) return;
  dragging_ = false;
  scrubbedNs_.reset();
  const auto [outX, outY] = OutputPoint(x, y);
  // Where the button goes up after a drag.
  SeekTarget target;
  target.atNs = Timeline().MomentOf(TimelineColumnAt(outX, outY));
  target.paused = pausedBeforeDrag_;
  SeekTo(target);
}

void SdlDisplay::UpdateTimeline() {
  // Once shown, a pause keeps it up, as in a video player; a pause alone does not bring it.
  if (!Paused()) keptByPause_ = false;
  const bool show = shownAny_ && (keptByPause_ || dragging_ || Clock().RealNow() < timelineUntilNs_);
  if (Paused() && show) keptByPause_ = true;
  if (!show) {
    HideText(Overlay::Slot::Timeline);
    return;
  }
  std::string position = std::string(Scene().empty() ? "start" : Scene()) + " " + MomentText(PositionNs());
  std::vector<std::string> lines = Timeline().Lines(position);
  const bool held = keptByPause_ || dragging_;
  if (overlay_.Showing(Overlay::Slot::Timeline) && lines == timelineLines_ && held == timelineHeld_ &&
      timelineUntilNs_ == timelineShownUntilNs_) {
    return;
  }
  timelineLines_ = lines;
  timelineHeld_ = held;
  timelineShownUntilNs_ = timelineUntilNs_;
  // Playing, it goes by itself once the mouse has stood still a while.
  ShowText(Overlay::Slot::Timeline, std::move(lines),
           held ? std::nullopt : std::optional<int64_t>(timelineUntilNs_ - Clock().RealNow()));
}

void SdlDisplay::CopyLink() {
  if (!linkMaker_) return;
  const std::string link = linkMaker_(ShownFrameNs().value_or(PositionNs()));
  const bool copied = SDL_SetClipboardText(link.c_str()) == 0;
  std::fprintf(stderr, "gnarfelwump: link to this moment%s: %s\n", copied ? " (on the clipboard)" : "", link.c_str());
  std::fflush(stderr);
  ShowText(Overlay::Slot::Hint, {copied ? "Link to this moment copied" : "Link to this moment on standard error"},
           2'000'000'000);
}

}  // namespace gw
