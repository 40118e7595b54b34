// SPDX-License-Identifier: GPL-2.0-or-later
// The window's events: the keys (the demo's, the player's own commands) and the window's own.
#include "frontends/sdl/SdlDisplay.h"

#include <cstdio>

namespace gw {

void SdlDisplay::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_KEYDOWN:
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
    case SDL_KEYUP:
      keys_.KeyUp(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      keys_.TextInput(event.text.text, Clock().RealNow());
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
